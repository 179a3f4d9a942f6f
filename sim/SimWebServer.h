// The controller's web server: one plain HTML status page of the controller,
// answered to raw HTTP/1.0 and HTTP/1.1 requests through the controller
// channel (frames of command 0x16) and, in orvsim, on a TCP port of its own.
// Requests are bounded in size, header count and time; a malformed one gets
// 400.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/SimCommandTable.h"
#include "sim/SimController.h"

constexpr size_t SIM_HTTP_MAX_HEADER_BYTES = 8192;  // request line and headers
constexpr size_t SIM_HTTP_MAX_BODY = 65536;
constexpr size_t SIM_HTTP_MAX_HEADERS = 64;
constexpr uint64_t SIM_HTTP_TIMEOUT_MS = 5000;  // from the first byte to the whole request
constexpr size_t SIM_HTTP_MAX_CONNECTIONS = 16;

enum class SimHttpState {
    Incomplete,  // more bytes may complete it
    Complete,
    Malformed,        // 400
    VersionRefused,   // 505
    HeadersTooLarge,  // 431
    BodyTooLarge,     // 413
    Unsupported,      // 501 (transfer codings)
};

struct sSimHttpRequest {
    std::string method;
    std::string target;
    std::string version;
    size_t length = 0;  // bytes of the whole request, body included
};

// Reads one request from the start of bytes.
SimHttpState SimHttpParse(const std::string &bytes, sSimHttpRequest &request);

// The whole response to the request at the start of bytes, which must not be
// Incomplete: the status page, or an error page with its status.
std::string SimHttpRespond(CSimController &model, const std::string &bytes);
// A response with the given status line code and HTML body.
std::string SimHttpResponse(int code, const std::string &body, bool withBody = true);

// The status page: model, firmware, serial, raid sets, volume sets with
// their state and progress, drives and sensors.
std::string SimStatusPage(CSimController &model);

// Command 0x16: pieces of one HTTP request. Each piece is added to the
// request; the server stays silent until the request is whole (or a piece
// shorter than a full one ends it) and then answers once, in the
// extended-length frame.
void SimAddWebCommands(CSimCommandTable &table);

// The reply frame of a web server response: the extended-length form, whose
// first four body bytes ("HTTP") make way for the 24-bit length.
std::vector<uint8_t> SimHttpReplyFrame(const std::string &response);

// The web server on a TCP port of its own. Connections are served one
// request each, without blocking: bytes are read as they come, the response
// is written as the socket takes it, and a connection that has not sent a
// whole request within the time limit gets 408.
class CSimWebServer {
public:
    CSimWebServer() = default;
    ~CSimWebServer();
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
        int fd = -1;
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

    int fd = -1;
    std::vector<Connection> connections;
};
