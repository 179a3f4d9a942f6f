// The in-band transport's SCSI requests, byte by byte, on a scripted host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "tests/transport/FakeSgHost.h"
#include "transport/LinuxSCSIInterface.h"
#include "wire/OrvFrame.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The exact six-byte INQUIRY CDB that init must send, checked on every init attempt.
const Bytes kInquiryCdb = {0x12, 0x00, 0x00, 0x00, 0x32, 0x00};
// The ten-byte WRITE BUFFER CDB that every write-class request uses whatever its command code; the
// streamed test's writes use the same bytes.
const Bytes kWriteCdb = {0x3B, 0x01, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00};

// OrvBuildRequest needs seven bytes more than the parameters, so one parameter gives an eight-byte
// frame and 2044 give 2051.
Bytes Request(unsigned char cmd, const Bytes &params = {})
{
    Bytes frame(params.size() + 7);
    OrvBuildRequest(frame.data(), cmd, params.data(), static_cast<int>(params.size()));
    return frame;
}

// The bytes from..to followed by zeros up to size, as a fixed-size transfer carries them.
Bytes Padded(Bytes::const_iterator from, Bytes::const_iterator to, size_t size)
{
    Bytes data(size, 0);
    std::copy(from, to, data.begin());
    return data;
}

// Inquiry data of a processor device with the given identification at byte 8.
Bytes Inquiry(unsigned char type, const std::string &id)
{
    // 96 bytes fit inside the 256-byte transfer init asks for, so Device copies all of them; the
    // space fill pads the identification text the way inquiry text is padded.
    Bytes data(96, ' ');
    data[0] = type;
    std::memcpy(data.data() + 8, id.data(), id.size());
    return data;
}

class InbandTest : public ::testing::Test {
protected:
    InbandTest()
    {
        // Every SG_IO the fake host receives goes to Device, so the fields below script what the
        // device answers.
        host.answer = [this](sg_io_hdr_t *hdr) { return Device(hdr); };
    }

    // A device that answers INQUIRY with `inquiry`, takes every write and
    // hands out the queued READ BUFFER data (zeros when none is queued).
    int Device(sg_io_hdr_t *hdr)
    {
        // The ioctl itself fails before any header field is filled.
        if (failIoctl) {
            return -1;
        }
        auto *data = static_cast<unsigned char *>(hdr->dxferp);
        // A nonzero checkCondition answers any command with CHECK CONDITION status and 18 bytes of
        // fixed-format sense data carrying that value as the additional sense code at byte 12;
        // host_status is not set on this path.
        if (checkCondition != 0) {
            hdr->status = 0x02;
            hdr->masked_status = 0x01;
            hdr->driver_status = 0x08;
            hdr->sb_len_wr = 18;
            hdr->sbp[0] = 0x70;
            hdr->sbp[2] = 0x05;
            hdr->sbp[12] = checkCondition;
            return 0;
        }
        hdr->host_status = hostStatus;
        if (hdr->cmdp[0] == 0x12) {
            std::memcpy(data, inquiry.data(), std::min<size_t>(inquiry.size(), hdr->dxfer_len));
        } else if (hdr->cmdp[0] == 0x3C && !reads.empty()) {
            // The whole queued entry is copied, so each queued read must be no longer than the
            // transfer the transport asks for, 2048 bytes in these tests.
            std::memcpy(data, reads.front().data(), reads.front().size());
            reads.pop_front();
        }
        return 0;
    }

    // The reply buffer is refilled with 0xAA before each exchange so that bytes the transport
    // never wrote stay recognisable afterwards.
    int Exchange(Bytes request, int replySize = 196608)
    {
        reply.assign(static_cast<size_t>(replySize), 0xAA);
        _IF_CMD_BLOCK block = {};
        block.nTimeOut = 60000;
        block.pSendBuf = request.data();
        block.nSendLen = static_cast<int32_t>(request.size());
        block.pRecvBuf = reply.data();
        block.nRecvBufSize = replySize;
        block.pfnGetFrameLength = get_frame_length;
        block.pfnCheckSum = CalCheckSum;
        return transport.syncSend(&block);
    }
    // The first count bytes of the last reply; count must not exceed the reply size passed to
    // Exchange.
    Bytes Reply(int count) const { return Bytes(reply.begin(), reply.begin() + count); }

