/*
 * Checks how OrvCmdReadWrite frames a command, fills the transport block, turns transport results
 * and reply frames into status codes, and copies reply bodies into the caller's buffer. Each test
 * scripts answers on a FakeTransport that TestController holds, runs exchanges through the
 * fixture, and then inspects the recorded blocks and request bytes, the returned status, retLen
 * and the output buffer. A timeout is remembered by the controller and blocks later exchanges
 * until OrvClearTimedOut is called. That is why a loop that can cause a timeout clears it before
 * each case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/FakeTransport.h"

namespace {

using Bytes = std::vector<unsigned char>;

class ExchangeTest : public ::testing::Test {
protected:
    // Members are initialized before this body runs, so the transport already exists when it is
    // attached.
    ExchangeTest() { lib.Attach(transport); }

    // Sends cmd with params as its body and returns the library's status. The output buffer and
    // retLen are reset first so a test can tell what the exchange wrote.
    uint32_t Exchange(unsigned char cmd, Bytes params = {})
    {
        // The 0xAA fill and the 99 in retLen are markers: OutUntouched and the retLen checks show
        // whether the library copied data or cleared the length.
        std::fill(std::begin(out), std::end(out), 0xAA);
        retLen = 99;
        // An empty parameter list is passed as a null pointer with length 0, as a caller with no
        // parameters would pass it.
        return lib.OrvCmdReadWrite(cmd, params.empty() ? nullptr : params.data(), static_cast<int>(params.size()), out,
                                   sizeof(out), retLen, 0);
    }
    bool OutUntouched() const
    {
        return std::all_of(std::begin(out), std::end(out), [](unsigned char b) { return b == 0xAA; });
    }

    TestController lib;
    FakeTransport *transport = new FakeTransport;  // owned by lib
    unsigned char out[16];
    int retLen = 0;
};

struct BlockCase {
    unsigned char cmd;
    uint32_t timeOut;
    uint32_t flags;
};

TEST_F(ExchangeTest, BlockCarriesFrameTimeLimitAndProbe)
{
    // Each case gives a command byte with the timeout and flags expected in its block. Only 0x16
    // expects a non-zero flags value.
    const BlockCase cases[] = {
        {0x23, 3000, 0}, {0x30, 3000, 0}, {0x20, 60000, 0}, {0x36, 60000, 0}, {0x16, 60000, 1},
    };
    for (const BlockCase &c : cases) {
        // Each case gets a fresh answer and cleared records, so blocks[0] and requests[0] always
        // belong to the current command.
        transport->answers = {FakeTransport::Reply({0x41})};
        transport->blocks.clear();
        transport->requests.clear();
        Exchange(c.cmd);
        ASSERT_EQ(transport->blocks.size(), 1u);
        const _IF_CMD_BLOCK &block = transport->blocks[0];
        EXPECT_EQ(block.nTimeOut, c.timeOut) << int(c.cmd);
        EXPECT_EQ(block.nFlags, c.flags) << int(c.cmd);
        // A command with no parameters makes a 7-byte frame: three header bytes, a two-byte
        // length, the command byte and a checksum byte.
        EXPECT_EQ(block.nSendLen, 7);
        EXPECT_EQ(block.nRecvBufSize, 196608);
        EXPECT_EQ(block.pfnGetFrameLength, &get_frame_length);
        EXPECT_EQ(block.pfnCheckSum, &CalCheckSum);
    }
    // The records are cleared on every pass, so requests[0] here is the frame of the last case,
    // command 0x16.
    EXPECT_EQ(transport->requests[0], (Bytes{0x5E, 0x01, 0x61, 0x01, 0x00, 0x16, 0x17}));
}

TEST_F(ExchangeTest, SystemInformationRequestOnTheWire)
{
    transport->answers = {FakeTransport::Reply({0x41})};
    Exchange(0x23);
    EXPECT_EQ(transport->requests.at(0), (Bytes{0x5E, 0x01, 0x61, 0x01, 0x00, 0x23, 0x24}));
}

struct ResultCase {
    int transportResult;
    uint32_t status;
};

TEST_F(ExchangeTest, TransportResultsBecomeStatusCodes)
{
    const ResultCase cases[] = {
        {IF_SGIO_FAILED, ORV_UNKNOWN_STATUS},
        {IF_RECV_FAILED, ORV_READ_FAILED},
        {IF_WRITE_FAILED, ORV_WRITE_FAILED},
        {IF_WRITE_ABORTED, ORV_WRITE_FAILED},
        {IF_REPLY_TIMEOUT, ORV_REPLY_TIMEOUT},
        {IF_SEND_TIMEOUT, ORV_SEND_TIMEOUT},
        {-6, ORV_UNKNOWN_STATUS},
        {-100, ORV_UNKNOWN_STATUS},
    };
    for (const ResultCase &c : cases) {
        // A timeout from an earlier case would otherwise stop this exchange before it reached the
        // transport.
        lib.OrvClearTimedOut();
        transport->answers = {FakeTransport::Result(c.transportResult)};
        EXPECT_EQ(Exchange(0x20, {1}), c.status) << c.transportResult;
        // On every failure the length is reset to 0, and the output buffer keeps its marker bytes.
        EXPECT_EQ(retLen, 0) << c.transportResult;
        EXPECT_TRUE(OutUntouched());
    }
}

TEST_F(ExchangeTest, ControllerThatTimedOutIsNotAskedAgainUntilCleared)
{
    const ResultCase cases[] = {
        {IF_REPLY_TIMEOUT, ORV_REPLY_TIMEOUT},
        {IF_SEND_TIMEOUT, ORV_SEND_TIMEOUT},
    };
    for (const ResultCase &c : cases) {
        transport->requests.clear();
        // The second answer is used only after the clear. The request count of 1 shows that 0x21
        // and 0x50 were refused without being sent.
        transport->answers = {FakeTransport::Result(c.transportResult), FakeTransport::Reply({1, 2})};
        EXPECT_EQ(Exchange(0x20, {1}), c.status);
        EXPECT_EQ(Exchange(0x21, {1}), c.status);
        EXPECT_EQ(Exchange(0x50, {1}), c.status);
        EXPECT_EQ(transport->requests.size(), 1u);
        EXPECT_TRUE(OutUntouched());
        lib.OrvClearTimedOut();
        // The exchange after the clear reaches the transport again and takes the scripted two-byte
        // reply.
        EXPECT_EQ(Exchange(0x21, {1}), ORV_SUCCESS);
        EXPECT_EQ(transport->requests.size(), 2u);
    }
    // Other failures are not remembered.
    transport->requests.clear();
    // A read failure is not remembered, so the next exchange is sent and gets the scripted reply.
    transport->answers = {FakeTransport::Result(IF_RECV_FAILED), FakeTransport::Reply({1, 2})};
    EXPECT_EQ(Exchange(0x20, {1}), ORV_READ_FAILED);
    EXPECT_EQ(Exchange(0x20, {1}), ORV_SUCCESS);
    EXPECT_EQ(transport->requests.size(), 2u);
}

TEST_F(ExchangeTest, RepeatResultSendsTheSameRequestAgain)
{
    // IF_RETRY makes the library send the same frame again within one call. Only the second
    // answer's two-byte body reaches the caller.
    transport->answers = {FakeTransport::Result(IF_RETRY), FakeTransport::Reply({7, 8})};
    EXPECT_EQ(Exchange(0x20, {4}), ORV_SUCCESS);
    ASSERT_EQ(transport->requests.size(), 2u);
    EXPECT_EQ(transport->requests[0], transport->requests[1]);
    EXPECT_EQ(retLen, 2);
}

TEST_F(ExchangeTest, EndlessRepeatResultIsGivenUp)
{
    transport->answers = {FakeTransport::Result(IF_RETRY)};
    // With repeatLast the single IF_RETRY answer is never taken from the queue, so every attempt
    // is told to repeat. The library stops after exactly ORV_MAX_EXCHANGE_ATTEMPTS sends.
    transport->repeatLast = true;
    EXPECT_EQ(Exchange(0x20, {4}), ORV_UNKNOWN_STATUS);
    EXPECT_EQ(static_cast<int>(transport->requests.size()), ORV_MAX_EXCHANGE_ATTEMPTS);
}

struct ReplyCase {
    const char *name;
    unsigned char cmd;
    unsigned char body;
    uint32_t status;
    bool data;  // copied to the caller with retLen 1
};

TEST_F(ExchangeTest, OneByteRepliesAreStatusesOrData)
{
    // A single byte from 0x41 to 0x54 is read as a status for most commands. 0x40, 0x55 and 0xC1
    // fall outside that range and are returned as one data byte. 0xC1 checks that the byte is
    // compared as unsigned. Command 0x19 returns even in-range bytes as data.
    const ReplyCase cases[] = {
        {"done", 0x50, 0x41, ORV_SUCCESS, false},
        {"password required", 0x20, 0x4D, ORV_PASSWORD_REQUIRED, false},
        {"invalid parameter", 0x60, 0x47, GUI_INVALID_PARAMETER, false},
        {"first refusal", 0x51, 0x42, GUI_RAIDSET_NOT_NORMAL, false},
        {"last refusal", 0x51, 0x54, GUI_END_OF_DATA, false},
        {"below the range", 0x20, 0x40, ORV_SUCCESS, true},
        {"above the range", 0x20, 0x55, ORV_SUCCESS, true},
        {"negative as a signed byte", 0x20, 0xC1, ORV_SUCCESS, true},
        {"event counter 0x41", 0x19, 0x41, ORV_SUCCESS, true},
        {"event counter 0x4D", 0x19, 0x4D, ORV_SUCCESS, true},
    };
    for (const ReplyCase &c : cases) {
        transport->answers = {FakeTransport::Reply({c.body})};
        EXPECT_EQ(Exchange(c.cmd), c.status) << c.name;
        if (c.data) {
            EXPECT_EQ(retLen, 1) << c.name;
            EXPECT_EQ(out[0], c.body) << c.name;
        } else {
            EXPECT_EQ(retLen, 0) << c.name;
            EXPECT_TRUE(OutUntouched()) << c.name;
        }
    }
}

TEST_F(ExchangeTest, DataReplyToAChangeIsMalformed)
{
    // A change is done only on the controller's 0x41; a data reply (a late
    // duplicate of an earlier reply, say) is neither success nor copied.
    const unsigned char changes[] = {0x10, 0x14, 0x1D, 0x24, 0x30, 0x32, 0x39, 0x40,
                                     0x43, 0x50, 0x52, 0x56, 0x60, 0x61, 0x65, 0xEF};
    // The bodies are an out-of-range single byte, a 0x41 followed by another byte, and 256 bytes.
    // None of them may count as success for a change.
    const Bytes bodies[] = {Bytes{0x00}, Bytes{0x40}, Bytes{0x41, 0x00}, Bytes(256, 0x41)};
    for (unsigned char cmd : changes) {
        for (const Bytes &body : bodies) {
            transport->answers = {FakeTransport::Reply(body)};
            EXPECT_EQ(Exchange(cmd), ORV_INVALID_DATA) << std::hex << +cmd << " " << body.size();
            EXPECT_EQ(retLen, 0);
            EXPECT_TRUE(OutUntouched());
        }
    }
    // Reads keep their data.
    for (unsigned char cmd : {0x13, 0x19, 0x1A, 0x1B, 0x1C, 0x1F, 0x20, 0x23}) {
        transport->answers = {FakeTransport::Reply({0x00, 0x07})};
        EXPECT_EQ(Exchange(static_cast<unsigned char>(cmd)), ORV_SUCCESS) << std::hex << cmd;
        EXPECT_EQ(retLen, 2);
    }
}

TEST_F(ExchangeTest, BytesAfterTheFrameAreNotPartOfTheReply)
{
    // A transport that hands over more than the frame (a reply that came twice
    // in one read of the driver): the frame its length field gives is the reply.
    const Bytes done{0x5E, 0x01, 0x61, 0x01, 0x00, 0x41, 0x42};
    const Bytes record{0x5E, 0x01, 0x61, 0x02, 0x00, 0x07, 0x08, 0x11};
    struct Case {
        const char *name;
        unsigned char cmd;
        const Bytes &frame;
        size_t copyBytes;  // how much of a second copy follows
        int retLen;
    };
    const Case cases[] = {
        {"status reply twice", 0x50, done, done.size(), 0},
        {"status reply and the start of its copy", 0x50, done, 3, 0},
        {"record twice", 0x20, record, record.size(), 2},
    };
    for (const Case &c : cases) {
        Bytes bytes = c.frame;
        // Appends the first copyBytes bytes of the frame again, making a second copy that is
        // either whole or cut short.
        bytes.insert(bytes.end(), c.frame.begin(), c.frame.begin() + static_cast<long>(c.copyBytes));
        transport->answers = {FakeTransport::Bytes(bytes)};
        EXPECT_EQ(Exchange(c.cmd), ORV_SUCCESS) << c.name;
        EXPECT_EQ(retLen, c.retLen) << c.name;
        const Bytes copied(out, out + 3);
        // Status replies copy nothing. The record copies only its body 0x07 0x08, so the third
        // byte keeps its marker and the checksum and the repeat are not copied.
        const Bytes expected = c.retLen == 0 ? Bytes{0xAA, 0xAA, 0xAA} : Bytes{0x07, 0x08, 0xAA};
        EXPECT_EQ(copied, expected) << c.name;
    }
}

struct BadReplyCase {
    const char *name;
    unsigned char cmd;
    Bytes bytes;
    uint32_t status;
};

TEST_F(ExchangeTest, ShortAndInvalidReplies)
{
    // Fewer than six bytes is a read failure. Six or more bytes that do not form a valid frame are
    // invalid data. For the reset command 0x36, any reply of six or more bytes counts as success,
    // but five bytes still fail.
    const BadReplyCase cases[] = {
        {"nothing", 0x20, {}, ORV_READ_FAILED},
        {"five bytes", 0x20, {0x5E, 0x01, 0x61, 0x01, 0x00}, ORV_READ_FAILED},
        {"five bytes to a reset", 0x36, {0x5E, 0x01, 0x61, 0x01, 0x00}, ORV_READ_FAILED},
        {"six bytes", 0x20, {0x5E, 0x01, 0x61, 0x01, 0x00, 0x41}, ORV_INVALID_DATA},
        {"bad header", 0x20, {0x5E, 0x01, 0x62, 0x01, 0x00, 0x41, 0x42}, ORV_INVALID_DATA},
        {"bad checksum", 0x20, {0x5E, 0x01, 0x61, 0x01, 0x00, 0x41, 0x43}, ORV_INVALID_DATA},
        {"body cut short", 0x20, {0x5E, 0x01, 0x61, 0x03, 0x00, 0x01, 0x02}, ORV_INVALID_DATA},
        {"bad checksum to a reset", 0x36, {0x5E, 0x01, 0x61, 0x01, 0x00, 0x41, 0x43}, ORV_SUCCESS},
        {"garbage to a reset", 0x36, {1, 2, 3, 4, 5, 6, 7, 8}, ORV_SUCCESS},
    };
    for (const BadReplyCase &c : cases) {
        // No bytes is scripted as a transport result of 0, meaning nothing was received.
        transport->answers = {c.bytes.empty() ? FakeTransport::Result(0) : FakeTransport::Bytes(c.bytes)};
        EXPECT_EQ(Exchange(c.cmd), c.status) << c.name;
        EXPECT_EQ(retLen, 0) << c.name;
        EXPECT_TRUE(OutUntouched()) << c.name;
    }
}

TEST_F(ExchangeTest, DataReplyIsCopiedWhenItFits)
{
    // Sixteen bytes exactly fill the 16-byte output buffer.
    transport->answers = {FakeTransport::Reply({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})};
    EXPECT_EQ(Exchange(0x21, {0}), ORV_SUCCESS);
    EXPECT_EQ(retLen, 16);
    EXPECT_EQ(Bytes(out, out + 16), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

TEST_F(ExchangeTest, ReplyLargerThanTheCallersBufferIsNotCopied)
{
    // One byte more than the buffer holds: success is returned and retLen reports all 17 bytes,
    // but nothing is copied. A caller must compare retLen with its buffer size.
    transport->answers = {FakeTransport::Reply(Bytes(17, 0x33))};
    EXPECT_EQ(Exchange(0x21, {0}), ORV_SUCCESS);
    EXPECT_EQ(retLen, 17);
    EXPECT_TRUE(OutUntouched());
}

TEST_F(ExchangeTest, RawRequestUsesTheCallersBuffers)
{
    Bytes request = {0x5E, 0x01, 0x61, 0x02, 0x00, 0x16, 'G', 0x5F};
    transport->answers = {FakeTransport::Bytes({9, 8, 7, 6, 5})};
    retLen = 99;
    // A raw request is not framed. The block points straight at the caller's request and output
    // buffers, and the received byte count becomes retLen.
    EXPECT_EQ(
        lib.OrvCmdReadWrite(ORV_CMD_RAW, request.data(), static_cast<int>(request.size()), out, sizeof(out), retLen, 0),
        ORV_SUCCESS);
    const _IF_CMD_BLOCK &block = transport->blocks.at(0);
    EXPECT_EQ(block.pSendBuf, request.data());
    EXPECT_EQ(block.nSendLen, 8);
    EXPECT_EQ(block.pRecvBuf, out);
    EXPECT_EQ(block.nRecvBufSize, static_cast<int>(sizeof(out)));
    EXPECT_EQ(retLen, 5);
    EXPECT_EQ(Bytes(out, out + 5), (Bytes{9, 8, 7, 6, 5}));

    transport->answers = {FakeTransport::Result(IF_REPLY_TIMEOUT)};
    // A raw exchange that times out also resets retLen to 0.
    EXPECT_EQ(lib.OrvCmdReadWrite(ORV_CMD_RAW, request.data(), 8, out, sizeof(out), retLen, 0), ORV_REPLY_TIMEOUT);
    EXPECT_EQ(retLen, 0);
}

TEST_F(ExchangeTest, ParametersThatCannotBeFramedAreRefused)
{
    Bytes params(65535, 1);
    int length = 0;
    // 65535 parameters plus the command byte would need a body length of 65536, which does not fit
    // the two-byte length field. A null pointer with a non-zero length and a negative length are
    // refused too, and none of these reach the transport.
    EXPECT_EQ(lib.OrvCmdReadWrite(0x52, params.data(), 65535, out, sizeof(out), length, 0), ORV_PARAMETER_ERROR);
    EXPECT_EQ(lib.OrvCmdReadWrite(0x52, nullptr, 4, out, sizeof(out), length, 0), ORV_PARAMETER_ERROR);
    EXPECT_EQ(lib.OrvCmdReadWrite(0x52, params.data(), -1, out, sizeof(out), length, 0), ORV_PARAMETER_ERROR);
    EXPECT_TRUE(transport->requests.empty());

    transport->answers = {FakeTransport::Reply({0x41})};
    // 65534 parameters plus the command byte give a body of 65535 bytes, the largest that fits.
    EXPECT_EQ(lib.OrvCmdReadWrite(0x52, params.data(), 65534, out, sizeof(out), length, 0), ORV_SUCCESS);
    const Bytes &sent = transport->requests.at(0);
    // 65535 body bytes plus 6 framing bytes (three header bytes, two length bytes and the
    // checksum) make 65541. Bytes 3 and 4 hold 0xFFFF.
    ASSERT_EQ(sent.size(), 65541u);
    EXPECT_EQ(sent[3], 0xFF);
    EXPECT_EQ(sent[4], 0xFF);
}

TEST(ExchangeWithoutTransportTest, EveryExchangeFailsWithInvalidInterface)
{
    // No transport is attached, so every exchange, raw or framed, fails before anything is sent.
    TestController lib;
    unsigned char out[8] = {};
    int retLen = 5;
    EXPECT_EQ(lib.OrvCmdReadWrite(0x23, nullptr, 0, out, sizeof(out), retLen, 0), ORV_INVALID_INTERFACE);
    // retLen is reset to 0 even though the interface check fails.
    EXPECT_EQ(retLen, 0);
    EXPECT_EQ(lib.OrvCmdReadWrite(ORV_CMD_RAW, out, 8, out, sizeof(out), retLen, 0), ORV_INVALID_INTERFACE);
}

}  // namespace
