// Hostile local clients of orvsim's SNMP agent and web server and of orvproxy
// in front of them: malformed requests that fill the controller channel's
// HTTP pieces exactly, a client that sends its request slowly, object
// identifiers that do not fit 32 bits. Every request that can be served is
// served, and every one that cannot gets its error answer at once.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "snmp/SNMP.h"
#include "tests/e2e/CliOnSim.h"

namespace {

constexpr int kAnswerWaitMs = 10000;  // only a failing test waits this long

// "ADDR:PORT" as a socket address.
sockaddr_in Address(const std::string &where)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    const size_t colon = where.rfind(':');
    inet_pton(AF_INET, where.substr(0, colon).c_str(), &address.sin_addr);
    address.sin_port = htons(static_cast<uint16_t>(std::stoi(where.substr(colon + 1))));
    return address;
}

class Connection {
public:
    Connection(const std::string &where, const std::string &text) : fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const sockaddr_in to = Address(where);
        EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof(to)), 0);
        Send(text);
    }
    ~Connection() { close(fd); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void Send(const std::string &text)
    {
        EXPECT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
    }
    // Everything until the peer closes; what came so far when nothing more
    // comes within the wait.
    std::string Answer()
    {
        std::string text;
        for (;;) {
            pollfd ready{fd, POLLIN, 0};
            char buffer[4096];
            if (poll(&ready, 1, kAnswerWaitMs) <= 0) {
                return text;
            }
            const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                return text;
            }
            text.append(buffer, static_cast<size_t>(n));
        }
    }
    // Nothing has come yet.
    bool Silent()
    {
        char byte = 0;
        return recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
    }

private:
    int fd;
};

std::string StatusLine(const std::string &response)
{
    return response.substr(0, response.find("\r\n"));
}

using Bytes = std::vector<unsigned char>;

Bytes Tlv(unsigned char tag, const Bytes &contents)
{
    // Room for the whole encoding first: GCC 12 at -O3 misreads the growing copies as overflows.
    Bytes out;
    out.reserve(contents.size() + 4);
    out.push_back(tag);
    if (contents.size() > 127) {
        out.push_back(0x82);
        out.push_back(static_cast<unsigned char>(contents.size() >> 8));
    }
    out.push_back(static_cast<unsigned char>(contents.size() & 0xFF));
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// An SNMPv1 request (pduTag A0 get, A1 get-next) for one object identifier
// given as its encoded contents, community "public", request id 1.
Bytes SnmpRequest(unsigned char pduTag, const Bytes &oid)
{
    const Bytes binding = Tlv(0x30, Concat({Tlv(0x06, oid), Tlv(0x05, {})}));
    const Bytes pdu = Tlv(pduTag, Concat({Tlv(0x02, {1}), Tlv(0x02, {0}), Tlv(0x02, {0}), Tlv(0x30, binding)}));
    return Tlv(0x30, Concat({Tlv(0x02, {0}), Tlv(0x04, {'p', 'u', 'b', 'l', 'i', 'c'}), pdu}));
}

// The error status and index of the agent's answer and the first object it
// names, or "no answer".
std::string SnmpOutcome(const std::string &where, const Bytes &request)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in to = Address(where);
    sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof(to));
    pollfd ready{fd, POLLIN, 0};
    char reply[2048];
    const ssize_t n = poll(&ready, 1, kAnswerWaitMs) > 0 ? recv(fd, reply, sizeof(reply), 0) : -1;
    close(fd);
    if (n <= 0) {
        return "no answer";
    }
    ByteArray buffer(static_cast<int>(n));
    buffer.append(reply, 0, static_cast<int>(n));
    SNMPTLV tlv;
    if (!SNMPBERCodec::extractNextTLV(&buffer, 0, &tlv)) {
        return "not BER";
    }
    SNMPMessage message(&tlv.value);
    SNMPPDU *pdu = message.getPDU();
    if (pdu == nullptr) {
        return "no PDU";
    }
    std::string outcome =
        "error " + std::to_string(pdu->getErrorStatus()) + " index " + std::to_string(pdu->getErrorIndex());
    SNMPSequence *list = pdu->getVarBindList();
    auto *pair = list == nullptr ? nullptr : dynamic_cast<SNMPSequence *>(list->getSNMPObjectAt(0));
    auto *oid = pair == nullptr ? nullptr : dynamic_cast<SNMPObjectIdentifier *>(pair->getSNMPObjectAt(0));
    if (oid != nullptr) {
        ByteArray text;
        oid->toString(&text);
        if (text.getLength() > 0) {
            outcome += ' ';
            outcome.append(text.getArray(), static_cast<size_t>(text.getLength()));
        }
    }
    return outcome;
}

