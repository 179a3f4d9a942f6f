// orvproxy's service in-process: real loopback sockets in front, a scripted
// controller behind (FakeTransport: a time-out costs nothing), and a clock of
// the test's own for the clients' deadlines.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "proxy/ProxyHttp.h"
#include "proxy/ProxyServer.h"
#include "tests/support/FakeTransport.h"
#include "transport/OrvListener.h"
#include "wire/PassThrough.h"

namespace {

constexpr int kAnswerWaitMs = 10000;  // only a failing test waits this long

const std::string kPage = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
const std::string kGet = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
const std::vector<unsigned char> kSnmpAnswer = {0x30, 0x03, 0x02, 0x01, 0x00};

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Everything the peer sends until it closes, or until nothing came for ms.
std::string ReadAll(int fd, int ms = kAnswerWaitMs)
{
    std::string text;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, ms) <= 0) {
            return text;
        }
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            return text;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
}

class ProxyServerTest : public ::testing::Test {
protected:
    void Start(sProxyLimits limits = {})
    {
        lib.Attach(transport);
        std::string error;
        const int snmp = OrvOpenListener(SOCK_DGRAM, "127.0.0.1", 0, true, "cannot serve on", error);
        const int http = OrvOpenListener(SOCK_STREAM, "127.0.0.1", 0, true, "cannot serve on", error);
        ASSERT_GE(snmp, 0) << error;
        ASSERT_GE(http, 0) << error;
        snmpPort = OrvBoundPort(snmp);
        httpPort = OrvBoundPort(http);
        server = std::make_unique<CProxyServer>(lib, snmp, http, limits, [this] { return now.load(); });
        worker = std::thread([this] { server->Run(stop); });
    }
    void TearDown() override
    {
        stop = true;
        if (worker.joinable()) {
            worker.join();
        }
        for (int fd : clients) {
            close(fd);
        }
    }

    // A connection to the proxy's HTTP port that has sent text.
    int Connect(const std::string &text)
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in to = Loopback(httpPort);
        EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof(to)), 0);
        EXPECT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
        clients.push_back(fd);
        return fd;
    }
    std::string Http(const std::string &request) { return ReadAll(Connect(request)); }
    // The proxy's answer to one SNMP message, empty when none comes.
    std::string Snmp(const std::vector<unsigned char> &message)
    {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        clients.push_back(fd);
        const sockaddr_in to = Loopback(snmpPort);
        sendto(fd, message.data(), message.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof(to));
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, kAnswerWaitMs) <= 0) {
            return "";
        }
        char buffer[2048];
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
    }
    static bool Silent(int fd)
    {
        char byte = 0;
        return recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
    }

    TestController lib;
    FakeTransport *transport = new FakeTransport;  // owned by lib
    std::atomic<uint64_t> now{0};
    std::atomic<bool> stop{false};
    std::unique_ptr<CProxyServer> server;
    std::thread worker;
    uint16_t snmpPort = 0;
    uint16_t httpPort = 0;
    std::vector<int> clients;
};

std::vector<unsigned char> Bytes(const std::string &text)
{
    return {text.begin(), text.end()};
}

// The library fails every exchange at once after one timed out; the proxy
// must try the controller again with the next request, SNMP and HTTP alike.
TEST_F(ProxyServerTest, RequestsAfterATimeOutReachTheControllerAgain)
{
    transport->answers = {FakeTransport::Result(IF_REPLY_TIMEOUT), FakeTransport::Reply(kSnmpAnswer),
                          FakeTransport::Result(IF_REPLY_TIMEOUT), FakeTransport::Reply(Bytes(kPage))};
    Start();
    EXPECT_EQ(Http(kGet), ProxyHttpResponse(502, "Bad Gateway"));
    EXPECT_EQ(Snmp({0x30, 0x00}), std::string(kSnmpAnswer.begin(), kSnmpAnswer.end()));
    EXPECT_EQ(Http(kGet), ProxyHttpResponse(502, "Bad Gateway"));
    EXPECT_EQ(Http(kGet), kPage);
}