    FakeSgHost host;
    COrvHostScope scope{host};
    LinuxSCSIInterface transport;
    // The controller's answer by default, so a test's init succeeds unless it changes this.
    Bytes inquiry = Inquiry(3, "RaidCtrlIn Band Device");
    std::deque<Bytes> reads;
    // Zero means a normal answer; any other value is sent as the additional sense code.
    unsigned char checkCondition = 0;
    unsigned char hostStatus = 0;
    bool failIoctl = false;
    Bytes reply;
};

TEST_F(InbandTest, InitAcceptsOnlyTheControllersInquiryAnswer)
{
    // The identification text has 22 characters placed at byte 8, filling bytes 8 to 29, and the
    // second case shows nothing after byte 29 is compared; 0x23 keeps type 3 in the low five bits
    // but sets the peripheral qualifier in the top three to 1.
    struct Case {
        const char *what;
        Bytes data;
        unsigned char hostStatus;
        bool accepted;
    } cases[] = {
        {"controller device", Inquiry(3, "RaidCtrlIn Band Device"), 0, true},
        {"different text after byte 29", Inquiry(3, "RaidCtrlIn Band DeviceXYZ"), 0, true},
        {"other text", Inquiry(3, "RaidCtrlIn Band Devise"), 0, false},
        {"right text, disk device", Inquiry(0, "RaidCtrlIn Band Device"), 0, false},
        {"right text, qualifier 1", Inquiry(0x23, "RaidCtrlIn Band Device"), 0, false},
        {"adapter error", Inquiry(3, "RaidCtrlIn Band Device"), 7, false},
    };
    for (const Case &c : cases) {
        inquiry = c.data;
        hostStatus = c.hostStatus;
        host.requests.clear();
        host.opened.clear();
        // One transport is initialised again for each case, and each attempt must send exactly one
        // INQUIRY whatever the answer.
        EXPECT_EQ(transport.init(7), c.accepted) << c.what;
        ASSERT_EQ(host.requests.size(), 1u) << c.what;
        const FakeSgHost::Request &request = host.requests[0];
        EXPECT_EQ(request.cdb, kInquiryCdb);
        EXPECT_EQ(request.hdr.cmd_len, 6);
        EXPECT_EQ(request.hdr.dxfer_direction, SG_DXFER_FROM_DEV);
        EXPECT_EQ(request.hdr.dxfer_len, 256u);
        EXPECT_EQ(request.hdr.mx_sb_len, 32);
        EXPECT_EQ(request.hdr.timeout, 5000u);
        EXPECT_EQ(request.hdr.interface_id, 'S');
        if (c.accepted) {
            // The device node is opened first, then its lock file.
            EXPECT_EQ(host.opened, (std::vector<std::string>{"/dev/sg7", "/tmp/orvinband7"})) << c.what;
            EXPECT_EQ(transport.getDeviceHandle(), FakeSgHost::kDeviceFdBase + 7);
        } else {
            EXPECT_EQ(transport.getDeviceHandle(), -1) << c.what;
        }
    }
    // With the ioctl failing, init fails, yet the timeout still reads 50.
    hostStatus = 0;
    failIoctl = true;
    EXPECT_FALSE(transport.init(7));
    EXPECT_EQ(transport.getTimeOut(), 50);
}

TEST_F(InbandTest, InitCalledAgainLetsGoOfWhatItHeld)
{
    ASSERT_TRUE(transport.init(7));
    ASSERT_TRUE(transport.init(7));
    EXPECT_EQ(host.closed.size(), 2u);  // the first device and lock file
    // The third init fails on a missing node but first closes the device and lock file the second
    // init held, bringing the count to four.
    host.missingDevices[8] = true;
    EXPECT_FALSE(transport.init(8));
    EXPECT_EQ(host.closed.size(), 4u);
}

