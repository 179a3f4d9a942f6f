// The controller's web server: one plain HTML status page of the controller,
// answered to raw HTTP/1.0 and HTTP/1.1 requests through the controller
// channel (frames of command 0x16) and, in orvsim, on a TCP port of its own (front/SimWebServerTcp.h).
// Requests are bounded in size, header count and time; a malformed one gets
// 400.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/engine/SimCommandTable.h"
#include "sim/model/SimController.h"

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
// request; the server stays silent while more bytes could still complete it
// (and a piece shorter than a full one has not ended it), and otherwise
// answers once, in the extended-length frame: the page, or the error a
// request no further bytes can mend gets at once.
void SimAddWebCommands(CSimCommandTable &table);

// The reply frame of a web server response: the extended-length form, whose
// first four body bytes ("HTTP") make way for the 24-bit length.
std::vector<uint8_t> SimHttpReplyFrame(const std::string &response);
