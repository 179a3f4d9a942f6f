#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim/front/SimSnmpServer.h"

#include "sim/engine/SimSnmpAgent.h"

CSimSnmpServer::~CSimSnmpServer()
{
    if (fd >= 0) {
        close(fd);
    }
}

bool CSimSnmpServer::Open(const std::string &address, uint16_t port, std::string &error)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
        error = "not an IPv4 address: " + address;
        return false;
    }
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0) {
        error = "cannot serve SNMP on " + address + ":" + std::to_string(port) + ": " + strerror(errno);
        return false;
    }
    return true;
}

std::string CSimSnmpServer::Address() const
{
    sockaddr_in local{};
    socklen_t size = sizeof(local);
    getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size);
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text));
    return text;
}

uint16_t CSimSnmpServer::Port() const
{
    sockaddr_in local{};
    socklen_t size = sizeof(local);
    getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size);
    return ntohs(local.sin_port);
}

void CSimSnmpServer::Receive(CSimController &model)
{
    uint8_t message[65536];
    sockaddr_in from{};
    socklen_t size = sizeof(from);
    const ssize_t n = recvfrom(fd, message, sizeof(message), 0, reinterpret_cast<sockaddr *>(&from), &size);
    if (n <= 0) {
        return;
    }
    const std::vector<uint8_t> answer = SimSnmpAnswer(model, message, static_cast<size_t>(n));
    if (!answer.empty()) {
        sendto(fd, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr *>(&from), sizeof(from));
    }
}
