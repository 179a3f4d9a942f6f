#include "sim/engine/SimWebServer.h"

#include <algorithm>
#include <cctype>

#include "sim/engine/SimArray.h"
#include "wire/OrvFrame.h"
#include "wire/PassThrough.h"

namespace {

const char *Reason(int code)
{
    switch (code) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Internal Server Error";
    }
}

bool IsToken(const std::string &text)
{
    static const std::string extra = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || extra.find(c) != std::string::npos;
    });
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return text;
}

std::string Trim(const std::string &text)
{
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The end of the header section (after its blank line), or npos.
size_t HeaderEnd(const std::string &bytes)
{
    for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
        if (at + 1 < bytes.size() && bytes[at + 1] == '\n') {
            return at + 2;
        }
        if (at + 2 < bytes.size() && bytes[at + 1] == '\r' && bytes[at + 2] == '\n') {
            return at + 3;
        }
    }
    return std::string::npos;
}

std::vector<std::string> Lines(const std::string &head)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at = head.find('\n'); at != std::string::npos; at = head.find('\n', start)) {
        std::string line = head.substr(start, at - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = at + 1;
    }
    return lines;
}

// The path of an origin-form or absolute-form target, without its query.
std::string PathOf(const std::string &target)
{
    std::string path = target;
    if (Lower(path).rfind("http://", 0) == 0) {
        size_t slash = path.find('/', 7);
        path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    return path.substr(0, path.find('?'));
}

std::string ErrorPage(int code)
{
    return "<!DOCTYPE html>\n<html><head><title>" + std::to_string(code) + " " + Reason(code) +
           "</title></head>\n<body><h1>" + std::to_string(code) + " " + Reason(code) + "</h1></body></html>\n";
}

int StatusOf(SimHttpState state)
{
    switch (state) {
    case SimHttpState::VersionRefused:
        return 505;
    case SimHttpState::HeadersTooLarge:
        return 431;
    case SimHttpState::BodyTooLarge:
        return 413;
    case SimHttpState::Unsupported:
        return 501;
    default:
        return 400;
    }
}

}  // namespace

SimHttpState SimHttpParse(const std::string &bytes, sSimHttpRequest &request)
{
    const size_t end = HeaderEnd(bytes);
    if (end == std::string::npos) {
        return bytes.size() > SIM_HTTP_MAX_HEADER_BYTES ? SimHttpState::HeadersTooLarge : SimHttpState::Incomplete;
    }
    if (end > SIM_HTTP_MAX_HEADER_BYTES) {
        return SimHttpState::HeadersTooLarge;
    }
    std::vector<std::string> lines = Lines(bytes.substr(0, end));
    lines.pop_back();  // the blank line
    if (lines.empty()) {
        return SimHttpState::Malformed;
    }
    const std::string &first = lines[0];
    size_t space1 = first.find(' ');
    size_t space2 = space1 == std::string::npos ? std::string::npos : first.find(' ', space1 + 1);
    if (space2 == std::string::npos || first.find(' ', space2 + 1) != std::string::npos) {
        return SimHttpState::Malformed;
    }
    request.method = first.substr(0, space1);
    request.target = first.substr(space1 + 1, space2 - space1 - 1);
    request.version = first.substr(space2 + 1);
    if (!IsToken(request.method) || request.target.empty() ||
        (request.target[0] != '/' && Lower(request.target).rfind("http://", 0) != 0)) {
        return SimHttpState::Malformed;
    }
    if (request.version.size() != 8 || request.version.rfind("HTTP/", 0) != 0 ||
        !std::isdigit(static_cast<unsigned char>(request.version[5])) || request.version[6] != '.' ||
        !std::isdigit(static_cast<unsigned char>(request.version[7]))) {
        return SimHttpState::Malformed;
    }
    if (request.version != "HTTP/1.0" && request.version != "HTTP/1.1") {
        return SimHttpState::VersionRefused;
    }
    if (lines.size() - 1 > SIM_HTTP_MAX_HEADERS) {
        return SimHttpState::HeadersTooLarge;
    }
    bool host = false;
    size_t bodyLength = 0;
    bool lengthSeen = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        size_t colon = lines[i].find(':');
        // No folded lines and no blanks before the colon (RFC 9112).
        if (colon == std::string::npos || !IsToken(lines[i].substr(0, colon))) {
            return SimHttpState::Malformed;
        }
        const std::string name = Lower(lines[i].substr(0, colon));
        const std::string value = Trim(lines[i].substr(colon + 1));
        if (name == "host") {
            host = true;
        } else if (name == "transfer-encoding") {
            return SimHttpState::Unsupported;
        } else if (name == "content-length") {
            if (value.empty() || value.size() > 9 ||
                !std::all_of(value.begin(), value.end(),
                             [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }) ||
                (lengthSeen && std::stoul(value) != bodyLength)) {
                return SimHttpState::Malformed;
            }
            lengthSeen = true;
            bodyLength = std::stoul(value);
        }
    }
    if (request.version == "HTTP/1.1" && !host) {
        return SimHttpState::Malformed;
    }
    if (bodyLength > SIM_HTTP_MAX_BODY) {
        return SimHttpState::BodyTooLarge;
    }
    if (bytes.size() < end + bodyLength) {
        return SimHttpState::Incomplete;
    }
    request.length = end + bodyLength;
    return SimHttpState::Complete;
}

