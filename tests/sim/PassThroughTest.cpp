// The controller's SNMP agent and web server as the controller channel
// reaches them: exact response bytes, silence where the agent gives no
// answer, request bounds, and HTTP pieces joined into one request.
#include <string>
#include <vector>

#include "sim/engine/SimSnmpAgent.h"
#include "sim/engine/SimWebServer.h"
#include "tests/sim/SimTestSupport.h"
#include "wire/records/SetupRecords.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Spaces are dropped and each pair of digits becomes one byte. An odd last digit is ignored, and a
// non-hex pair makes stoi throw.
Bytes Hex(const std::string &hex)
{
    Bytes bytes;
    std::string digits;
    for (char c : hex) {
        if (c != ' ') {
            digits += c;
        }
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

Bytes TextBytes(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

// An SNMPv1 message as a manager encodes it: request id 0x00C81234, which
// standard BER writes with a leading zero byte, and NULL values.
Bytes Message(const std::string &community, uint8_t pdu, const std::vector<std::string> &oids, int version = 0)
{
    // Each binding is the OID with its tag and length, then an empty NULL, wrapped in a sequence
    // and appended to the list.
    Bytes list;
    for (const std::string &oid : oids) {
        Bytes o = Hex(oid);
        Bytes pair;
        pair.push_back(0x06);
        pair.push_back(static_cast<uint8_t>(o.size()));
        for (uint8_t b : o) {
            pair.push_back(b);
        }
        pair.push_back(0x05);
        pair.push_back(0x00);
        list.push_back(0x30);
        list.push_back(static_cast<uint8_t>(pair.size()));
        list.insert(list.end(), pair.begin(), pair.end());
    }
    // After the request id come two one-byte zero integers, error status and error index, then the
    // binding list in its own sequence.
    Bytes body = Hex("02 04 00 C8 12 34 02 01 00 02 01 00");
    body.push_back(0x30);
    body.push_back(static_cast<uint8_t>(list.size()));
    body.insert(body.end(), list.begin(), list.end());
    // Every length is written as one byte, so each part must stay short enough for BER's short
    // length form.
    Bytes message;
    for (uint8_t b : {uint8_t{0x02}, uint8_t{0x01}, static_cast<uint8_t>(version), uint8_t{0x04},
                      static_cast<uint8_t>(community.size())}) {
        message.push_back(b);
    }
    for (char c : community) {
        message.push_back(static_cast<uint8_t>(c));
    }
    message.push_back(pdu);
    message.push_back(static_cast<uint8_t>(body.size()));
    message.insert(message.end(), body.begin(), body.end());
    // The outer length goes in first and the sequence tag is then put in front of it, giving tag,
    // length, content.
    message.insert(message.begin(), static_cast<uint8_t>(message.size()));
    message.insert(message.begin(), 0x30);
    return message;
}

// OID contents only; Message adds the tag and length bytes.
const std::string kSysName = "2B 06 01 02 01 01 05 00";
const std::string kSysUpTime = "2B 06 01 02 01 01 03 00";
const std::string kSysServices = "2B 06 01 02 01 01 07 00";
const std::string kOver32Bits = "2B 06 01 02 01 01 90 80 80 80 01 00";  // 1.3.6.1.2.1.1.4294967297.0

class AgentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An assertion failing here stops the test before its body runs.
        ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
        model.PowerOn();
    }
    // An empty result means the agent gives no answer.
    Bytes Answer(const Bytes &message) { return SimSnmpAnswer(model, message.data(), message.size()); }

    // Declared before model because members are built in declaration order and model is built with
    // the clock.
    CManualClock clock;
    CSimController model{clock};
};

TEST_F(AgentTest, GetAnswersInStandardBerEchoingTheRequestId)
{
    // The reply keeps version and community, switches the PDU tag, and echoes the request id with
    // its leading zero. 0x0A is the ten bytes of "ORV-7151-A", appended next.
    Bytes expected = Hex("30 33 02 01 00 04 06 70 75 62 6C 69 63 A2 26 02 04 00 C8 12 34 02 01 00 02 01 00 "
                         "30 18 30 16 06 08 2B 06 01 02 01 01 05 00 04 0A");
    const Bytes name = TextBytes("ORV-7151-A");
    expected.insert(expected.end(), name.begin(), name.end());
    EXPECT_EQ(Answer(Message("public", 0xA0, {kSysName})), expected);

    // 128 centiseconds needs a zero byte in front to stay positive.
    clock.Advance(1280000);
    const Bytes uptime = Answer(Message("public", 0xA0, {kSysUpTime}));
    // 1280000 clock units give 128 centiseconds, so Advance counts microseconds. 128 is 0x80,
    // whose high bit would read as negative, hence 02 00 80. Only the binding at the end is
    // compared.
    const Bytes tail = Hex("06 08 2B 06 01 02 01 01 03 00 43 02 00 80");
    ASSERT_GE(uptime.size(), tail.size());
    EXPECT_EQ(Bytes(uptime.end() - static_cast<long>(tail.size()), uptime.end()), tail);
}

TEST_F(AgentTest, NamesTheSettingsOfTheSetupPages)
{
    // The agent takes its name and community from the setup fields, so the old community "public"
    // gets no answer once "orvmon" is set.
    ASSERT_TRUE(model.setup.SetFieldText(SF_SNMP_NAME, "Rack-7"));
    ASSERT_TRUE(model.setup.SetFieldText(SF_SNMP_COMMUNITY, "orvmon"));
    const Bytes answer = Answer(Message("orvmon", 0xA0, {kSysName}));
    const std::string text(answer.begin(), answer.end());
    // The last six bytes of the reply are the value of the binding.
    EXPECT_EQ(text.substr(text.size() - 6), "Rack-7");
    EXPECT_TRUE(Answer(Message("public", 0xA0, {kSysName})).empty());

    // An empty community field means the default.
    ASSERT_TRUE(model.setup.SetFieldText(SF_SNMP_COMMUNITY, ""));
    EXPECT_FALSE(Answer(Message("public", 0xA0, {kSysName})).empty());
}

TEST_F(AgentTest, ErrorsNameTheBindingAndEchoTheRequest)
{
    struct Case {
        const char *what;
        uint8_t pdu;
        std::vector<std::string> oids;
        // The error status and error index integers, as they sit in the answer; the index counts
        // bindings from 1.
        std::string statusAndIndex;
    } cases[] = {
        {"get-next past the group", 0xA1, {kSysServices}, "02 01 02 02 01 01"},
        {"get of an unknown second object", 0xA0, {kSysName, "2B 06 01 02 01 01 09 00"}, "02 01 02 02 01 02"},
        {"set of a read-only object", 0xA3, {kSysName}, "02 01 02 02 01 01"},
        // A component over 2^32-1 names no object; cut to 32 bits 4294967297 would be sysDescr's 1.
        {"get of a component over 32 bits", 0xA0, {kOver32Bits}, "02 01 02 02 01 01"},
        {"get-next of a component over 32 bits", 0xA1, {kOver32Bits}, "02 01 02 02 01 01"},
        {"get-next of one over 32 bits below the group", 0xA1, {"2B 06 01 02 01 90 80 80 80 00"}, "02 01 02 02 01 01"},
        {"get of a good object, then one over 32 bits", 0xA0, {kSysName, kOver32Bits}, "02 01 02 02 01 02"},
    };
    // With community "public" and one-byte lengths, byte 13 is the PDU tag, bytes 15 to 20 the
    // request id, 21 to 26 the status and index, and the bindings start at 27. The bindings come
    // back unchanged.
    for (const Case &c : cases) {
        const Bytes request = Message("public", c.pdu, c.oids);
        const Bytes answer = Answer(request);
        // Same length as the request: only the PDU tag, status and index differ.
        ASSERT_EQ(answer.size(), request.size()) << c.what;
        EXPECT_EQ(answer[13], 0xA2) << c.what;
        EXPECT_EQ(Bytes(answer.begin() + 21, answer.begin() + 27), Hex(c.statusAndIndex)) << c.what;
        EXPECT_EQ(Bytes(answer.begin() + 27, answer.end()), Bytes(request.begin() + 27, request.end())) << c.what;
    }
}

TEST_F(AgentTest, GivesNoAnswerToWhatIsNotItsRequest)
{
    // One request loses its last byte and the other gains a trailing zero; both must be ignored.
    Bytes cut = Message("public", 0xA0, {kSysName});
    cut.pop_back();
    Bytes trailing = Message("public", 0xA0, {kSysName});
    trailing.push_back(0);
    const struct {
        const char *what;
        Bytes message;
    } cases[] = {
        {"another community", Message("private", 0xA0, {kSysName})},
        {"SNMPv2c", Message("public", 0xA0, {kSysName}, 1)},
        {"a response", Message("public", 0xA2, {kSysName})},
        {"a trap", Message("public", 0xA4, {kSysName})},
        {"cut short", cut},
        {"trailing bytes", trailing},
        {"not a sequence", Hex("04 02 41 42")},
        {"empty", {}},
        {"an OID of no bytes", Hex("30 1A 02 01 00 04 06 70 75 62 6C 69 63 A0 0D 02 01 01 02 01 00 02 01 00 30 02 "
                                   "30 04 06 00 05 00")},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(Answer(c.message).empty()) << c.what;
    }
    const Bytes good = Message("public", 0xA1, {kSysName, kSysServices});
    // Every shorter prefix of a valid get-next, the empty one included, must get no answer.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        EXPECT_TRUE(Answer(Bytes(good.begin(), good.begin() + static_cast<long>(cut))).empty()) << cut;
    }
    // Through the channel the reply is then a frame with an empty body.
    CSimEngine engine(model);
    sReply reply = Ask(engine, ORV_CMD_SNMP, Message("private", 0xA0, {kSysName}));
    EXPECT_TRUE(reply.valid);
    EXPECT_FALSE(reply.isStatus);
    EXPECT_TRUE(reply.body.empty());
}