TEST_F(InbandTest, ReadRequestsNameTheCommandInTheCdbAndReturnTheWholeTransfer)
{
    ASSERT_TRUE(transport.init(0));
    // Byte 6 of the READ BUFFER CDB carries the command code; byte 5 carries the first parameter
    // for 0x20 and 0x1A but stays zero for 0x23, which has none, and for 0x1B despite its two
    // parameters.
    struct Case {
        Bytes request;
        Bytes cdb;
    } cases[] = {
        {Request(0x20, {0x05}), {0x3C, 0x01, 0xF0, 0x00, 0x00, 0x05, 0x20, 0x08, 0x00, 0x00}},
        {Request(0x23), {0x3C, 0x01, 0xF0, 0x00, 0x00, 0x00, 0x23, 0x08, 0x00, 0x00}},
        {Request(0x1A, {0x03}), {0x3C, 0x01, 0xF0, 0x00, 0x00, 0x03, 0x1A, 0x08, 0x00, 0x00}},
        {Request(0x1B, {0x02, 0x01}), {0x3C, 0x01, 0xF0, 0x00, 0x00, 0x00, 0x1B, 0x08, 0x00, 0x00}},
    };
    for (const Case &c : cases) {
        Bytes data(2048, 0);
        data[0] = 0x03;  // a reply frame without its header: length 3, body, checksum
        data[2] = 0x11;
        data[3] = 0x22;
        data[4] = 0x33;
        // The last byte is the sum of the length and body bytes: 0x03 + 0x11 + 0x22 + 0x33 = 0x69.
        data[5] = static_cast<unsigned char>(0x03 + 0x11 + 0x22 + 0x33);
        reads = {data};
        host.requests.clear();
        host.events.clear();
        // The result 2051 is a three-byte header placed in front of the 2048-byte transfer, which
        // is returned whole, padding included.
        ASSERT_EQ(Exchange(c.request), 2051);
        ASSERT_EQ(host.requests.size(), 1u);
        const FakeSgHost::Request &request = host.requests[0];
        EXPECT_EQ(request.cdb, c.cdb);
        EXPECT_EQ(request.hdr.dxfer_direction, SG_DXFER_FROM_DEV);
        EXPECT_EQ(request.hdr.dxfer_len, 2048u);
        EXPECT_EQ(request.hdr.timeout, 60000u);
        Bytes expected = {0x5E, 0x01, 0x61};
        expected.insert(expected.end(), data.begin(), data.end());
        EXPECT_EQ(Reply(2051), expected);
        // The single SG_IO of a read exchange sits between taking and releasing the lock.
        EXPECT_EQ(host.events, (std::vector<std::string>{"lock", "sgio", "unlock"}));
    }
}

TEST_F(InbandTest, WriteRequestCarriesTheFrameAndIsAcknowledgedWithoutReading)
{
    ASSERT_TRUE(transport.init(0));
    // Write-class codes taken from four separate ranges of the classification table.
    for (unsigned char cmd : {0x50, 0x1C, 0x30, 0x64}) {
        const Bytes request = Request(cmd, Bytes(20, 0x44));
        host.requests.clear();
        // The seven-byte acknowledgement is built by the transport itself: only the WRITE BUFFER
        // reaches the device.
        ASSERT_EQ(Exchange(request), 7);
        // The last byte again sums the three before it: 0x01 + 0x00 + 0x41 = 0x42.
        EXPECT_EQ(Reply(7), (Bytes{0x5E, 0x01, 0x61, 0x01, 0x00, 0x41, 0x42}));
        ASSERT_EQ(host.requests.size(), 1u) << int(cmd);
        const FakeSgHost::Request &sent = host.requests[0];
        EXPECT_EQ(sent.cdb, kWriteCdb);
        EXPECT_EQ(sent.hdr.dxfer_direction, SG_DXFER_TO_DEV);
        EXPECT_EQ(sent.hdr.dxfer_len, 2048u);
        EXPECT_EQ(sent.hdr.mx_sb_len, 32);
        // The frame without its first three bytes, zero-padded to the 2048-byte transfer.
        EXPECT_EQ(sent.data, Padded(request.begin() + 3, request.end(), 2048));
    }
}