// A client that has sent part of its request, or nothing, holds up no other:
// whole requests are answered while it still waits, and it gets 408 once its
// time is up.
TEST_F(ProxyServerTest, SlowAndIdleClientsHoldUpNoOther)
{
    transport->answers = {FakeTransport::Reply(Bytes(kPage)), FakeTransport::Reply(kSnmpAnswer),
                          FakeTransport::Reply(Bytes(kPage))};
    Start();
    const int slow = Connect("GET / HTTP/1.1\r\nHo");
    const int idle = Connect("");
    EXPECT_EQ(Http(kGet), kPage);
    EXPECT_EQ(Snmp({0x30, 0x00}), std::string(kSnmpAnswer.begin(), kSnmpAnswer.end()));
    EXPECT_EQ(send(slow, "st", 2, MSG_NOSIGNAL), 2);
    EXPECT_EQ(Http("GET /?2 HTTP/1.0\r\n\r\n"), kPage);
    EXPECT_TRUE(Silent(slow));
    EXPECT_TRUE(Silent(idle));
    now += 5001;
    EXPECT_EQ(ReadAll(slow), ProxyHttpResponse(408, "Request Timeout"));
    EXPECT_EQ(ReadAll(idle), ProxyHttpResponse(408, "Request Timeout"));
    EXPECT_EQ(transport->requests.size(), 3u) << "nothing of the slow clients was forwarded";
}

// What the proxy answers itself: a request cut off by its client, or over
// the bounds (forwarded as it is for the web server's own answer), never
// leaves the client waiting.
TEST_F(ProxyServerTest, RequestsThatCannotBeWholeAreAnsweredAtOnce)
{
    transport->repeatLast = true;
    transport->answers = {FakeTransport::Reply(Bytes(kPage))};
    Start();
    const int cut = Connect("GET / HTTP/1.1\r\nHost: x\r\n");
    shutdown(cut, SHUT_WR);
    EXPECT_EQ(ReadAll(cut), ProxyHttpResponse(400, "Bad Request"));

    const std::string noEnd(PROXY_HTTP_MAX_HEADER_BYTES + 1, 'a');
    const std::string bigBody = "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 65537\r\n\r\n";
    EXPECT_EQ(Http(noEnd), kPage);
    EXPECT_EQ(Http(bigBody), kPage);
    ASSERT_EQ(transport->requests.size(), 2u);
    EXPECT_EQ(transport->blocks[0].nSendLen, OrvHttpSendLength(static_cast<int>(noEnd.size())));
    EXPECT_EQ(transport->blocks[1].nSendLen, OrvHttpSendLength(static_cast<int>(bigBody.size())));
}

// At the cap, a new connection takes the place of the one silent longest,
// once it has been silent long enough; until then it waits its turn.
TEST_F(ProxyServerTest, AtTheCapTheQuietestConnectionMakesRoom)
{
    transport->answers = {FakeTransport::Reply(Bytes(kPage))};
    sProxyLimits limits;
    limits.maxConnections = 3;
    limits.clientTimeoutMs = 1'000'000;
    Start(limits);
    std::vector<int> holding;
    for (int i = 0; i < 3; ++i) {
        holding.push_back(Connect("GET / HTTP/1.1\r\n"));
    }
    const int late = Connect(kGet);
    std::string answer;
    for (int round = 0; round < 100 && answer.empty(); ++round) {
        if (now < limits.evictIdleMs) {
            EXPECT_TRUE(Silent(late)) << "served before a place was free";
        }
        now += 100;
        answer = ReadAll(late, 50);
    }
    EXPECT_EQ(answer, kPage);
    EXPECT_EQ(ReadAll(holding[0]), ProxyHttpResponse(503, "Service Unavailable"));
    EXPECT_TRUE(Silent(holding[1]));
    EXPECT_TRUE(Silent(holding[2]));
}

}  // namespace
