// When orvproxy forwards what an HTTP client sent: never a request the web
// server would wait on for more (the controller channel's pieces cannot say
// that a request has ended), and at once when the server can answer it.
#include <gtest/gtest.h>

#include <string>

#include "proxy/ProxyHttp.h"

namespace {

TEST(ProxyHttp, RequestIsForwardedOnceWholeOrOverTheBounds)
{
    const std::string head = "POST / HTTP/1.1\r\nHost: x\r\n";
    const std::string noEnd(PROXY_HTTP_MAX_HEADER_BYTES + 1, 'a');
    const std::string longHead = "GET / HTTP/1.1\r\nX: " + std::string(PROXY_HTTP_MAX_HEADER_BYTES, 'a') + "\r\n\r\n";
    const struct {
        const char *what;
        std::string received;
        size_t forwarded;
    } cases[] = {
        {"nothing yet", "", 0},
        {"header section unfinished", "GET / HTTP/1.1\r\nHost: x\r\n", 0},
        {"whole, CRLF", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", 27},
        {"whole, bare LF", "GET / HTTP/1.0\n\n", 16},
        {"whole, LF then CRLF", "GET / HTTP/1.0\n\r\n", 17},
        {"bytes after the request stay behind", "GET / HTTP/1.0\r\n\r\nGET", 18},
        {"body still coming", head + "Content-Length: 5\r\n\r\nabc", 0},
        {"body whole", head + "content-length:\t5 \r\n\r\nabcde", 53},
        {"body and more", head + "Content-Length: 5\r\n\r\nabcdefgh", 52},
        {"two equal lengths", head + "Content-Length: 2\r\nContent-Length: 2\r\n\r\nab", 68},
        {"two lengths disagree (malformed)", head + "Content-Length: 0\r\nContent-Length: 9\r\n\r\n", 66},
        {"length not a number (malformed)", head + "Content-Length: 9x\r\n\r\n", 48},
        {"length of ten digits (malformed)", head + "Content-Length: 0000000009\r\n\r\n", 56},
        {"length with a blank before the colon (malformed)", head + "Content-Length : 9\r\n\r\n", 48},
        {"body over the bounds", head + "Content-Length: 65537\r\n\r\n", 51},
        {"header section over the bounds, unfinished", noEnd, noEnd.size()},
        {"header section over the bounds", longHead, longHead.size()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ProxyHttpRequestLength(c.received), c.forwarded) << c.what;
    }
}

}  // namespace