std::string SimHttpResponse(int code, const std::string &body, bool withBody)
{
    std::string response = "HTTP/1.1 " + std::to_string(code) + " " + Reason(code) +
                           "\r\n"
                           "Server: Orvan-RAID\r\n"
                           "Content-Type: text/html; charset=utf-8\r\n"
                           "Content-Length: " +
                           std::to_string(body.size()) + "\r\n";
    if (code == 405) {
        response += "Allow: GET, HEAD\r\n";
    }
    response += "Connection: close\r\n\r\n";
    if (withBody) {
        response += body;
    }
    return response;
}

std::string SimHttpRespond(CSimController &model, const std::string &bytes)
{
    sSimHttpRequest request;
    const SimHttpState state = SimHttpParse(bytes, request);
    if (state != SimHttpState::Complete) {
        const int code = StatusOf(state);
        return SimHttpResponse(code, ErrorPage(code));
    }
    const bool head = request.method == "HEAD";
    if (request.method != "GET" && !head) {
        return SimHttpResponse(405, ErrorPage(405));
    }
    const std::string path = PathOf(request.target);
    if (path != "/" && path != "/index.html") {
        return SimHttpResponse(404, ErrorPage(404), !head);
    }
    SimAdvanceArrayWork(model);
    return SimHttpResponse(200, SimStatusPage(model), !head);
}

std::vector<uint8_t> SimHttpReplyFrame(const std::string &response)
{
    // Every response begins with its status line "HTTP/1.1"; the four bytes
    // "HTTP" carry the length instead and the receiver puts them back.
    const size_t n = response.size();
    std::vector<uint8_t> frame(n + ORV_FRAME_OVERHEAD);
    frame[0] = ORV_FRAME_HEAD0;
    frame[1] = ORV_FRAME_HEAD1;
    frame[2] = ORV_FRAME_HEAD2;
    frame[3] = 0xFF;
    frame[4] = 0xFF;
    std::copy_n(response.begin(), n, frame.begin() + ORV_FRAME_BODY_OFFSET);
    frame[5] = static_cast<uint8_t>(n & 0xFF);
    frame[6] = static_cast<uint8_t>((n >> 8) & 0xFF);
    frame[7] = static_cast<uint8_t>((n >> 16) & 0xFF);
    frame.back() = static_cast<uint8_t>(CalCheckSum(frame.data(), static_cast<int>(frame.size())));
    return frame;
}

namespace {

void HttpPiece(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    const uint64_t now = model.Clock().NowMicros();
    std::vector<uint8_t> &pending = model.channelHttpRequest;
    // The rest of a request abandoned long ago is not the start of this one.
    if (!pending.empty() && now - model.channelHttpMicros > SIM_HTTP_TIMEOUT_MS * 1000) {
        pending.clear();
    }
    model.channelHttpMicros = now;
    const size_t room = SIM_HTTP_MAX_HEADER_BYTES + SIM_HTTP_MAX_BODY + 1 - pending.size();
    pending.insert(pending.end(), request.params, request.params + std::min(request.length, room));

    const std::string bytes(pending.begin(), pending.end());
    sSimHttpRequest parsed;
    const SimHttpState state = SimHttpParse(bytes, parsed);
    // A piece shorter than a full one is the last of its request. A full one
    // may be followed by more, so only a request that more bytes could still
    // complete waits for them: one that is whole, or that no further bytes
    // can make acceptable, is answered at once.
    const bool last = request.length < static_cast<size_t>(ORV_HTTP_PIECE_MAX);
    if (state == SimHttpState::Incomplete && !last) {
        response.Silence();
        return;
    }
    pending.clear();
    std::string answer =
        state == SimHttpState::Incomplete ? SimHttpResponse(400, ErrorPage(400)) : SimHttpRespond(model, bytes);
    if (answer.size() + ORV_FRAME_OVERHEAD > static_cast<size_t>(ORV_HTTP_REPLY_MAX)) {
        answer = SimHttpResponse(500, ErrorPage(500));
    }
    response.Frame(SimHttpReplyFrame(answer));
}

}  // namespace

void SimAddWebCommands(CSimCommandTable &table)
{
    table.Add({ORV_CMD_HTTP_PIECE, HttpPiece, SimNeverChanges, true});
}
