// The pass-through transport's driver messages, byte by byte, on a scripted host.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/transport/FakeSgHost.h"
#include "transport/LinuxPassIoctlInterface.h"
#include "wire/OrvFrame.h"
#include "wire/OrvSgProc.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Four devices that are not the driver's controllers, then the line under test.
const char kOtherDevices[] = "0\t0\t0\t0\t0\t1\t1\t0\t1\n"
                             "0\t0\t1\t0\t5\t0\t1\t0\t1\n"
                             "1\t0\t16\t0\t3\t0\t1\t0\t1\n"
                             "2\t0\t0\t0\t3\t0\t1\t0\t1\n";
// These lines pair with kOtherDevices by position; the fourth has the controller's vendor but
// belongs to device 3, whose devices line does not qualify.
const char kOtherStrs[] = "ATA     \tORVD-500DSK     \tCC38\n"
                          "HL-DT-ST\tDVDRAM GH22NS50 \tTN03\n"
                          "Seagate \tOrvan lookalike \t0001\n"
                          "Orvan   \tVirtual Disk    \t1.00\n";

uint32_t Le32(const Bytes &data, size_t at)
{
    // Little-endian read; the top byte is widened to uint32_t before shifting by 24 so it never
    // shifts into an int's sign bit.
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

// The frame is six bytes longer than its body, so a 2000-byte body gives 2006 bytes.
Bytes Frame(int bodyLen, unsigned char fill)
{
    Bytes body(static_cast<size_t>(bodyLen), fill);
    Bytes frame(static_cast<size_t>(bodyLen) + 6);
    OrvBuildFrame(frame.data(), body.data(), bodyLen);
    return frame;
}

class PassIoctlTest : public ::testing::Test {
protected:
    PassIoctlTest()
    {
        // Device 4 is the fifth line, after the four of kOtherDevices: SCSI id 16, type 3, online,
        // vendor Orvan.
        SetControllerLine("2\t0\t16\t0\t3\t1\t256\t0\t1\n", "Orvan   \tORV-9680        \t1.00\n");
        host.answer = [this](sg_io_hdr_t *hdr) { return Driver(hdr); };
    }
    void SetControllerLine(const std::string &devices, const std::string &strs)
    {
        // Both proc files are replaced on each call, so a test can redefine device 4's lines
        // between inits.
        host.procFiles[ORV_SG_PROC_DEVICES] = kOtherDevices + devices;
        host.procFiles[ORV_SG_PROC_DEVICE_STRS] = kOtherStrs + strs;
    }

    // A driver that takes every write and hands out the queued reply pieces.
    int Driver(sg_io_hdr_t *hdr)
    {
        // Refused writes report host_status 7 while writeRefusals counts down; failReads makes the
        // read ioctl fail; otherwise a read takes the next piece, and a nonzero claimedLength
        // overrides the reported length after the copy.
        auto *message = static_cast<_ORVMSR_MESSAGE *>(hdr->dxferp);
        if (message->msgControlCode == ORVMSR_WRITE_DATA && writeRefusals > 0) {
            --writeRefusals;
            hdr->host_status = 7;
            return 0;
        }
        if (message->msgControlCode == ORVMSR_READ_DATA) {
            if (failReads) {
                return -1;
            }
            // A zero length is an empty poll, as when no piece is queued.
            message->msgLength = 0;
            if (!pieces.empty()) {
                Bytes piece = pieces.front();
                pieces.pop_front();
                std::copy(piece.begin(), piece.end(), message->msgData);
                message->msgLength = static_cast<int32_t>(piece.size());
            }
            if (claimedLength != 0) {
                message->msgLength = claimedLength;
            }
        }
        return 0;
    }

    // The request is taken by value so its buffer outlives the syncSend call.
    int Exchange(Bytes request)
    {
        _IF_CMD_BLOCK block = {};
        block.nTimeOut = 60000;
        block.pSendBuf = request.data();
        block.nSendLen = static_cast<int32_t>(request.size());
        block.pRecvBuf = reply.data();
        block.nRecvBufSize = static_cast<int32_t>(reply.size());
        block.pfnGetFrameLength = get_frame_length;
        block.pfnCheckSum = CalCheckSum;
        return transport.syncSend(&block);
    }

    FakeSgHost host;
    COrvHostScope scope{host};
    LinuxPassIoctlInterface transport;
    std::deque<Bytes> pieces;
    int writeRefusals = 0;
    bool failReads = false;
    int32_t claimedLength = 0;
    // Filled with 0xAA so that bytes the transport left alone stay visible.
    Bytes reply = Bytes(196608, 0xAA);
};

TEST_F(PassIoctlTest, InitOpensTheMatchingDeviceAndItsLockFile)
{
    ASSERT_TRUE(transport.init(4));
    // The device node is opened first, then its own lock file.
    EXPECT_EQ(host.opened, (std::vector<std::string>{"/dev/sg4", "/tmp/orvpassioctl4"}));
    EXPECT_EQ(host.openFlags["/dev/sg4"] & O_ACCMODE, O_RDWR);
    EXPECT_EQ(transport.getDeviceHandle(), FakeSgHost::kDeviceFdBase + 4);
    EXPECT_EQ(transport.getMTU(), 1031);
    EXPECT_EQ(transport.getTimeOut(), 60);
    EXPECT_TRUE(host.requests.empty());  // found by the device list alone
}

TEST_F(PassIoctlTest, DevicesThatAreNotTheDriversControllersAreRejected)
{
    // Each case changes one thing in device 4's lines: the third field (SCSI id), the fifth
    // (type), the last (online), the vendor, which must match in full and in case, or the lines
    // themselves.
    struct Case {
        const char *what;
        std::string devices;
        std::string strs;
    } cases[] = {
        {"SCSI id 15", "2\t0\t15\t0\t3\t1\t256\t0\t1\n", "Orvan   \tORV-9680\t1.00\n"},
        {"device type 0", "2\t0\t16\t0\t0\t1\t256\t0\t1\n", "Orvan   \tORV-9680\t1.00\n"},
        {"offline", "2\t0\t16\t0\t3\t1\t256\t0\t0\n", "Orvan   \tORV-9680\t1.00\n"},
        {"other vendor", "2\t0\t16\t0\t3\t1\t256\t0\t1\n", "Orva    \tORV-9680\t1.00\n"},
        {"vendor in lower case", "2\t0\t16\t0\t3\t1\t256\t0\t1\n", "orvan   \tORV-9680\t1.00\n"},
        {"short devices line", "2\t0\t16\t0\t3\n", "Orvan   \tORV-9680\t1.00\n"},
        {"no line for device 4", "", ""},
        {"device_strs ends early", "2\t0\t16\t0\t3\t1\t256\t0\t1\n", ""},
    };
    for (const Case &c : cases) {
        SetControllerLine(c.devices, c.strs);
        host.opened.clear();
        EXPECT_FALSE(transport.init(4)) << c.what;
        // A rejected device is never opened, not even its lock file.
        EXPECT_TRUE(host.opened.empty()) << c.what;
        EXPECT_EQ(transport.getDeviceHandle(), -1) << c.what;
    }
    // Every other line qualifies or not on its own; device 2 lacks only the vendor.
    EXPECT_FALSE(transport.init(2));
    EXPECT_FALSE(transport.init(3));
    // A negative device number is rejected as well.
    EXPECT_FALSE(transport.init(-1));
}

TEST_F(PassIoctlTest, InitFailsCleanlyWithoutProcFilesNodeOrLockFile)
{
    // Without the device_strs file no device can qualify.
    host.procFiles.erase(ORV_SG_PROC_DEVICE_STRS);
    EXPECT_FALSE(transport.init(4));

    SetControllerLine("2\t0\t16\t0\t3\t1\t256\t0\t1\n", "Orvan   \tORV-9680\t1.00\n");
    host.missingDevices[4] = true;
    EXPECT_FALSE(transport.init(4));
    EXPECT_EQ(transport.getDeviceHandle(), -1);

    host.missingDevices.clear();
    // The lock file fails after the device node was opened, so init must close that descriptor and
    // nothing else.
    host.failLockFiles = true;
    EXPECT_FALSE(transport.init(4));
    EXPECT_EQ(transport.getDeviceHandle(), -1);
    EXPECT_EQ(host.closed, std::vector<int>{FakeSgHost::kDeviceFdBase + 4});
}

// Every driver message is a 1060-byte SG_IO request with the message's own CDB.
void ExpectMessage(const FakeSgHost::Request &request, uint32_t code, const Bytes &data)
{
    // The CDBs differ only in opcode and in byte 8, which runs 1 to 4 with the message code.
    static const std::map<uint32_t, Bytes> kCdbs = {
        {ORVMSR_READ_DATA, {0x3C, 0x01, 0xF0, 0x00, 0x00, 0x90, 0x00, 0x08, 0x01, 0x00}},
        {ORVMSR_WRITE_DATA, {0x3B, 0x01, 0xF0, 0x00, 0x00, 0x90, 0x00, 0x08, 0x02, 0x00}},
        {ORVMSR_CLEAR_READ, {0x3B, 0x01, 0xF0, 0x00, 0x00, 0x90, 0x00, 0x08, 0x03, 0x00}},
        {ORVMSR_CLEAR_WRITE, {0x3B, 0x01, 0xF0, 0x00, 0x00, 0x90, 0x00, 0x08, 0x04, 0x00}},
    };
    const sg_io_hdr_t &hdr = request.hdr;
    EXPECT_EQ(request.cdb, kCdbs.at(code));
    EXPECT_EQ(hdr.interface_id, 'S');
    EXPECT_EQ(hdr.cmd_len, 10);
    EXPECT_EQ(hdr.mx_sb_len, 32);
    EXPECT_EQ(hdr.dxfer_len, 1060u);
    EXPECT_EQ(hdr.timeout, 60000u);
    EXPECT_EQ(hdr.dxfer_direction, code == ORVMSR_READ_DATA ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV);
    EXPECT_NE(hdr.sbp, nullptr);
    EXPECT_EQ(hdr.iovec_count, 0);
    EXPECT_EQ(hdr.flags, 0u);
    EXPECT_EQ(hdr.pack_id, 0);
    EXPECT_EQ(hdr.usr_ptr, nullptr);

    const Bytes &message = request.data;
    ASSERT_EQ(message.size(), 1060u);
    // Header checked field by field: its length 28 at byte 0, the signature, 10000 at byte 12, the
    // message code at 16, the data length at 24 and the data from byte 28.
    EXPECT_EQ(Le32(message, 0), 28u);
    EXPECT_EQ(std::string(message.begin() + 4, message.begin() + 10), "ORVMSR");
    EXPECT_EQ(Le32(message, 12), 10000u);
    EXPECT_EQ(Le32(message, 16), code);
    EXPECT_EQ(Le32(message, 24), data.size());
    EXPECT_EQ(Bytes(message.begin() + 28, message.begin() + 28 + static_cast<long>(data.size())), data);
}

TEST_F(PassIoctlTest, LongRequestGoesOutAsTwoWriteMessagesAndThePiecesOfTheReplyAreJoined)
{
    ASSERT_TRUE(transport.init(4));
    // 1033 parameters make a 1040-byte frame, which goes out as 1031 bytes and then 9.
    Bytes request(1040);
    OrvBuildRequest(request.data(), 0x50, Bytes(1033, 0x11).data(), 1033);
    // The 2006-byte answer comes as pieces of 0, 2, 998 and 1006 bytes.
    const Bytes answer = Frame(2000, 0x5A);
    // An empty poll, a piece too short to tell the length, then the rest in two messages.
    pieces = {Bytes{}, Bytes(answer.begin(), answer.begin() + 2), Bytes(answer.begin() + 2, answer.begin() + 1000),
              Bytes(answer.begin() + 1000, answer.end())};

    ASSERT_EQ(Exchange(request), 2006);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 2006), answer);
    // Two clears, then two writes, then four reads, in that order.
    ASSERT_EQ(host.requests.size(), 8u);
    ExpectMessage(host.requests[0], ORVMSR_CLEAR_WRITE, {});
    ExpectMessage(host.requests[1], ORVMSR_CLEAR_READ, {});
    ExpectMessage(host.requests[2], ORVMSR_WRITE_DATA, Bytes(request.begin(), request.begin() + 1031));
    ExpectMessage(host.requests[3], ORVMSR_WRITE_DATA, Bytes(request.begin() + 1031, request.end()));
    for (size_t i = 4; i < 8; ++i) {
        ExpectMessage(host.requests[i], ORVMSR_READ_DATA, {});
    }
    EXPECT_EQ(host.sleeps, 0u);  // the empty poll right after the request is looked past at once
    EXPECT_EQ(host.events.front(), "lock");
    EXPECT_EQ(host.events.back(), "unlock");
    // One lock spans the whole exchange, and every ioctl goes to device 4's descriptor.
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "lock"), 1);
    for (int fd : host.ioctlFds) {
        EXPECT_EQ(fd, FakeSgHost::kDeviceFdBase + 4);
    }
}

