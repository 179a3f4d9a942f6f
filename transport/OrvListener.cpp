/*
 * Opens IPv4 listening or datagram sockets and reads back what they are bound to. The two readers
 * share BoundTo, so a socket bound to port 0 reports the port the kernel chose.
 */
#include "transport/OrvListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/UniqueFd.h"

namespace {

sockaddr_in BoundTo(int fd)
{
    sockaddr_in local{};
    socklen_t size = sizeof(local);
    getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size);
    return local;
}

}  // namespace

int OrvOpenListener(int type, const std::string &address, uint16_t port, bool nonBlocking, const std::string &failure,
                    std::string &error)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    // Only a numeric dotted address is accepted; a host name such as localhost is refused here.
    if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
        error = "not an IPv4 address: " + address;
        return -1;
    }
    CUniqueFd fd(socket(AF_INET, type | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0));
    if (fd.Valid() && type == SOCK_STREAM) {
        // A restarted server takes its port back while old connections linger.
        const int on = 1;
        setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    }
    if (!fd.Valid() || bind(fd.Get(), reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0 ||
        (type == SOCK_STREAM && listen(fd.Get(), SOMAXCONN) != 0)) {
        error = failure + " " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        return -1;
    }
    return fd.Release();
}

std::string OrvBoundAddress(int fd)
{
    const sockaddr_in local = BoundTo(fd);
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text));
    return text;
}

uint16_t OrvBoundPort(int fd)
{
    return ntohs(BoundTo(fd).sin_port);
}
