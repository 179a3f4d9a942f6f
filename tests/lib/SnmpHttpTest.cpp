/*
 * Exercises the SNMP OID text helpers and the SNMP and HTTP pass-through calls of a controller
 * whose transport is a fake. The fake records each request and plays back queued answers. Local
 * helpers build the expected request frames and BER messages by hand, so the checks compare exact
 * bytes instead of reusing the library's encoder. PassThroughTest attaches the fake to a
 * TestController, and each test queues answers first, then calls the library, then inspects
 * requests and blocks. HttpTest adds a response buffer and a wrapper that resets the in/out length
 * before each call.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/FakeTransport.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Drops every space, then parses each pair of hex digits with strtol. An odd trailing digit is
// ignored, so "2B 06 0" gives {0x2B, 0x06}.
Bytes FromHex(const std::string &hex)
{
    Bytes bytes;
    std::string digits;
    for (char c : hex) {
        if (c != ' ') {
            digits += c;
        }
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::strtol(digits.substr(i, 2).c_str(), nullptr, 16)));
    }
    return bytes;
}

// Appends the parts in the order given.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A request frame written out by hand: header, length, code, parameters, sum.
Bytes RequestFrame(unsigned char cmd, const Bytes &params)
{
    // The length field counts the code byte plus the parameters and is stored low byte first, so
    // five parameters give 6, written as 06 00.
    const int length = static_cast<int>(params.size()) + 1;
    // Sized once and filled in place: appending to the six header bytes trips GCC 12's
    // array-bounds analysis at -O3.
    Bytes frame(6 + params.size());
    frame[0] = 0x5E;
    frame[1] = 0x01;
    frame[2] = 0x61;
    frame[3] = static_cast<unsigned char>(length & 0xFF);
    frame[4] = static_cast<unsigned char>(length >> 8);
    frame[5] = cmd;
    std::copy(params.begin(), params.end(), frame.begin() + 6);
    // The checksum covers the length bytes, the code and the parameters but not the three leading
    // header bytes. Only the low 8 bits of the sum are appended as the last byte.
    unsigned sum = 0;
    for (size_t i = 3; i < frame.size(); ++i) {
        sum += frame[i];
    }
    frame.push_back(static_cast<unsigned char>(sum));
    return frame;
}

// The bytes a transport hands back for an extended-length reply: the frame
// as the controller sends it, after the probe has put "HTTP" over its length.
Bytes ExtendedReplyAsDelivered(const std::string &response)
{
    // The frame is n + 6 bytes: three header bytes, the FF FF marker, the response from offset 5,
    // and a final byte left zero. Offsets 5 to 7 are then overwritten with the 24-bit length, low
    // byte first; the 32-byte page used below gives 20 00 00 there.
    const int n = static_cast<int>(response.size());
    Bytes frame(response.size() + 6, 0);
    frame[0] = 0x5E;
    frame[1] = 0x01;
    frame[2] = 0x61;
    frame[3] = 0xFF;
    frame[4] = 0xFF;
    std::memcpy(frame.data() + 5, response.data(), response.size());
    frame[5] = static_cast<unsigned char>(n & 0xFF);
    frame[6] = static_cast<unsigned char>((n >> 8) & 0xFF);
    frame[7] = static_cast<unsigned char>(n >> 16);
    EXPECT_EQ(get_frame_length(frame.data(), static_cast<int>(frame.size())), n + 6);
    return frame;
}

// A GetResponse (tag A2) in the codec's own encoding, with the given request
// id, error status and one variable binding (or none).
Bytes Response(int requestId, int errorStatus, const Bytes &binding)
{
    // Contents under 128 bytes take a one-byte length. Longer ones take 0x82 and a two-byte
    // big-endian length, so 200 bytes give 82 00 C8, and sizes above 65535 do not fit this form.
    auto tlv = [](unsigned char tag, const Bytes &contents) {
        Bytes out = {tag};
        if (contents.size() < 128) {
            out.push_back(static_cast<unsigned char>(contents.size()));
        } else {
            out.push_back(0x82);
            out.push_back(static_cast<unsigned char>(contents.size() >> 8));
            out.push_back(static_cast<unsigned char>(contents.size() & 0xFF));
        }
        out.insert(out.end(), contents.begin(), contents.end());
        return out;
    };
    const Bytes list = tlv(0x30, binding);
    // The PDU holds the request id, the error status and a zero integer, each as a one-byte
    // INTEGER, then the binding list. Ids or statuses above 255 are truncated by the cast.
    const Bytes pdu = tlv(0xA2, Concat({tlv(0x02, {static_cast<unsigned char>(requestId)}),
                                        tlv(0x02, {static_cast<unsigned char>(errorStatus)}), tlv(0x02, {0}), list}));
    // Version integer 0 and an octet-string header of length 6 come before the six community
    // letters, all wrapped in an outer SEQUENCE.
    return tlv(0x30, Concat({FromHex("02 01 00 04 06"), Bytes{'p', 'u', 'b', 'l', 'i', 'c'}, pdu}));
}

// The OID length is written as one byte, so OID contents must stay under 128 bytes. The value and
// the whole pair use the same short or 0x82 long form as Response, so 256 text bytes push both
// into the long form.
Bytes Binding(const Bytes &oidContents, unsigned char tag, const Bytes &value)
{
    Bytes pair = {0x06, static_cast<unsigned char>(oidContents.size())};
    pair.insert(pair.end(), oidContents.begin(), oidContents.end());
    pair.push_back(tag);
    if (value.size() >= 128) {
        pair.push_back(0x82);
        pair.push_back(static_cast<unsigned char>(value.size() >> 8));
        pair.push_back(static_cast<unsigned char>(value.size() & 0xFF));
    } else {
        pair.push_back(static_cast<unsigned char>(value.size()));
    }
    pair.insert(pair.end(), value.begin(), value.end());
    Bytes out = {0x30};
    if (pair.size() >= 128) {
        out.push_back(0x82);
        out.push_back(static_cast<unsigned char>(pair.size() >> 8));
        out.push_back(static_cast<unsigned char>(pair.size() & 0xFF));
    } else {
        out.push_back(static_cast<unsigned char>(pair.size()));
    }
    out.insert(out.end(), pair.begin(), pair.end());
    return out;
}

// The first byte 2B packs the first two arcs as 40 × 1 + 3 = 43. The rest are the arcs 6, 1, 2, 1,
// 1, 1, 0, one byte each.
const Bytes kSysDescrOid = FromHex("2B 06 01 02 01 01 01 00");

TEST(SnmpUtil, OidToTextIsBoundedToItsBuffer)
{
    long sysDescr[] = {1, 3, 6, 1, 2, 1, 1, 1, 0};
    int count = 9;
    ASSERT_NE(SnmpUtilOidToA(sysDescr, &count), nullptr);
    EXPECT_STREQ(SnmpUtilOidToA(sysDescr, &count), "1.3.6.1.2.1.1.1.0");

    // 63 characters fit with the terminator; one more digit does not.
    long fits[] = {4294967295, 4294967295, 4294967295, 4294967295, 4294967295, 12345678};
    int six = 6;
    ASSERT_NE(SnmpUtilOidToA(fits, &six), nullptr);
    EXPECT_EQ(std::strlen(SnmpUtilOidToA(fits, &six)), 63u);
    // Five ten-digit arcs and five dots make 55 characters, and eight more digits reach 63. A
    // ninth digit makes 64, which leaves no room for the terminator.
    fits[5] = 123456789;
    EXPECT_EQ(SnmpUtilOidToA(fits, &six), nullptr);

    long many[ORV_SNMP_MAX_OID_LEN + 1] = {};
    long negative[] = {1, -3};
    int zero = 0, two = 2, tooMany = ORV_SNMP_MAX_OID_LEN + 1;
    // Each refusal returns null: zero components, a negative arc, more than ORV_SNMP_MAX_OID_LEN
    // arcs, and a null array or count.
    EXPECT_EQ(SnmpUtilOidToA(sysDescr, &zero), nullptr);
    EXPECT_EQ(SnmpUtilOidToA(negative, &two), nullptr);
    EXPECT_EQ(SnmpUtilOidToA(many, &tooMany), nullptr);
    EXPECT_EQ(SnmpUtilOidToA(nullptr, &count), nullptr);
    EXPECT_EQ(SnmpUtilOidToA(sysDescr, nullptr), nullptr);
}

TEST(SnmpUtil, TextToOidReadsToTheEnd)
{
    struct Case {
        const char *text;
        std::vector<long> components;  // empty: refused
    } cases[] = {
        {"1.3.6.1.2.1.1.1.0", {1, 3, 6, 1, 2, 1, 1, 1, 0}},
        {".1.3.6.1.2.1.1.5.0", {1, 3, 6, 1, 2, 1, 1, 5, 0}},
        {"1.3.0.7", {1, 3, 0, 7}},
        {"0", {0}},
        {"1.3.6.1.4.1.32473.4294967295", {1, 3, 6, 1, 4, 1, 32473, 4294967295}},
        {"", {}},
        {".", {}},
        {"1..3", {}},
        {"1.3.", {}},
        {"1.3.x", {}},
        {"1.-3", {}},
        {"1 3 6", {}},
        {"1.4294967296", {}},
    };
    // An accepted text returns the arc count and a heap array the caller frees with std::free. A
    // refused one returns 0 and leaves oid null. 4294967295 is the largest arc accepted and
    // 4294967296 is refused. A single leading dot is allowed, but a trailing, doubled or lone dot
    // is not.
    for (const Case &c : cases) {
        long *oid = nullptr;
        std::string text = c.text;
        const int count = SnmpUtilStrToOid(text.data(), &oid);
        ASSERT_EQ(count, static_cast<int>(c.components.size())) << c.text;
        if (count == 0) {
            EXPECT_EQ(oid, nullptr) << c.text;
            continue;
        }
        EXPECT_EQ(std::vector<long>(oid, oid + count), c.components) << c.text;
        std::free(oid);
    }

    // ORV_SNMP_MAX_OID_LEN arcs of 1 are the most accepted. One more arc is refused with count 0
    // and no array.
    std::string longest;
    for (int i = 0; i < ORV_SNMP_MAX_OID_LEN; ++i) {
        longest += i == 0 ? "1" : ".1";
    }
    long *oid = nullptr;
    EXPECT_EQ(SnmpUtilStrToOid(longest.data(), &oid), ORV_SNMP_MAX_OID_LEN);
    std::free(oid);
    oid = nullptr;
    longest += ".1";
    EXPECT_EQ(SnmpUtilStrToOid(longest.data(), &oid), 0);
    EXPECT_EQ(oid, nullptr);
}

// Fixture for the OID-based and raw SNMP calls. The output fields are members, so tests can preset
// them and check what a call wrote.
class PassThroughTest : public ::testing::Test {
protected:
    PassThroughTest() { lib.Attach(transport); }

    // Requests 1.3.6.1.2.1.1.1.0. A nonzero exact sends tag A0 and zero sends A1, as the expected
    // messages below show. oidLength is reset to 9 each time because the call writes the replied
    // OID's count back into it.
    uint32_t Get(unsigned char exact, unsigned char *community = nullptr)
    {
        long oid[] = {1, 3, 6, 1, 2, 1, 1, 1, 0};
        oidLength = 9;
        return lib.OrvSNMPWithOid(oid, &oidLength, community, replyOid, &valueType, &value, &valueLength, exact);
    }

    TestController lib;
    FakeTransport *transport = new FakeTransport;  // owned by lib
    int oidLength = 0;
    long replyOid[ORV_SNMP_MAX_OID_LEN] = {};
    unsigned char valueType = 0;
    unsigned char *value = nullptr;
    int valueLength = 0;
};

TEST_F(PassThroughTest, SnmpMessageTravelsAsCommand1EAndTheReplyIsBounded)
{
    char message[] = {0x30, 0x03, 0x02, 0x01, 0x00};
    char out[8];
    const Bytes agent = {0x30, 0x01, 0x05, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05};
    // Answers are used in order: the nine-byte reply for the roomy buffer, the same reply for the
    // eight-byte buffer, then an empty body.
    transport->answers = {FakeTransport::Reply(agent), FakeTransport::Reply(agent), FakeTransport::Reply({})};

    int length = 9;
    char roomy[9];
    EXPECT_EQ(lib.OrvSNMP(message, sizeof(message), roomy, &length), ORV_SUCCESS);
    // The message goes out unchanged as the parameters of a command 0x1E frame.
    EXPECT_EQ(transport->requests[0], RequestFrame(0x1E, {0x30, 0x03, 0x02, 0x01, 0x00}));
    EXPECT_EQ(Bytes(roomy, roomy + length), agent);

    length = sizeof(out);
    EXPECT_EQ(lib.OrvSNMP(message, sizeof(message), out, &length), ORV_BUFFER_TOO_SMALL);
    // On a short buffer the call reports the 9 bytes needed in length.
    EXPECT_EQ(length, 9);

    // An agent that does not answer (another community) leaves the body empty.
    length = sizeof(out);
    EXPECT_EQ(lib.OrvSNMP(message, sizeof(message), out, &length), ORV_SUCCESS);
    EXPECT_EQ(length, 0);

    // Cleared so the check below proves that none of the four bad-argument calls reaches the
    // transport: null message, zero length, null output or null length.
    transport->requests.clear();
    length = sizeof(out);
    EXPECT_EQ(lib.OrvSNMP(nullptr, 5, out, &length), ORV_PARAMETER_ERROR);
    EXPECT_EQ(lib.OrvSNMP(message, 0, out, &length), ORV_PARAMETER_ERROR);
    EXPECT_EQ(lib.OrvSNMP(message, 5, nullptr, &length), ORV_PARAMETER_ERROR);
    EXPECT_EQ(lib.OrvSNMP(message, 5, out, nullptr), ORV_PARAMETER_ERROR);
    EXPECT_TRUE(transport->requests.empty());
}

TEST_F(PassThroughTest, GetAndGetNextRequestsAreExactMessages)
{
    // All three expected messages share the tail after the PDU tag. Get and next differ only in A0
    // versus A1. The seven-letter community makes the octet-string header 04 07 and the outer
    // length 28 instead of 27.
    const std::string pduTail = "1A 02 01 01 02 01 00 02 01 00 30 0F 30 0D 06 08 2B 06 01 02 01 01 01 00 02 01 00";
    const Bytes get = FromHex("30 27 02 01 00 04 06 70 75 62 6C 69 63 A0 " + pduTail);
    const Bytes next = FromHex("30 27 02 01 00 04 06 70 75 62 6C 69 63 A1 " + pduTail);
    const Bytes privateGet = FromHex("30 28 02 01 00 04 07 70 72 69 76 61 74 65 A0 " + pduTail);
    unsigned char community[] = "private";
    // Each call consumes one queued answer, so three identical answers are queued for the three
    // calls.
    for (int i = 0; i < 3; ++i) {
        transport->answers.push_back(FakeTransport::Reply(Response(1, 0, Binding(kSysDescrOid, 0x04, {'x'}))));
    }
    EXPECT_EQ(Get(1), ORV_SUCCESS);
    EXPECT_EQ(Get(0), ORV_SUCCESS);
    EXPECT_EQ(Get(1, community), ORV_SUCCESS);
    ASSERT_EQ(transport->requests.size(), 3u);
    EXPECT_EQ(transport->requests[0], RequestFrame(0x1E, get));
    EXPECT_EQ(transport->requests[1], RequestFrame(0x1E, next));
    EXPECT_EQ(transport->requests[2], RequestFrame(0x1E, privateGet));

    // A 64-character community is refused. So are seven arcs of 4294967295, whose text needs 7 ×
    // 10 + 6 = 76 characters. Neither sends a request.
    std::string tooLong(64, 'c');
    transport->requests.clear();
    EXPECT_EQ(Get(1, reinterpret_cast<unsigned char *>(tooLong.data())), ORV_PARAMETER_ERROR);
    long tooManyDigits[] = {4294967295, 4294967295, 4294967295, 4294967295, 4294967295, 4294967295, 4294967295};
    oidLength = 7;
    EXPECT_EQ(lib.OrvSNMPWithOid(tooManyDigits, &oidLength, nullptr, replyOid, &valueType, &value, &valueLength, 1),
              ORV_PARAMETER_ERROR);
    EXPECT_TRUE(transport->requests.empty());
}

TEST_F(PassThroughTest, RepliedValuesAreDecoded)
{
    const Bytes sysName = FromHex("2B 06 01 02 01 01 05 00");
    transport->answers = {
        FakeTransport::Reply(Response(1, 0, Binding(sysName, 0x04, {'O', 'R', 'V', '-', 'A'}))),
        FakeTransport::Reply(Response(1, 0, Binding(FromHex("2B 06 01 02 01 01 07 00"), 0x02, {0x48}))),
        FakeTransport::Reply(Response(1, 0, Binding(FromHex("2B 06 01 02 01 01 03 00"), 0x43, {0x01, 0x00}))),
    };
    // An octet string comes back as its bytes with a terminating zero after valueLength. The
    // replied OID, here sysName, replaces replyOid and oidLength.
    ASSERT_EQ(Get(0), ORV_SUCCESS);
    EXPECT_EQ(valueType, 0x04);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(value), static_cast<size_t>(valueLength)), "ORV-A");
    EXPECT_EQ(value[valueLength], 0);
    EXPECT_EQ(std::vector<long>(replyOid, replyOid + oidLength), (std::vector<long>{1, 3, 6, 1, 2, 1, 1, 5, 0}));

    // The one-byte INTEGER 0x48 comes back as a four-byte int32 holding 72.
    ASSERT_EQ(Get(0), ORV_SUCCESS);
    EXPECT_EQ(valueType, 0x02);
    EXPECT_EQ(valueLength, 4);
    EXPECT_EQ(*reinterpret_cast<int32_t *>(value), 72);
    EXPECT_EQ(oidLength, 9);

    // Other types: the type alone.
    value = nullptr;
    // Sentinels show that for type 0x43 neither value nor valueLength is written, while the OID
    // still is, so replyOid[7] is 3.
    valueLength = -1;
    ASSERT_EQ(Get(0), ORV_SUCCESS);
    EXPECT_EQ(valueType, 0x43);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(valueLength, -1);
    EXPECT_EQ(replyOid[7], 3);

    // The value pointer itself may be left out.
    transport->answers = {FakeTransport::Reply(Response(1, 0, Binding(sysName, 0x04, {'A'})))};
    long oid[] = {1, 3};
    oidLength = 2;
    // The length is still reported when the value pointer is null.
    EXPECT_EQ(lib.OrvSNMPWithOid(oid, &oidLength, nullptr, replyOid, &valueType, nullptr, &valueLength, 0),
              ORV_SUCCESS);
    EXPECT_EQ(valueLength, 1);
}

TEST_F(PassThroughTest, RepliesThatDoNotAnswerTheRequestGiveAStatus)
{
    const Bytes good = Binding(kSysDescrOid, 0x04, {'x'});
    Bytes truncated = Response(1, 0, good);
    // Dropping the last three bytes removes the whole value element of the binding, while the
    // outer lengths still claim it.
    truncated.resize(truncated.size() - 3);
    // A binding whose pair opens with an octet string instead of an OID tag 06.
    Bytes noOid = Response(1, 0, FromHex("30 05 04 01 78 02 00"));
    struct Case {
        const char *what;
        FakeTransport::Answer answer;
        uint32_t status;
    } cases[] = {
        {"empty body (no answer from the agent)", FakeTransport::Reply({}), ORV_INVALID_DATA},
        {"not BER", FakeTransport::Reply({0xFF, 0xFF, 0xFF}), ORV_INVALID_DATA},
        {"cut short", FakeTransport::Reply(truncated), ORV_INVALID_DATA},
        {"no variable binding", FakeTransport::Reply(Response(1, 0, {})), ORV_INVALID_DATA},
        {"binding without an OID", FakeTransport::Reply(noOid), ORV_INVALID_DATA},
        {"another request id", FakeTransport::Reply(Response(7, 0, good)), ORV_INVALID_DATA},
        {"a request instead of a response",
         FakeTransport::Reply(FromHex("30 0E 02 01 00 04 00 A0 07 02 01 01 02 01 00 "
                                      "30 00")),
         ORV_INVALID_DATA},
        {"agent error (end of objects)", FakeTransport::Reply(Response(1, 2, good)), ORV_FAILURE},
        {"text over 255 bytes", FakeTransport::Reply(Response(1, 0, Binding(kSysDescrOid, 0x04, Bytes(256, 'a')))),
         ORV_BUFFER_TOO_SMALL},
        {"raw reply under 6 bytes", FakeTransport::Bytes({0x5E, 0x01, 0x61}), ORV_READ_FAILED},
        {"reply over 1024 bytes", FakeTransport::Reply(Bytes(1025, 0x30)), ORV_BUFFER_TOO_SMALL},
        {"time-out", FakeTransport::Result(IF_REPLY_TIMEOUT), ORV_REPLY_TIMEOUT},
    };
    // Sentinels check that every failure leaves replyOid[0], valueType, oidLength and value as
    // they were. An agent error status 2 maps to ORV_FAILURE, and 256 text bytes exceed the
    // 255-byte bound. Raw replies under 6 or over 1024 bytes are refused with their own statuses.
    for (const Case &c : cases) {
        transport->answers = {c.answer};
        replyOid[0] = 99;
        valueType = 0x77;
        value = nullptr;
        EXPECT_EQ(Get(0), c.status) << c.what;
        EXPECT_EQ(replyOid[0], 99) << c.what;
        EXPECT_EQ(valueType, 0x77) << c.what;
        EXPECT_EQ(oidLength, 9) << c.what;
        EXPECT_EQ(value, nullptr) << c.what;
    }
}

TEST_F(PassThroughTest, EveryCutOfAGoodReplyIsRefused)
{
    const Bytes good = Response(1, 0, Binding(kSysDescrOid, 0x04, {'O', 'R', 'V'}));
    // Every prefix, from empty up to one byte short of the full response, must be refused as
    // invalid data.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        transport->answers = {FakeTransport::Reply(Bytes(good.begin(), good.begin() + static_cast<long>(cut)))};
        EXPECT_EQ(Get(1), ORV_INVALID_DATA) << cut;
    }
}

class HttpTest : public PassThroughTest {
protected:
    // Takes the request by value, so data() gives a writable buffer. The capacity goes in through
    // responseLength and defaults to the whole 256-byte buffer.
    uint32_t Http(std::string request, int capacity = sizeof(response))
    {
        responseLength = capacity;
        return lib.OrvHttp(request.data(), static_cast<int>(request.size()), response, &responseLength);
    }

    char response[256] = {};
    int responseLength = 0;
};

TEST_F(HttpTest, RequestFramesArePackedBackToBackWhateverTheTransferUnit)
{
    std::string request(1500, ' ');
    for (size_t i = 0; i < request.size(); ++i) {
        request[i] = static_cast<char>('a' + i % 26);
    }
    // The 1500 bytes split into 1024 and 476 parameter bytes, giving frames of 1031 and 483 bytes
    // once the six header bytes and the checksum are added.
    const Bytes first = RequestFrame(0x16, Bytes(request.begin(), request.begin() + 1024));
    const Bytes second = RequestFrame(0x16, Bytes(request.begin() + 1024, request.end()));
    ASSERT_EQ(first.size(), 1031u);
    ASSERT_EQ(second.size(), 483u);
    // Whether the transfer unit equals the first frame, exceeds both or is tiny, both frames
    // arrive as one contiguous request. Each exchange asks for a 196608-byte receive buffer and a
    // 60000 time-out.
    for (int mtu : {1031, 1400, 8}) {
        lib.nMTU = mtu;
        transport->answers = {FakeTransport::Reply({'H', 'T', 'T', 'P'})};
        transport->requests.clear();
        transport->blocks.clear();
        ASSERT_EQ(Http(request), ORV_SUCCESS) << mtu;
        EXPECT_EQ(transport->requests[0], Concat({first, second})) << mtu;
        EXPECT_EQ(transport->blocks[0].nRecvBufSize, 196608);
        EXPECT_EQ(transport->blocks[0].nTimeOut, 60000u);
    }

    // Exactly 2048 bytes give two full frames and no empty third one, and a one-byte request gives
    // a single frame.
    const std::string twoFull(2048, 'x');
    transport->answers = {FakeTransport::Reply({'H'}), FakeTransport::Reply({'H'})};
    transport->requests.clear();
    ASSERT_EQ(Http(twoFull), ORV_SUCCESS);
    EXPECT_EQ(transport->requests[0],
              Concat({RequestFrame(0x16, Bytes(1024, 'x')), RequestFrame(0x16, Bytes(1024, 'x'))}));
    ASSERT_EQ(Http("G"), ORV_SUCCESS);
    EXPECT_EQ(transport->requests[1], RequestFrame(0x16, {'G'}));
}

TEST_F(HttpTest, ReplyBodyIsCheckedAndBounded)
{
    const std::string page = "HTTP/1.1 200 OK\r\n\r\n<html></html>";
    // Flipping the last byte breaks the checksum, 0x62 replaces the third header byte, and
    // dropping four bytes leaves the frame shorter than its length field.
    Bytes badSum = FakeTransport::Reply(Bytes(page.begin(), page.end())).bytes;
    badSum.back() ^= 0xFF;
    Bytes badHeader = FakeTransport::Reply({'H'}).bytes;
    badHeader[2] = 0x62;
    Bytes cut = FakeTransport::Reply(Bytes(page.begin(), page.end())).bytes;
    cut.resize(cut.size() - 4);
    struct Case {
        const char *what;
        FakeTransport::Answer answer;
        uint32_t status;
        std::string body;
    } cases[] = {
        {"normal frame", FakeTransport::Reply(Bytes(page.begin(), page.end())), ORV_SUCCESS, page},
        {"extended-length frame", FakeTransport::Bytes(ExtendedReplyAsDelivered(page)), ORV_SUCCESS, page},
        {"no bytes (the in-band transport)", FakeTransport::Result(0), ORV_READ_FAILED, ""},
        {"five bytes", FakeTransport::Bytes({0x5E, 0x01, 0x61, 0x01, 0x00}), ORV_READ_FAILED, ""},
        {"wrong header", FakeTransport::Bytes(badHeader), ORV_INVALID_DATA, ""},
        {"wrong checksum", FakeTransport::Bytes(badSum), ORV_INVALID_DATA, ""},
        {"shorter than its length", FakeTransport::Bytes(cut), ORV_INVALID_DATA, ""},
        {"extended form cut before its length", FakeTransport::Bytes({0x5E, 0x01, 0x61, 0xFF, 0xFF, 0x10, 0x00}),
         ORV_INVALID_DATA, ""},
        {"time-out", FakeTransport::Result(IF_REPLY_TIMEOUT), ORV_REPLY_TIMEOUT, ""},
    };
    // Before the time-out case: a command does not wait on a controller that timed out again.
    std::memset(response, '#', sizeof(response));
    transport->answers = {FakeTransport::Bytes(ExtendedReplyAsDelivered(page))};
    // The 32-byte page does not fit in 10 bytes, so the call reports 32 in responseLength and
    // writes nothing into the buffer.
    EXPECT_EQ(Http("GET / HTTP/1.0\r\n\r\n", 10), ORV_BUFFER_TOO_SMALL);
    EXPECT_EQ(responseLength, static_cast<int>(page.size()));
    EXPECT_EQ(response[0], '#');
    for (const Case &c : cases) {
        transport->answers = {c.answer};
        std::memset(response, '#', sizeof(response));
        EXPECT_EQ(Http("GET / HTTP/1.0\r\n\r\n"), c.status) << c.what;
        // On success exactly responseLength bytes are written, and the '#' just after them must
        // remain.
        if (c.status == ORV_SUCCESS) {
            EXPECT_EQ(std::string(response, static_cast<size_t>(responseLength)), c.body) << c.what;
            EXPECT_EQ(response[responseLength], '#') << c.what;
        }
    }
}

TEST_F(HttpTest, BadArgumentsSendNothing)
{
    char text[] = "GET /";
    responseLength = sizeof(response);
    EXPECT_EQ(lib.OrvHttp(nullptr, 5, response, &responseLength), ORV_PARAMETER_ERROR);
    EXPECT_EQ(lib.OrvHttp(text, 0, response, &responseLength), ORV_PARAMETER_ERROR);
    EXPECT_EQ(lib.OrvHttp(text, -1, response, &responseLength), ORV_PARAMETER_ERROR);
    EXPECT_EQ(lib.OrvHttp(text, 5, nullptr, &responseLength), ORV_PARAMETER_ERROR);
    EXPECT_EQ(lib.OrvHttp(text, 5, response, nullptr), ORV_PARAMETER_ERROR);
    // A request of 196608 bytes, the receive-buffer size seen above, is refused before anything is
    // sent.
    std::string huge(196608, 'x');
    EXPECT_EQ(Http(huge), ORV_PARAMETER_ERROR);
    EXPECT_TRUE(transport->requests.empty());

    // A controller with no transport attached reports ORV_INVALID_INTERFACE.
    TestController detached;
    EXPECT_EQ(detached.OrvHttp(text, 5, response, &responseLength), ORV_INVALID_INTERFACE);
}

}  // namespace