TEST_F(PassIoctlTest, RefusedWriteIsRepeatedAndRefusedReadCountsAsEmpty)
{
    ASSERT_TRUE(transport.init(4));
    writeRefusals = 2;
    pieces = {Frame(1, 0x41)};
    Bytes request(7);
    OrvBuildRequest(request.data(), 0x13, nullptr, 0);
    EXPECT_EQ(Exchange(request), 7);
    EXPECT_EQ(host.WithOpcode(0x3B).size(), 2u + 3u);  // two clears, three tries of the write
    EXPECT_EQ(host.sleeps, 1u);                        // the first retry is at once

    // recv, ClearReadWriteBuffer and send are called directly, outside syncSend, while every SG_IO
    // now reports host_status 1.
    _IF_CMD_BLOCK step = {};
    unsigned char buffer[16];
    step.pRecvBuf = buffer;
    step.nRecvBufSize = sizeof buffer;
    host.answer = [](sg_io_hdr_t *hdr) {
        hdr->host_status = 1;
        return 0;
    };
    // A refused read counts as an empty one and returns 0 bytes.
    EXPECT_EQ(transport.recv(&step), 0);
    EXPECT_FALSE(transport.ClearReadWriteBuffer());
    const size_t before = host.requests.size();
    EXPECT_FALSE(transport.ClearReadWriteBuffer());
    EXPECT_EQ(host.requests.size(), before + 1);  // the read buffer is left alone when the write clear fails
    // Once the ioctl itself fails, both send and recv report -1.
    host.answer = [](sg_io_hdr_t *) { return -1; };
    step.pSendBuf = buffer;
    step.nSendLen = 7;
    EXPECT_EQ(transport.send(&step), -1);
    EXPECT_EQ(transport.recv(&step), -1);
}