TEST_F(InbandTest, CheckConditionBecomesAStatusFrameWithTheAdditionalSenseCode)
{
    ASSERT_TRUE(transport.init(0));
    checkCondition = 0x24;
    // A write-class and a read-class request both turn the sense code into the same status frame.
    for (const Bytes &request : {Request(0x50, Bytes(20, 1)), Request(0x21, {0x02})}) {
        ASSERT_EQ(Exchange(request), 7);
        // The sense code 0x24 takes the body's place, and 0x01 + 0x00 + 0x24 = 0x25 closes the
        // frame.
        EXPECT_EQ(Reply(7), (Bytes{0x5E, 0x01, 0x61, 0x01, 0x00, 0x24, 0x25}));
    }
}

TEST_F(InbandTest, FailedRequestsAreReportedAsSuch)
{
    ASSERT_TRUE(transport.init(0));
    failIoctl = true;
    EXPECT_EQ(Exchange(Request(0x50, Bytes(20, 1))), -1);
    EXPECT_EQ(Exchange(Request(0x23)), -1);
    // An adapter error is no acknowledgement: the request never reached the controller.
    failIoctl = false;
    hostStatus = 7;
    EXPECT_EQ(Exchange(Request(0x50, Bytes(20, 1))), -1);
    EXPECT_EQ(Exchange(Request(0x23)), -1);
    // A frame longer than one transfer is not cut short: it is not sent at all.
    hostStatus = 0;
    host.requests.clear();
    // 2045 parameters make a 2052-byte frame, 2049 bytes without its header and one over the
    // transfer; 2044 give exactly 2048 and go through.
    EXPECT_EQ(Exchange(Request(0x18, Bytes(2045, 1))), -1);
    EXPECT_TRUE(host.requests.empty());
    EXPECT_EQ(Exchange(Request(0x18, Bytes(2044, 1))), 7);
}

TEST_F(InbandTest, CommandsNotCarriedNeverReachTheDevice)
{
    ASSERT_TRUE(transport.init(0));
    host.requests.clear();
    for (unsigned char cmd : {0x00, 0x0F, 0x1F, 0x25, 0x2F, 0x3A, 0x44, 0x56, 0x5F, 0x65, 0xEE, 0xEF}) {
        // Codes classed as not carried return 0 at once, with no SG_IO issued.
        EXPECT_EQ(Exchange(Request(cmd, {0x01})), 0) << int(cmd);
    }
    EXPECT_TRUE(host.requests.empty());
}

TEST_F(InbandTest, CommandCodesAreSortedAsTheDeviceExpects)
{
    struct Case {
        unsigned char first;
        unsigned char last;
        OrvInbandClass kind;
    } cases[] = {
        {0x00, 0x0F, OrvInbandClass::NotCarried}, {0x10, 0x12, OrvInbandClass::Write},
        {0x13, 0x13, OrvInbandClass::Read},       {0x14, 0x15, OrvInbandClass::Write},
        {0x16, 0x16, OrvInbandClass::Streamed},   {0x17, 0x18, OrvInbandClass::Write},
        {0x19, 0x1B, OrvInbandClass::Read},       {0x1C, 0x1E, OrvInbandClass::Write},
        {0x1F, 0x1F, OrvInbandClass::NotCarried}, {0x20, 0x23, OrvInbandClass::Read},
        {0x24, 0x24, OrvInbandClass::Write},      {0x25, 0x2F, OrvInbandClass::NotCarried},
        {0x30, 0x39, OrvInbandClass::Write},      {0x3A, 0x3F, OrvInbandClass::NotCarried},
        {0x40, 0x43, OrvInbandClass::Write},      {0x44, 0x4F, OrvInbandClass::NotCarried},
        {0x50, 0x55, OrvInbandClass::Write},      {0x56, 0x5F, OrvInbandClass::NotCarried},
        {0x60, 0x64, OrvInbandClass::Write},      {0x65, 0xFF, OrvInbandClass::NotCarried},
    };
    for (const Case &c : cases) {
        // cmd is an int so the range ending at 0xFF terminates; the ranges run end to end from
        // 0x00 to 0xFF, so each code is checked once.
        for (int cmd = c.first; cmd <= c.last; ++cmd) {
            EXPECT_EQ(OrvInbandClassify(static_cast<unsigned char>(cmd)), c.kind) << cmd;
        }
    }
}

