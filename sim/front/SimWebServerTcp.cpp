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

bool CSimWebServer::Open(const std::string &address, uint16_t port, std::string &error)
{
    fd.Reset(OrvOpenListener(SOCK_STREAM, address, port, true, "cannot serve HTTP on", error));
    return fd.Valid();
}

std::string CSimWebServer::Address() const
{
    return OrvBoundAddress(fd.Get());
}

uint16_t CSimWebServer::Port() const
{
    return OrvBoundPort(fd.Get());
}

void CSimWebServer::Watch(std::vector<pollfd> &watch) const
{
    // The listening socket comes first. Each connection is then watched for reading until it is
    // answered, and for writing after that.
    watch.push_back({fd.Get(), POLLIN, 0});
    for (const Connection &connection : connections) {
        watch.push_back({connection.fd.Get(), static_cast<short>(connection.answered ? POLLOUT : POLLIN), 0});
    }
}

int CSimWebServer::WaitMs() const
{
    uint64_t now = NowMs();
    // The wait is capped at IDLE_WAIT_MS. Answered connections have no time limit and do not
    // shorten it. One already past its limit gives 0, so the next Serve answers it at once.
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
    CUniqueFd client(accept4(fd.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    // A connection accepted beyond SIM_HTTP_MAX_CONNECTIONS is not kept: client goes out of scope
    // with it. A failed accept ends here as well.
    if (!client || connections.size() >= SIM_HTTP_MAX_CONNECTIONS) {
        return;
    }
    Connection connection;
    connection.fd = std::move(client);
    connection.startMs = NowMs();
    connections.push_back(std::move(connection));
}

void CSimWebServer::Answer(Connection &connection, const std::string &response)
{
    // Once answered is set, Watch switches the connection to POLLOUT and Serve passes it to Write
    // instead of Read.
    connection.out = response;
    connection.answered = true;
    // Nothing more is read: what the client still sends is discarded.
    shutdown(connection.fd.Get(), SHUT_RD);
}

void CSimWebServer::Read(Connection &connection, CSimController &model)
{
    char buffer[4096];
    ssize_t n = recv(connection.fd.Get(), buffer, sizeof(buffer), 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        // The client closed before its request was whole: nobody to answer.
        connection.fd.Reset();
        return;
    }
    // On EAGAIN or EINTR the connection is left as it is, to be read after the next poll.
    if (n < 0) {
        return;
    }
    connection.in.append(buffer, static_cast<size_t>(n));
    sSimHttpRequest request;
    SimHttpState state = SimHttpParse(connection.in, request);
    // Any state other than Incomplete is answered, a malformed request included. SimHttpRespond
    // works from the whole text read so far.
    if (state != SimHttpState::Incomplete) {
        Answer(connection, SimHttpRespond(model, connection.in));
    }
}

void CSimWebServer::Write(Connection &connection)
{
    ssize_t n = send(connection.fd.Get(), connection.out.data() + connection.sent,
                     connection.out.size() - connection.sent, MSG_NOSIGNAL);
    if (n > 0) {
        connection.sent += static_cast<size_t>(n);
    }
    // The connection is closed once the whole response is sent, or when the socket fails. After a
    // partial send, sent marks where the next POLLOUT resumes.
    if (connection.sent >= connection.out.size() || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        connection.fd.Reset();
    }
}

void CSimWebServer::Serve(const std::vector<pollfd> &watch, CSimController &model)
{
    for (const pollfd &item : watch) {
        if (item.revents == 0) {
            continue;
        }
        // Readiness on the listening socket means a connection is waiting to be accepted.
        if (item.fd == fd.Get()) {
            Accept();
            continue;
        }
        // A connection is found by matching its descriptor to the polled one.
        for (Connection &connection : connections) {
            if (connection.fd.Get() != item.fd) {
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
        // The time limit runs from accept. For example, a connection accepted at 5000 ms gets a
        // 408 once now reaches 5000 plus SIM_HTTP_TIMEOUT_MS. Connections already closed in this
        // pass are skipped.
        if (connection.fd && !connection.answered && now - connection.startMs >= SIM_HTTP_TIMEOUT_MS) {
            Answer(connection, SimHttpResponse(408, "<!DOCTYPE html>\n<html><body><h1>408 Request Timeout</h1>"
                                                    "</body></html>\n"));
        }
    }
    // Closed connections are removed only after both passes, so no reference into the vector is
    // invalidated while the loops hold one.
    std::erase_if(connections, [](const Connection &c) { return !c.fd; });
}
