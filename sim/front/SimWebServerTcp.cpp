// The web server's own TCP port: non-blocking connections, one request each.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "sim/front/SimWebServerTcp.h"
#include "transport/OrvListener.h"

namespace {
uint64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
constexpr int IDLE_WAIT_MS = 200;
}  // namespace

CSimWebServer::~CSimWebServer()
{
    for (Connection &connection : connections) {
        close(connection.fd);
    }
    if (fd >= 0) {
        close(fd);
    }
}

bool CSimWebServer::Open(const std::string &address, uint16_t port, std::string &error)
{
    fd = OrvOpenListener(SOCK_STREAM, address, port, true, "cannot serve HTTP on", error);
    return fd >= 0;
}

std::string CSimWebServer::Address() const
{
    return OrvBoundAddress(fd);
}

uint16_t CSimWebServer::Port() const
{
    return OrvBoundPort(fd);
}

void CSimWebServer::Watch(std::vector<pollfd> &watch) const
{
    watch.push_back({fd, POLLIN, 0});
    for (const Connection &connection : connections) {
        watch.push_back({connection.fd, static_cast<short>(connection.answered ? POLLOUT : POLLIN), 0});
    }
}

int CSimWebServer::WaitMs() const
{
    uint64_t now = NowMs();
    int wait = IDLE_WAIT_MS;
    for (const Connection &connection : connections) {
        if (!connection.answered) {
            uint64_t due = connection.startMs + SIM_HTTP_TIMEOUT_MS;
            wait = std::min<int>(wait, due <= now ? 0 : static_cast<int>(due - now));
        }
    }
    return wait;
}

void CSimWebServer::Accept()
{
    int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
        return;
    }
    if (connections.size() >= SIM_HTTP_MAX_CONNECTIONS) {
        close(client);
        return;
    }
    Connection connection;
    connection.fd = client;
    connection.startMs = NowMs();
    connections.push_back(std::move(connection));
}

void CSimWebServer::Answer(Connection &connection, const std::string &response)
{
    connection.out = response;
    connection.answered = true;
    // Nothing more is read: what the client still sends is discarded.
    shutdown(connection.fd, SHUT_RD);
}

void CSimWebServer::Read(Connection &connection, CSimController &model)
{
    char buffer[4096];
    ssize_t n = recv(connection.fd, buffer, sizeof(buffer), 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        // The client closed before its request was whole: nobody to answer.
        close(connection.fd);
        connection.fd = -1;
        return;
    }
    if (n < 0) {
        return;
    }
    connection.in.append(buffer, static_cast<size_t>(n));
    sSimHttpRequest request;
    SimHttpState state = SimHttpParse(connection.in, request);
    if (state != SimHttpState::Incomplete) {
        Answer(connection, SimHttpRespond(model, connection.in));
    }
}

void CSimWebServer::Write(Connection &connection)
{
    ssize_t n = send(connection.fd, connection.out.data() + connection.sent, connection.out.size() - connection.sent,
                     MSG_NOSIGNAL);
    if (n > 0) {
        connection.sent += static_cast<size_t>(n);
    }
    if (connection.sent >= connection.out.size() || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        close(connection.fd);
        connection.fd = -1;
    }
}

void CSimWebServer::Serve(const std::vector<pollfd> &watch, CSimController &model)
{
    for (const pollfd &item : watch) {
        if (item.revents == 0) {
            continue;
        }
        if (item.fd == fd) {
            Accept();
            continue;
        }
        for (Connection &connection : connections) {
            if (connection.fd != item.fd) {
                continue;
            }
            if (connection.answered) {
                Write(connection);
            } else {
                Read(connection, model);
            }
        }
    }
    uint64_t now = NowMs();
    for (Connection &connection : connections) {
        if (connection.fd >= 0 && !connection.answered && now - connection.startMs >= SIM_HTTP_TIMEOUT_MS) {
            Answer(connection, SimHttpResponse(408, "<!DOCTYPE html>\n<html><body><h1>408 Request Timeout</h1>"
                                                    "</body></html>\n"));
        }
    }
    std::erase_if(connections, [](const Connection &c) { return c.fd < 0; });
}
