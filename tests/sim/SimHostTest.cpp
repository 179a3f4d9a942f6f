// The simulated host as the transports see it: its device list, its simulated
// kernel driver and its in-band controller device, reached through the real
// pass-through and in-band transports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/sim/SimHostSupport.h"
#include "transport/LinuxPassIoctlInterface.h"
#include "transport/LinuxSCSIInterface.h"
#include "wire/OrvFrame.h"
#include "wire/OrvSgProc.h"
#include "wire/SystemInfo.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Request(uint8_t cmd, const Bytes &params = {})
{
    Bytes frame(params.size() + ORV_REQUEST_OVERHEAD);
    OrvBuildRequest(frame.data(), cmd, params.data(), static_cast<int>(params.size()));
    return frame;
}

// One whole exchange through a transport; the reply frame, or empty with the result.
Bytes Exchange(OrvInterface &transport, Bytes request, int *result = nullptr)
{
    Bytes reply(196608, 0);
    _IF_CMD_BLOCK block = {};
    block.nTimeOut = OrvCommandTimeOut(request[ORV_FRAME_BODY_OFFSET]);
    block.pSendBuf = request.data();
    block.nSendLen = static_cast<int32_t>(request.size());
    block.pRecvBuf = reply.data();
    block.nRecvBufSize = static_cast<int32_t>(reply.size());
    block.pfnGetFrameLength = get_frame_length;
    block.pfnCheckSum = CalCheckSum;
    const int count = transport.syncSend(&block);
    if (result != nullptr) {
        *result = count;
    }
    reply.resize(count > 0 ? static_cast<size_t>(count) : 0);
    return reply;
}

class SimHostTest : public ::testing::Test {
protected:
    CSimHostBench bench;
    COrvHostScope scope{bench.host};
};

TEST_F(SimHostTest, ProcFilesListEveryDeviceInNumberOrder)
{
    bench.AddPlain(SimSgEntry(0, 0, 0, 0, 0), "ATA", "ORVD-500DSK");
    bench.AddDriverController("ORV-9001");
    bench.AddInband("ORV-9002");
    std::string devices;
    std::string strs;
    ASSERT_TRUE(bench.host.ReadProcFile("/proc/scsi/sg/devices", devices));
    ASSERT_TRUE(bench.host.ReadProcFile("/proc/scsi/sg/device_strs", strs));
    EXPECT_EQ(devices, "0\t0\t0\t0\t0\t0\t1\t0\t1\n"
                       "2\t0\t16\t0\t3\t0\t1\t0\t1\n"
                       "3\t0\t0\t0\t3\t0\t1\t0\t1\n");
    EXPECT_EQ(strs, "ATA     \tORVD-500DSK     \t1.0 \n"
                    "Orvan   \tORV-9001        \t1.0 \n"
                    "RaidCtrl\tIn Band Device  \t1.0 \n");
    sSG_DEVICE_ENTRY entry;
    ASSERT_TRUE(OrvSgProcEntry(devices, strs, 1, entry));
    EXPECT_TRUE(OrvSgIsDriverController(entry));
    EXPECT_FALSE(OrvSgProcEntry(devices, strs, 3, entry));
    EXPECT_FALSE(bench.host.ReadProcFile("/proc/scsi/scsi", devices));
}

