/*
 * Decides when a request buffered by the proxy is complete enough to pass on, and builds small
 * HTML error responses. ProxyHttpRequestLength finds the blank line that ends the headers, reads
 * the Content-Length, and returns the header size plus the body size once that much has arrived.
 * It returns 0 while more is still expected, and the whole received size once the headers or the
 * announced body exceed their limits.
 */
#include "proxy/ProxyHttp.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

namespace {

// The end of the header section (after its blank line, "\n\n" or "\n\r\n"), or npos.
size_t HeaderEnd(const std::string &bytes)
{
    // Each newline is tested as the start of a blank line. For "GET / HTTP/1.0\r\n\r\n", the
    // newline at index 15 is followed by "\r\n", which gives 18.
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

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return text;
}

// The body length announced by Content-Length headers of 1 to 9 digits, or 0
// when they disagree: other values and disagreeing ones make the request
// malformed, which the web server answers without waiting for a body.
size_t AnnouncedBody(const std::string &head)
{
    std::optional<size_t> body;
    // The search starts after the first newline, so the request line is never taken for a header.
    size_t start = head.find('\n');
    while (start != std::string::npos && start + 1 < head.size()) {
        const size_t end = head.find('\n', start + 1);
        std::string line = head.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        start = end;
        const size_t colon = line.find(':');
        if (colon == std::string::npos || Lower(line.substr(0, colon)) != "content-length") {
            continue;
        }
        const size_t first = line.find_first_not_of(" \t", colon + 1);
        const size_t last = line.find_last_not_of(" \t\r");
        // Empty values and values of more than 9 digits are skipped, which keeps strtoul below
        // 10^9.
        if (first == std::string::npos || last < first || last - first + 1 > 9) {
            continue;
        }
        const std::string value = line.substr(first, last - first + 1);
        if (std::all_of(value.begin(), value.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            const size_t announced = std::strtoul(value.c_str(), nullptr, 10);
            // Headers that disagree yield 0 straight away, no matter what the later ones say.
            if (body && *body != announced) {
                return 0;
            }
            body = announced;
        }
    }
    return body.value_or(0);
}

}  // namespace

size_t ProxyHttpRequestLength(const std::string &received)
{
    const size_t end = HeaderEnd(received);
    if (end == std::string::npos) {
        // While no header end has arrived, the answer is 0 (wait), unless the bytes already exceed
        // the header limit.
        return received.size() > PROXY_HTTP_MAX_HEADER_BYTES ? received.size() : 0;
    }
    if (end > PROXY_HTTP_MAX_HEADER_BYTES) {
        return received.size();
    }
    const size_t body = AnnouncedBody(received.substr(0, end));
    if (body > PROXY_HTTP_MAX_BODY) {
        return received.size();
    }
    // For example, with headers ending at 18 and a 5-byte body, 20 bytes received gives 0 and 23
    // gives 23.
    return received.size() >= end + body ? end + body : 0;
}

std::string ProxyHttpResponse(int code, const char *reason)
{
    const std::string status = std::to_string(code) + " " + reason;
    // Content-Length is computed from this string itself, so it always matches the body that is
    // sent.
    const std::string body = "<!DOCTYPE html>\n<html><body><h1>" + status + "</h1></body></html>\n";
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}