// orvsim with its own agent and web server, and orvproxy in front of its
// controller channel.
class HostileServers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cli.Start({"--snmp", "127.0.0.1:0", "--http", "127.0.0.1:0"})) << cli.sim.Error();
        directSnmp = cli.sim.WaitForLine("snmp on ");
        directHttp = cli.sim.WaitForLine("http on ");
        const std::string controller = cli.sim.Address() + ":" + std::to_string(cli.sim.Port());
        ASSERT_TRUE(proxy.StartProgram(ORVPROXY_PATH, {"--ctrl", controller, "--snmp", "0", "--http", "0"}, "snmp on "))
            << proxy.Error();
        proxySnmp = proxy.Address() + ":" + std::to_string(proxy.Port());
        proxyHttp = proxy.WaitForLine("http on ");
    }

    CliOnSim cli;
    SimProcess proxy;
    std::string directSnmp, directHttp, proxySnmp, proxyHttp;
};

// A request padded to exactly length bytes with an X-Pad header.
std::string Padded(const std::string &requestLine, const std::string &headers, size_t length)
{
    const std::string bare = requestLine + "\r\n" + headers + "X-Pad: \r\n\r\n";
    return requestLine + "\r\n" + headers + "X-Pad: " + std::string(length - bare.size(), 'p') + "\r\n\r\n";
}

// Through the controller channel a request travels in pieces of 1024 bytes,
// and a full last piece does not say the request has ended. A request the
// web server cannot accept is answered at once all the same, whatever its
// length; so is one that is whole.
TEST_F(HostileServers, RequestsFillingTheLastPieceExactlyAreAnsweredAtOnce)
{
    const struct {
        const char *what;
        std::string requestLine;
        std::string headers;
        const char *status;
    } kinds[] = {
        {"HTTP/1.1 without Host", "GET / HTTP/1.1", "", "HTTP/1.1 400 Bad Request"},
        {"a version not served", "GET / HTTP/2.0", "Host: x\r\n", "HTTP/1.1 505 HTTP Version Not Supported"},
        {"a body given two lengths", "POST / HTTP/1.1", "Host: x\r\nContent-Length: 0\r\nContent-Length: 9\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"a whole request", "GET / HTTP/1.1", "Host: x\r\n", "HTTP/1.1 200 OK"},
    };
    for (const auto &kind : kinds) {
        for (size_t length : {1023u, 1024u, 2048u, 3072u}) {
            const std::string request = Padded(kind.requestLine, kind.headers, length);
            ASSERT_EQ(request.size(), length);
            for (const std::string &where : {directHttp, proxyHttp}) {
                Connection client(where, request);
                EXPECT_EQ(StatusLine(client.Answer()), kind.status)
                    << kind.what << ", " << length << " bytes at " << where;
            }
        }
    }
}

// A client sending its request slowly, and one sending nothing, hold up no
// other client of orvproxy, SNMP or HTTP.
TEST_F(HostileServers, OneSlowClientOfTheProxyHoldsUpNoOther)
{
    Connection slow(proxyHttp, "GET / HTTP/1.1\r\nHo");
    Connection idle(proxyHttp, "");
    const Bytes sysName = {0x2B, 6, 1, 2, 1, 1, 5, 0};
    for (int round = 0; round < 3; ++round) {
        slow.Send("s");
        EXPECT_EQ(SnmpOutcome(proxySnmp, SnmpRequest(0xA0, sysName)), "error 0 index 0 1.3.6.1.2.1.1.5.0");
        Connection other(proxyHttp, "GET / HTTP/1.0\r\n\r\n");
        EXPECT_EQ(StatusLine(other.Answer()), "HTTP/1.1 200 OK");
        EXPECT_TRUE(slow.Silent()) << "the others were served only after the slow client's time was up";
        EXPECT_TRUE(idle.Silent());
    }
}

// An object identifier with a component over 2^32-1 names no object of the
// agent; cut to 32 bits it would name another one (4294967297 is 1 cut).
TEST_F(HostileServers, SubIdentifiersBeyond32BitsNameNoObject)
{
    const Bytes wrapsToSysDescr = {0x2B, 6, 1, 2, 1, 1, 0x90, 0x80, 0x80, 0x80, 0x01, 0x00};
    const Bytes belowTheGroup = {0x2B, 6, 1, 2, 1, 0x90, 0x80, 0x80, 0x80, 0x00};
    for (const std::string &where : {directSnmp, proxySnmp}) {
        EXPECT_EQ(SnmpOutcome(where, SnmpRequest(0xA0, wrapsToSysDescr)), "error 2 index 1") << where;
        EXPECT_EQ(SnmpOutcome(where, SnmpRequest(0xA1, wrapsToSysDescr)), "error 2 index 1") << where;
        EXPECT_EQ(SnmpOutcome(where, SnmpRequest(0xA1, belowTheGroup)), "error 2 index 1") << where;
    }
}

}  // namespace
