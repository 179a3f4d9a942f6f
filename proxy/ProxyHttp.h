// What orvproxy takes from an HTTP client before it forwards the request, and
// the answers it gives itself when a request never reaches the controller.
#pragma once

#include <cstddef>
#include <string>

// The request line and headers, and the body, a client may send; the
// controller's web server has the same bounds and answers a request beyond
// them (431, 413) itself.
constexpr size_t PROXY_HTTP_MAX_HEADER_BYTES = 8192;
constexpr size_t PROXY_HTTP_MAX_BODY = 65536;
// What is read from one client at most: beyond it the request is over the
// bounds and is forwarded as it is for the web server's answer.
constexpr size_t PROXY_HTTP_MAX_REQUEST = PROXY_HTTP_MAX_HEADER_BYTES + PROXY_HTTP_MAX_BODY + 1;

// The number of bytes at the start of received to forward as one request,
// or 0 while more must come. A request is forwarded once its header section
// and the body its Content-Length announces are there, at once when either
// is over the bounds, and never in a piece the web server would wait on:
// the end of the header section and the body length are found the way the
// web server finds them.
size_t ProxyHttpRequestLength(const std::string &received);

// A whole response of the proxy's own (408, 400, 502, 503) with a short page.
std::string ProxyHttpResponse(int code, const char *reason);
