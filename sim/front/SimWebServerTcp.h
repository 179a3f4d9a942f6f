// The controller's web server on a TCP port of its own; the requests and
// responses themselves are engine/SimWebServer.h's.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/UniqueFd.h"
#include "sim/engine/SimWebServer.h"
#include "sim/model/SimController.h"

// The web server on a TCP port of its own. Connections are served one
// request each, without blocking: bytes are read as they come, the response
// is written as the socket takes it, and a connection that has not sent a
// whole request within the time limit gets 408.
class CSimWebServer {
public:
    CSimWebServer() = default;
    CSimWebServer(const CSimWebServer &) = delete;
    CSimWebServer &operator=(const CSimWebServer &) = delete;

    bool Open(const std::string &address, uint16_t port, std::string &error);
    std::string Address() const;
    uint16_t Port() const;

    // The descriptors to poll and their events, and what to do after a poll.
    void Watch(std::vector<struct pollfd> &watch) const;
    void Serve(const std::vector<struct pollfd> &watch, CSimController &model);
    // The longest wait before a connection's time limit runs out.
    int WaitMs() const;

private:
    struct Connection {
        CUniqueFd fd;
        uint64_t startMs = 0;
        std::string in;
        std::string out;
        size_t sent = 0;
        bool answered = false;
    };
    void Accept();
    void Read(Connection &connection, CSimController &model);
    void Write(Connection &connection);
    void Answer(Connection &connection, const std::string &response);

    CUniqueFd fd;
    std::vector<Connection> connections;
};