TEST_F(PassIoctlTest, ReadMessageClaimingMoreThanTheStepHoldsCopiesNothing)
{
    ASSERT_TRUE(transport.init(4));
    struct Case {
        int32_t claimed;
        int bufferSize;
    } cases[] = {{600, 500}, {1033, 1031}, {0x7FFFFFF0, 1031}};
    for (const Case &c : cases) {
        pieces = {Bytes(600, 0x77)};
        claimedLength = c.claimed;
        Bytes buffer(2048, 0xAA);
        _IF_CMD_BLOCK step = {};
        step.pRecvBuf = buffer.data();
        step.nRecvBufSize = c.bufferSize;
        // The claim is refused before any copy, so the buffer keeps all 2048 bytes of its fill.
        EXPECT_EQ(transport.recv(&step), -1) << c.claimed;
        EXPECT_EQ(buffer, Bytes(2048, 0xAA)) << c.claimed;
    }
    // Within the exchange such a message ends it as a receive error.
    claimedLength = 5000;
    pieces = {Bytes(10, 0x77)};
    Bytes request(7);
    OrvBuildRequest(request.data(), 0x23, nullptr, 0);
    EXPECT_EQ(Exchange(request), IF_RECV_FAILED);
}

TEST_F(PassIoctlTest, FailingReadEndsTheExchangeAndNegativeLengthIsEmpty)
{
    ASSERT_TRUE(transport.init(4));
    Bytes request(7);
    OrvBuildRequest(request.data(), 0x23, nullptr, 0);
    failReads = true;
    // A read ioctl that fails ends the exchange with IF_RECV_FAILED.
    EXPECT_EQ(Exchange(request), IF_RECV_FAILED);

    failReads = false;
    claimedLength = -5;
    _IF_CMD_BLOCK step = {};
    unsigned char buffer[8] = {};
    step.pRecvBuf = buffer;
    step.nRecvBufSize = sizeof buffer;
    // A negative length is read as an empty message: 0 bytes, not an error.
    EXPECT_EQ(transport.recv(&step), 0);
}

TEST_F(PassIoctlTest, DestructorClosesDeviceThenLockFile)
{
    {
        LinuxPassIoctlInterface local;
        ASSERT_TRUE(local.init(4));
        // Cleared after init so only the destructor's closes are counted.
        host.closed.clear();
    }
    ASSERT_EQ(host.closed.size(), 2u);
    EXPECT_EQ(host.closed[0], FakeSgHost::kDeviceFdBase + 4);
    // Lock file descriptors are numbered from kLockFdBase upward, so the second close is the lock
    // file.
    EXPECT_GE(host.closed[1], FakeSgHost::kLockFdBase);
}

}  // namespace