// Only the text before the first CRLF.
std::string StatusLine(CSimController &model, const std::string &request)
{
    const std::string response = SimHttpRespond(model, request);
    return response.substr(0, response.find("\r\n"));
}

TEST_F(AgentTest, WebRequestsAreCheckedAndBounded)
{
    // One header more than SIM_HTTP_MAX_HEADERS, so the request is refused as too large.
    std::string manyHeaders = "GET / HTTP/1.0\r\n";
    for (size_t i = 0; i <= SIM_HTTP_MAX_HEADERS; ++i) {
        manyHeaders += "X-" + std::to_string(i) + ": a\r\n";
    }
    // The cases cover: bare LF line ends and absolute or query-carrying targets are accepted;
    // HTTP/1.1 without Host, doubled spaces, colon-less or folded headers, a bad Content-Length
    // and "*" are malformed.
    const struct {
        std::string request;
        const char *status;
    } cases[] = {
        {"GET / HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK"},
        {"GET /index.html?x=1 HTTP/1.1\r\nHost: orv\r\n\r\n", "HTTP/1.1 200 OK"},
        {"GET http://orv/ HTTP/1.1\nHost: orv\n\n", "HTTP/1.1 200 OK"},
        {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET  / HTTP/1.0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET / HTTP/1.0\r\nNoColon\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET / HTTP/1.0\r\nX: a\r\n folded\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET / HTTP/1.0\r\nContent-Length: 1x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET * HTTP/1.0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET / HTTP/2.0\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported"},
        {"GET /other HTTP/1.0\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"POST / HTTP/1.0\r\nContent-Length: 2\r\n\r\nab", "HTTP/1.1 405 Method Not Allowed"},
        {manyHeaders + "\r\n", "HTTP/1.1 431 Request Header Fields Too Large"},
        {"GET / HTTP/1.0\r\nX: " + std::string(SIM_HTTP_MAX_HEADER_BYTES, 'a') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"GET / HTTP/1.0\r\nX: " + std::string(SIM_HTTP_MAX_HEADER_BYTES, 'a'),
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"POST / HTTP/1.0\r\nContent-Length: 65537\r\n\r\n", "HTTP/1.1 413 Content Too Large"},
        {"POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 501 Not Implemented"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StatusLine(model, c.request), c.status) << c.request.substr(0, 60);
    }

    sSimHttpRequest parsed;
    // With no blank line yet, or with a body of 3 of the 5 bytes declared, the parser waits for
    // more.
    EXPECT_EQ(SimHttpParse("GET / HTTP/1.0\r\n", parsed), SimHttpState::Incomplete);
    EXPECT_EQ(SimHttpParse("POST / HTTP/1.0\r\nContent-Length: 5\r\n\r\nabc", parsed), SimHttpState::Incomplete);
    // HEAD ends at the blank line, and a GET of the same page starts with exactly those bytes.
    const std::string head = SimHttpRespond(model, "HEAD / HTTP/1.0\r\n\r\n");
    EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n");
    EXPECT_EQ(SimHttpRespond(model, "GET / HTTP/1.0\r\n\r\n").substr(0, head.size()), head);
}

// The response carried by an extended-length frame, with the four bytes the
// receiver restores put back.
std::string Unframe(const Bytes &frame)
{
    // Five fixed bytes come first, then a three-byte little-endian length n at bytes 5 to 7. The
    // whole frame is n+6 bytes, and the last byte is compared with CalCheckSum. The response text
    // starts at byte 9.
    EXPECT_GE(frame.size(), 10u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 5), Hex("5E 01 61 FF FF"));
    const size_t n = frame[5] | (frame[6] << 8) | (frame[7] << 16);
    EXPECT_EQ(frame.size(), n + 6);
    EXPECT_EQ(frame.back(), CalCheckSum(const_cast<uint8_t *>(frame.data()), static_cast<int>(frame.size())));
    return "HTTP" + std::string(frame.begin() + 9, frame.end() - 1);
}

// A full piece does not end a request, so the server waits for more while
// more could complete it; a request no further bytes can mend, or a whole
// one, is answered at once whatever its length.
TEST_F(AgentTest, FullPiecesOfARequestThatCannotBeServedAreAnsweredAtOnce)
{
    CSimEngine engine(model);
    // Builds a request of exactly length bytes: "X: " plus the closing CRLF CRLF add 7 bytes to
    // the filler. With the 16-byte start "GET / HTTP/1.1\r\n", 1024 takes 1001 filler bytes.
    const auto padded = [](const std::string &start, size_t length) {
        return start + "X: " + std::string(length - start.size() - 7, 'p') + "\r\n\r\n";
    };
    const struct {
        std::string request;
        const char *status;  // nullptr: still waiting for the rest
    } cases[] = {
        {padded("GET / HTTP/1.1\r\n", 1024), "HTTP/1.1 400 Bad Request"},  // no Host
        {padded("GET / HTTP/1.1\r\n", 2048), "HTTP/1.1 400 Bad Request"},
        {padded("GET / HTTP/2.0\r\nHost: orv\r\n", 1024), "HTTP/1.1 505 HTTP Version Not Supported"},
        {padded("GET / HTTP/1.1\r\nHost: orv\r\n", 1024), "HTTP/1.1 200 OK"},
        {"GET / HTTP/1.1\r\nX: " + std::string(1024 - 19, 'p'), nullptr},                  // the header section goes on
        {padded("POST / HTTP/1.1\r\nHost: orv\r\nContent-Length: 5\r\n", 1024), nullptr},  // the body is to come
    };
    for (const auto &c : cases) {
        // Every request is a whole number of 1024-byte pieces, so each piece is full and none ends
        // the request by being short.
        ASSERT_EQ(c.request.size() % 1024, 0u);
        Bytes frame;
        // Only the last piece may bring a frame, so the frame from any earlier piece must be
        // empty.
        for (size_t at = 0; at < c.request.size(); at += 1024) {
            EXPECT_TRUE(frame.empty()) << "answered before the last piece";
            frame = engine.Process(Request(ORV_CMD_HTTP_PIECE, TextBytes(c.request.substr(at, 1024)))).frame;
        }
        if (c.status == nullptr) {
            EXPECT_TRUE(frame.empty()) << c.request.substr(0, 40);
            // Waiting past the timeout drops the pending pieces.
            clock.Advance((SIM_HTTP_TIMEOUT_MS + 1) * 1000);  // the next case starts a request of its own
        } else {
            ASSERT_FALSE(frame.empty()) << "no answer: " << c.request.substr(0, 40);
            EXPECT_EQ(Unframe(frame).substr(0, std::string(c.status).size()), c.status) << c.request.substr(0, 40);
        }
    }
}

TEST_F(AgentTest, HttpPiecesAreJoinedAndAnsweredOnce)
{
    CSimEngine engine(model);
    // 16 + 11 + 11 + 1460 + 4 = 1502 bytes, split into a full first piece and a shorter second
    // one.
    const std::string request = "GET / HTTP/1.1\r\nHost: orv\r\nX-Padding: " + std::string(1460, 'p') + "\r\n\r\n";
    ASSERT_GT(request.size(), 1024u);
    const Bytes first = Request(ORV_CMD_HTTP_PIECE, Bytes(request.begin(), request.begin() + 1024));
    const Bytes second = Request(ORV_CMD_HTTP_PIECE, Bytes(request.begin() + 1024, request.end()));
    EXPECT_TRUE(engine.Process(first).frame.empty());
    EXPECT_EQ(Unframe(engine.Process(second).frame), SimHttpRespond(model, request));

    // A request that ends before its blank line is malformed.
    const std::string cut = "GET / HTTP/1.0\r\n";
    // A piece under 1024 bytes ends the request, so the missing blank line gives 400 at once; the
    // status line is 24 characters.
    EXPECT_EQ(Unframe(engine.Process(Request(ORV_CMD_HTTP_PIECE, TextBytes(cut))).frame).substr(0, 24),
              "HTTP/1.1 400 Bad Request");

    // The rest of a request abandoned long ago is not joined to a new one.
    EXPECT_TRUE(engine.Process(first).frame.empty());
    clock.Advance((SIM_HTTP_TIMEOUT_MS + 1) * 1000);
    const std::string fresh = "GET / HTTP/1.0\r\n\r\n";
    EXPECT_EQ(Unframe(engine.Process(Request(ORV_CMD_HTTP_PIECE, TextBytes(fresh))).frame),
              SimHttpRespond(model, fresh));
}

}  // namespace