TEST_F(SimHostTest, OnlyListedDevicesAndMappedPortsOpenAndLockFilesGoToTheirFolder)
{
    bench.AddDriverController("ORV-9001");
    EXPECT_EQ(bench.host.Open("/dev/sg1", O_RDWR, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(bench.host.Open("/dev/ttyS0", O_RDWR | O_NOCTTY, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    const int device = bench.host.Open("/dev/sg0", O_RDWR, 0);
    ASSERT_GE(device, 0);
    sg_io_hdr_t hdr = {};
    EXPECT_EQ(bench.host.ScsiIo(device + 1000, &hdr), -1);  // not a device of this host
    EXPECT_EQ(bench.host.Close(device), 0);

    LinuxPassIoctlInterface transport;
    ASSERT_TRUE(transport.init(0));
    struct stat st = {};
    ASSERT_EQ(stat((bench.lockDir + "/orvpassioctl0").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SimHostTest, DriverCarriesRequestsAndRepliesOfAnySizeInVaryingPieces)
{
    bench.AddDriverController("ORV-9001");
    // The same controller answering directly, for comparison.
    CSimUnit &direct = bench.Unit("ORV-9001");
    LinuxPassIoctlInterface transport;
    ASSERT_TRUE(transport.init(0));
    const std::vector<Bytes> requests = {
        Request(0x23),      Request(0x13),      Request(0x22, {0}),
        Request(0x22, {1}), Request(0x20, {0}), Request(0x1F, Bytes(1100, 0x01)),  // longer than one write message
        Request(0x77),                                                             // unknown to the controller
    };
    for (int round = 0; round < 5; ++round) {
        for (const Bytes &request : requests) {
            EXPECT_EQ(Exchange(transport, request), direct.Process(request).frame) << int(request[5]);
        }
    }
    // Replies came in more read messages than there were exchanges, some of them empty.
    EXPECT_GT(bench.Requests(0), 4u * requests.size() * 5);
    EXPECT_GT(bench.virtualHost.GetSleepCount(), 0u);
}

TEST_F(SimHostTest, ClearMessagesDropWhatAnEarlierExchangeLeftBehind)
{
    sSimFaultOptions faults;
    faults.duplicateEvery = 1;  // every reply arrives twice
    faults.delayMs = 1500;      // and late, by the host's clock
    bench.AddDriverController("ORV-9001", faults);
    LinuxPassIoctlInterface transport;
    ASSERT_TRUE(transport.init(0));
    // Half a request that its sender gave up on.
    const Bytes request = Request(0x23);
    _IF_CMD_BLOCK step = {};
    Bytes half(request.begin(), request.begin() + 4);
    step.pSendBuf = half.data();
    step.nSendLen = static_cast<int32_t>(half.size());
    ASSERT_EQ(transport.send(&step), 4);
    for (int i = 0; i < 3; ++i) {
        const Bytes reply = Exchange(transport, request);
        ASSERT_FALSE(reply.empty());
        EXPECT_EQ(static_cast<size_t>(OrvFrameBodyLength(reply.data())), sizeof(sSYSTEM_INFO)) << i;
    }
}

TEST_F(SimHostTest, InbandDeviceAnswersReadsAcknowledgesWritesAndRefusesWithSense)
{
    sSimFaultOptions faults;
    faults.forcedStatus[0x30] = 0x41;
    faults.forcedStatus[0x31] = 0x46;
    bench.AddPlain(SimSgEntry(0, 0, 0, 0, 0), "ATA", "ORVD-500DSK");
    const int device = bench.AddInband("ORV-9001", faults);
    CSimUnit &direct = bench.Unit("ORV-9001");

    LinuxSCSIInterface transport;
    EXPECT_FALSE(transport.init(0));  // the disk
    ASSERT_TRUE(transport.init(device));

    const Bytes sysinfo = Exchange(transport, Request(0x23));
    ASSERT_EQ(sysinfo.size(), 2051u);
    const Bytes expected = direct.Process(Request(0x23)).frame;
    EXPECT_EQ(Bytes(sysinfo.begin(), sysinfo.begin() + static_cast<long>(expected.size())), expected);

    EXPECT_EQ(Exchange(transport, Request(0x30)), (Bytes{0x5E, 0x01, 0x61, 0x01, 0x00, 0x41, 0x42}));
    EXPECT_EQ(Exchange(transport, Request(0x31, {1})), (Bytes{0x5E, 0x01, 0x61, 0x01, 0x00, 0x46, 0x47}));

    const uint64_t before = bench.Requests(device);
    int result = -99;
    EXPECT_TRUE(Exchange(transport, Request(0x1F, {1, 2, 3}), &result).empty());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(bench.Requests(device), before);
}

TEST_F(SimHostTest, SilentInbandControllerFailsTheRequest)
{
    sSimFaultOptions silent;
    silent.silentAfter = 0;
    const int device = bench.AddInband("ORV-9001", silent);
    LinuxSCSIInterface transport;
    ASSERT_TRUE(transport.init(device));
    int result = 0;
    Exchange(transport, Request(0x23), &result);
    EXPECT_EQ(result, IF_SGIO_FAILED);
}

// A controller that takes time to answer, on the host's (virtual) clock: behind
// the driver the exchange takes the reply soon after it is there; an in-band
// request completes when the controller has answered, or times out when it
// would answer after the request's limit; a streamed in-band reply reads as
// zeros until it is there.
TEST_F(SimHostTest, RepliesComeAfterTheControllersAnswerTimeOnEveryPath)
{
    constexpr uint64_t kAnswerUs = 5000;
    const int driver = bench.AddDriverController("ORV-9001");
    bench.units.back()->Engine().SetAnswerTimes(sSimAnswerTimes::All(kAnswerUs));
    const int inband = bench.AddInband("ORV-9002");
    bench.units.back()->Engine().SetAnswerTimes(sSimAnswerTimes::All(kAnswerUs));
    const std::string get = "GET / HTTP/1.0\r\n\r\n";
    struct Case {
        const char *what;
        int device;
        Bytes request;
        bool exact;  // an in-band read or write takes the answer time itself
    };
    const Case cases[] = {
        {"driver, system information", driver, Request(0x23), false},
        {"driver, drive information", driver, Request(0x22, {0}), false},
        {"in-band read", inband, Request(0x23), true},
        {"in-band write", inband, Request(0x31, {1}), true},
        {"in-band streamed", inband, Request(0x16, Bytes(get.begin(), get.end())), false},
    };
    LinuxPassIoctlInterface passThrough;
    ASSERT_TRUE(passThrough.init(driver));
    LinuxSCSIInterface scsi;
    ASSERT_TRUE(scsi.init(inband));
    for (const Case &c : cases) {
        OrvInterface &transport = c.device == driver ? static_cast<OrvInterface &>(passThrough) : scsi;
        const uint64_t start = bench.virtualHost.NowMicros();
        int result = 0;
        const Bytes reply = Exchange(transport, c.request, &result);
        const uint64_t took = bench.virtualHost.NowMicros() - start;
        EXPECT_GT(result, 0) << c.what;
        EXPECT_GE(took, kAnswerUs) << c.what;
        EXPECT_LE(took, c.exact ? kAnswerUs : kAnswerUs + kAnswerUs / 4) << c.what;
    }

    // Past the SCSI request's 60 s the in-band request times out, at its limit.
    bench.units.back()->Engine().SetAnswerTimes(sSimAnswerTimes::All(61000000));
    const uint64_t start = bench.virtualHost.NowMicros();
    int result = 0;
    Exchange(scsi, Request(0x23), &result);
    EXPECT_EQ(result, IF_SGIO_FAILED);
    EXPECT_EQ(bench.virtualHost.NowMicros() - start, 60000000u);
}

}  // namespace
