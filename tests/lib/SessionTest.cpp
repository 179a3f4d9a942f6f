/*
 * Checks how the controller library starts a session over a scripted fake transport:
 * OrvInitSession sends one request, caches the decoded system information record, sets the
 * transport's time limit and the transfer unit, and allocates event buffers for the reported event
 * count. A failed start still keeps the transport attached, a timeout holds later requests back
 * until OrvClearTimedOut, and the controller object deletes each transport it is given when it is
 * replaced or destroyed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/FakeTransport.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A system information record built byte by byte, as a controller sends it.
Bytes SystemInfoBody(uint32_t eventCount)
{
    // Fields sit at fixed byte offsets, numbers low byte first: 800 is 0x0320, stored as 0x20 then
    // 0x03, and 1024 is 0x0400.
    Bytes body(256, 0);
    std::memcpy(&body[40], "SN0001", 6);
    std::memcpy(&body[56], "V1.49 2024-01-01", 16);
    std::memcpy(&body[72], "V1.10", 5);
    std::memcpy(&body[104], "ORV-9680", 8);
    body[116] = 192;
    body[117] = 168;
    body[118] = 0;
    body[119] = 7;
    body[124] = 0x20;  // 800 MHz
    body[125] = 0x03;
    body[140] = 0x00;  // 1024 MB
    body[141] = 0x04;
    // The 32-bit event count at 148 to 151; 0xFFFFFFFF makes the session start's buffer allocation
    // fail.
    body[148] = static_cast<unsigned char>(eventCount);
    body[149] = static_cast<unsigned char>(eventCount >> 8);
    body[150] = static_cast<unsigned char>(eventCount >> 16);
    body[151] = static_cast<unsigned char>(eventCount >> 24);
    const unsigned char mac[6] = {0x06, 0xA0, 0xD5, 0x01, 0x02, 0x03};
    std::memcpy(&body[152], mac, 6);
    body[160] = 1;   // JBOD
    body[174] = 16;  // channels
    body[177] = 128;
    body[178] = 64;
    body[179] = 1;
    body[180] = 1;
    body[188] = 9;
    body[189] = 3;  // SAS
    body[193] = 2;
    body[194] = 1;
    // This last byte shows up in gsiReserved10[60], so the whole 256-byte record is copied.
    body[255] = 0x5A;
    return body;
}

TEST(SessionTest, StartReadsAndKeepsTheSystemInformation)
{
    TestController lib;
    // Not deleted here: the controller object takes ownership of the transport.
    auto *transport = new FakeTransport;
    transport->answers = {FakeTransport::Reply(SystemInfoBody(256))};
    EXPECT_EQ(lib.OrvInitSession(transport), ORV_SUCCESS);

    EXPECT_EQ(transport->getTimeOut(), 60);
    EXPECT_EQ(lib.nMTU, 1031);
    EXPECT_TRUE(lib.IsValidHandle());
    EXPECT_EQ(lib.OrvGetInterface(), transport);
    EXPECT_TRUE(lib.HasEventBuffers());
    EXPECT_EQ(transport->requests.at(0), (Bytes{0x5E, 0x01, 0x61, 0x01, 0x00, 0x23, 0x24}));

    const sSYSTEM_INFO &info = lib.GetCachedSysInfo();
    EXPECT_EQ(std::string(info.gsiSerialNumber, 6), "SN0001");
    EXPECT_EQ(std::string(info.gsiFirmwareVersion, 16), "V1.49 2024-01-01");
    EXPECT_EQ(std::string(info.gsiBootRomVersion, 5), "V1.10");
    EXPECT_EQ(std::string(info.gsiControllerName, 8), "ORV-9680");
    EXPECT_EQ(info.gsiIpAddress[0], 192);
    EXPECT_EQ(info.gsiIpAddress[3], 7);
    EXPECT_EQ(info.gsiCpuSpeed, 800u);
    EXPECT_EQ(info.gsiMemorySize, 1024u);
    EXPECT_EQ(info.gsiEventCount, 256u);
    EXPECT_EQ(info.gsiMacAddress[1], 0xA0);
    EXPECT_EQ(info.gsiJbodMode, 1);
    EXPECT_EQ(info.gsiIdeChannels, 16);
    EXPECT_EQ(info.gsiMaxVolumeSets, 128);
    EXPECT_EQ(info.gsiMaxRaidSets, 64);
    EXPECT_EQ(info.gsiHasNetwork, 1);
    EXPECT_EQ(info.gsiRaid6Support, 1);
    EXPECT_EQ(info.gsiBoardType, 9);
    EXPECT_EQ(info.gsiControllerType, ORV_CONTROLLER_SAS);
    EXPECT_EQ(info.gsiEnclosures, 2);
    EXPECT_EQ(info.gsiRaid50Support, 1);
    EXPECT_EQ(info.gsiReserved10[60], 0x5A);
}

TEST(SessionTest, SmallTransferUnitIsRaisedToEight)
{
    TestController lib;
    auto *transport = new FakeTransport;
    // A reported unit of 3 is below the minimum of 8 and is raised to it.
    transport->mtu = 3;
    transport->answers = {FakeTransport::Reply(SystemInfoBody(16))};
    EXPECT_EQ(lib.OrvInitSession(transport), ORV_SUCCESS);
    EXPECT_EQ(lib.nMTU, 8);
}

struct FailedStartCase {
    const char *name;
    FakeTransport::Answer answer;
    uint32_t status;
};

TEST(SessionTest, FailedStartKeepsTheTransportButHasNoEventBuffers)
{
    // The oversized event count fails only after a good reply, when the buffers are allocated.
    const FailedStartCase cases[] = {
        {"silent controller", FakeTransport::Result(IF_REPLY_TIMEOUT), ORV_REPLY_TIMEOUT},
        {"password required", FakeTransport::Reply({0x4D}), ORV_PASSWORD_REQUIRED},
        {"bad frame", FakeTransport::Bytes({0x5E, 0x01, 0x61, 0x01, 0x00, 0x41, 0x00}), ORV_INVALID_DATA},
        {"event log too large to hold", FakeTransport::Reply(SystemInfoBody(0xFFFFFFFF)), ORV_ALLOC_FAILED},
    };
    for (const FailedStartCase &c : cases) {
        TestController lib;
        auto *transport = new FakeTransport;
        transport->answers = {c.answer};
        EXPECT_EQ(lib.OrvInitSession(transport), c.status) << c.name;
        EXPECT_TRUE(lib.IsValidHandle()) << c.name;
        EXPECT_EQ(lib.OrvGetInterface(), transport) << c.name;
        EXPECT_FALSE(lib.HasEventBuffers()) << c.name;

        sSYSTEM_INFO info = {};
        // After a timeout the controller answers ORV_REPLY_TIMEOUT without sending anything until
        // OrvClearTimedOut resets it.
        if (c.status == ORV_REPLY_TIMEOUT) {
            // The rest of the run does not wait on it again...
            transport->requests.clear();
            EXPECT_EQ(lib.OrvGetSysInfo(&info), ORV_REPLY_TIMEOUT);
            EXPECT_TRUE(transport->requests.empty());
            lib.OrvClearTimedOut();
        }
        // ...but later commands go to the controller.
        transport->answers = {FakeTransport::Reply(SystemInfoBody(32))};
        EXPECT_EQ(lib.OrvGetSysInfo(&info), ORV_SUCCESS) << c.name;
        EXPECT_EQ(info.gsiEventCount, 32u) << c.name;
    }
}

TEST(SessionTest, ObjectWithoutTransportFailsEveryOperation)
{
    TestController lib;
    EXPECT_FALSE(lib.IsValidHandle());
    EXPECT_EQ(lib.OrvGetInterface(), nullptr);
    EXPECT_FALSE(lib.HasEventBuffers());
    sSYSTEM_INFO info = {};
    EXPECT_EQ(lib.OrvGetSysInfo(&info), ORV_INVALID_INTERFACE);
    // A null transport is refused and the object still has no handle.
    EXPECT_EQ(lib.OrvInitSession(nullptr), ORV_INVALID_INTERFACE);
    EXPECT_FALSE(lib.IsValidHandle());
}

TEST(SessionTest, SystemInformationNeedsARecord)
{
    TestController lib;
    auto *transport = new FakeTransport;
    lib.Attach(transport);
    // A null record is refused before any request.
    EXPECT_EQ(lib.OrvGetSysInfo(nullptr), ORV_PARAMETER_ERROR);
    EXPECT_TRUE(transport->requests.empty());
}

TEST(SessionTest, ShortSystemInformationLeavesTheTailZero)
{
    TestController lib;
    auto *transport = new FakeTransport;
    lib.Attach(transport);
    Bytes body = SystemInfoBody(256);
    // Cut at 150 bytes, the reply keeps only the low two bytes of the event count (256 is 0x0100,
    // at 148 and 149); the tail is zeroed rather than left at the 0xEE fill, and the caller's copy
    // equals the cached one.
    body.resize(150);
    transport->answers = {FakeTransport::Reply(body)};
    sSYSTEM_INFO info;
    std::memset(&info, 0xEE, sizeof(info));
    EXPECT_EQ(lib.OrvGetSysInfo(&info), ORV_SUCCESS);
    EXPECT_EQ(info.gsiEventCount & 0xFFFF, 256u);
    EXPECT_EQ(info.gsiEventCount >> 16, 0u);
    EXPECT_EQ(info.gsiControllerType, 0);
    EXPECT_EQ(std::memcmp(&info, &lib.GetCachedSysInfo(), sizeof(info)), 0);
}

TEST(SessionTest, ControllerObjectOwnsItsTransport)
{
    bool firstGone = false;
    bool secondGone = false;
    {
        TestController lib;
        // The flag turns true when this transport is destroyed.
        auto *first = new FakeTransport(&firstGone);
        first->answers = {FakeTransport::Reply(SystemInfoBody(16))};
        ASSERT_EQ(lib.OrvInitSession(first), ORV_SUCCESS);

        auto *second = new FakeTransport(&secondGone);
        second->answers = {FakeTransport::Reply(SystemInfoBody(16))};
        // A second session start deletes the first transport and keeps the second until the
        // controller goes out of scope.
        ASSERT_EQ(lib.OrvInitSession(second), ORV_SUCCESS);
        EXPECT_TRUE(firstGone);
        EXPECT_FALSE(secondGone);
    }
    EXPECT_TRUE(secondGone);
}

TEST(ControllerLayersTest, NewControllerIsOfUnknownSource)
{
    CBaseController controller;
    EXPECT_EQ(controller.nSourceType, SOURCE_UNKNOWN);
    EXPECT_TRUE(controller.OnInit());
    EXPECT_EQ(COrvlib::OrvGetLibVersion(), 260);
    const char *names[] = {"COM", "PCI", "SCSI-INBAND", "ETHERNET", "UNKNOWN"};
    // The source names are indexed by source type, UNKNOWN last.
    for (int i = 0; i < SOURCE_TYPE_COUNT; ++i) {
        EXPECT_STREQ(gSourceStr[i], names[i]);
    }
}

}  // namespace