// Two HTTP pieces back to back, as the raw pass-through lays them out.
Bytes HttpRequest()
{
    // A 1031-byte frame followed by a 57-byte one, 1088 bytes in all, so stepping through the
    // buffer in 1031-byte slices lands on the boundary between them.
    Bytes buffer = Request(0x16, Bytes(1024, 'G'));
    const Bytes second = Request(0x16, Bytes(50, 'H'));
    buffer.insert(buffer.end(), second.begin(), second.end());
    return buffer;
}

TEST_F(InbandTest, StreamedRequestWritesEachPieceThenReadsUntilTheReplyIsWhole)
{
    ASSERT_TRUE(transport.init(0));
    const Bytes request = HttpRequest();
    // The reply: a 3000-byte body, delivered after two empty reads in 2048-byte transfers.
    Bytes frame(3006);
    OrvBuildFrame(frame.data(), Bytes(3000, 'R').data(), 3000);
    // The reply without its three-byte header is 3003 bytes, padded to fill two 2048-byte READ
    // BUFFER transfers.
    const Bytes stream = Padded(frame.begin() + 3, frame.end(), 4096);
    reads = {Bytes(2048, 0), Bytes(2048, 0), Bytes(stream.begin(), stream.begin() + 2048),
             Bytes(stream.begin() + 2048, stream.end())};
    host.requests.clear();
    // The header is restored in front of the joined body, giving back the full 3006-byte frame.
    ASSERT_EQ(Exchange(request), 3006);
    EXPECT_EQ(Reply(3006), frame);
    EXPECT_EQ(host.sleeps, 1u);  // the first empty read is followed by another at once

    const auto writes = host.WithOpcode(0x3B);
    ASSERT_EQ(writes.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(writes[i].cdb, kWriteCdb);
        // Each piece is sent without its own header: piece 0 carries bytes 3 to 1030 and piece 1
        // bytes 1034 to 1087.
        const size_t from = i * 1031;
        const size_t to = std::min(request.size(), from + 1031);
        EXPECT_EQ(writes[i].data,
                  Padded(request.begin() + static_cast<long>(from) + 3, request.begin() + static_cast<long>(to), 2048))
            << i;
    }
    const auto readRequests = host.WithOpcode(0x3C);
    // Two empty reads, then the two that carry the reply.
    ASSERT_EQ(readRequests.size(), 4u);
    for (const auto &read : readRequests) {
        // The streamed code 0x16 sits in byte 6 of every read, with no parameter in byte 5.
        EXPECT_EQ(read.cdb, (Bytes{0x3C, 0x01, 0xF0, 0x00, 0x00, 0x00, 0x16, 0x08, 0x00, 0x00}));
    }
}

TEST_F(InbandTest, StreamedReplyLargerThanTheCallersBufferIsNotCopied)
{
    ASSERT_TRUE(transport.init(0));
    Bytes frame(1006);
    OrvBuildFrame(frame.data(), Bytes(1000, 'R').data(), 1000);
    reads = {Padded(frame.begin() + 3, frame.end(), 2048)};
    // The 1006-byte frame does not fit a 512-byte buffer: the exchange returns 0 and the buffer
    // keeps its fill.
    EXPECT_EQ(Exchange(Request(0x16, Bytes(10, 'G')), 512), 0);
    EXPECT_EQ(reply, Bytes(512, 0xAA));
}

TEST_F(InbandTest, SilentStreamedReplyEndsWithTheTimeOut)
{
    ASSERT_TRUE(transport.init(0));
    // With nothing queued every read is empty, so polling goes on until the 60000 ms in the
    // command block have passed on the host's clock.
    EXPECT_EQ(Exchange(Request(0x16, Bytes(10, 'G'))), IF_REPLY_TIMEOUT);
    EXPECT_EQ(host.now, 60000000u);  // the time allowed, to the microsecond
}

}  // namespace
