// Controller discovery on a simulated host: which devices become controllers,
// in which order, and where each pass stops.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "commands/COrvlibCLI.h"
#include "lib/CControllerSet.h"
#include "sim/front/SimPtyServer.h"
#include "tests/sim/SimHostSupport.h"

namespace {

// A plain disk entry; most tests add it first so it takes sg0, and discovery must skip it.
const sSG_DEVICE_ENTRY kDisk = SimSgEntry(0, 0, 0, 0, 0);

struct Found {
    std::string name;
    int sourceType;
    // The defaulted comparison lets whole vectors of Found be checked with EXPECT_EQ, and
    // operator<< prints them when a check fails.
    bool operator==(const Found &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Found &found)
{
    return out << found.name << "/" << found.sourceType;
}

// What each controller of the set says it is, in set order.
std::vector<Found> Listed(CControllerSet<COrvlibCLI> &set)
{
    std::vector<Found> listed;
    for (int i = 0; i < set.GetCtrlCount(); ++i) {
        sSYSTEM_INFO info{};
        COrvlibCLI *controller = set.at(i);
        // A controller whose query fails still appears, named "status N", so tests can tell it
        // apart from a missing one.
        const uint32_t status = controller->OrvGetSysInfo(&info);
        // The name field may fill all 8 bytes with no terminator, hence strnlen.
        std::string name = status == 0 ? std::string(info.gsiControllerName, strnlen(info.gsiControllerName, 8))
                                       : "status " + std::to_string(status);
        // For an all-space name, find_last_not_of gives npos, npos + 1 wraps to 0, and the name
        // becomes empty.
        name.erase(name.find_last_not_of(' ') + 1);  // the name is padded with spaces
        listed.push_back({name, controller->nSourceType});
    }
    return listed;
}

// Zero-pads to three digits: ("SG", 7) gives "SG007".
std::string Numbered(const char *prefix, int n)
{
    char name[16];
    std::snprintf(name, sizeof name, "%s%03d", prefix, n);
    return name;
}

class DiscoveryTest : public ::testing::Test {
protected:
    CSimHostBench bench;
    // Declared after bench, so the host scope ends before the simulated host is destroyed.
    COrvHostScope scope{bench.host};
};

// The disk takes sg0, so controllers 1 to 70 sit at sg1 to sg70. The 64-device cap leaves sg65 to
// sg70 unopened, and the list holds SG001 to SG064 in order.
TEST_F(DiscoveryTest, OnlyTheFirstSixtyFourOfSeventyAnsweringDevicesAreListed)
{
    bench.AddPlain(kDisk, "ATA", "ORVD-500DSK");
    std::vector<Found> expected;
    for (int i = 1; i <= 70; ++i) {
        bench.AddDriverController(Numbered("SG", i));
        if (i <= 64) {
            expected.push_back({Numbered("SG", i), SOURCE_PCI});
        }
    }
    CControllerSetCLI<COrvlibCLI> set;
    EXPECT_EQ(set.DiscoveryAllDevice(), 64);
    EXPECT_EQ(Listed(set), expected);
    for (int sg = 65; sg <= 70; ++sg) {
        EXPECT_EQ(bench.Requests(sg), 0u) << sg;  // never opened
    }
}

// Every device that is not a driver controller gets zero requests, so discovery rejects it from
// its entry alone. The two real controllers keep their device order even with six devices between
// them.
TEST_F(DiscoveryTest, ControllersComeInDeviceOrderAndOtherDevicesAreSkipped)
{
    bench.AddPlain(kDisk, "ATA", "ORVD-500DSK");                       // sg0
    bench.AddPlain(SimSgEntry(2, 0, 0, 0, 0), "Orvan", "ARC VOLUME");  // sg1: a volume, type disk
    bench.AddDriverController("FIRST");                                // sg2
    const int offline = bench.AddDriverDevice("OFFLINE", SimSgEntry(2, 0, 16, 0, 3, 0));
    const int otherId = bench.AddDriverDevice("ID15", SimSgEntry(2, 0, 15, 0, 3));
    const int inband = bench.AddInband("INBAND");
    const int otherVendor = bench.AddPlain(SimSgEntry(4, 0, 16, 0, 3), "Orvam", "Enclosure");
    bench.AddDriverController("SECOND");  // sg7

    CControllerSetCLI<COrvlibCLI> set;
    EXPECT_EQ(set.DiscoveryAllDevice(), 2);
    EXPECT_EQ(Listed(set), (std::vector<Found>{{"FIRST", SOURCE_PCI}, {"SECOND", SOURCE_PCI}}));
    for (int skipped : {0, 1, offline, otherId, inband, otherVendor}) {
        EXPECT_EQ(bench.Requests(skipped), 0u) << skipped;
    }
}

TEST_F(DiscoveryTest, HostWithoutControllersFindsNone)
{
    bench.AddPlain(kDisk, "ATA", "ORVD-500DSK");
    bench.AddInband("INBAND");  // only the general discovery looks for these
    CControllerSetCLI<COrvlibCLI> set;
    EXPECT_EQ(set.DiscoveryAllDevice(), 0);
    EXPECT_EQ(set.GetCtrlCount(), 0);
}

// The plain set's inband pass lists IB001 to IB004 and then stops. devices[4] and devices[5],
// IB005 and IB006, are never asked, and the disk and the pass-through controller each refuse five
// INQUIRYs.
TEST_F(DiscoveryTest, InbandPassStopsAtFourControllers)
{
    bench.AddPlain(kDisk, "ATA", "ORVD-500DSK");  // answers INQUIRY as a disk
    bench.AddDriverController("PASSTHRU");        // answers INQUIRY as an Orvan processor
    std::vector<int> devices;
    for (int i = 1; i <= 6; ++i) {
        devices.push_back(bench.AddInband(Numbered("IB", i)));
    }
    CControllerSet<COrvlibCLI> set;
    EXPECT_EQ(set.DiscoveryInbandDevice(), 4);
    std::vector<Found> expected;
    for (int i = 1; i <= 4; ++i) {
        expected.push_back({Numbered("IB", i), SOURCE_SCSI_INBAND});
    }
    EXPECT_EQ(Listed(set), expected);
    EXPECT_EQ(bench.Requests(0), 5u);  // five INQUIRYs, all refused
    EXPECT_EQ(bench.Requests(1), 5u);
    EXPECT_EQ(bench.Requests(devices[4]), 0u);
    EXPECT_EQ(bench.Requests(devices[5]), 0u);
}

TEST_F(DiscoveryTest, ControllerWhoseSessionFailsIsListedAnyway)
{
    sSimFaultOptions silent;
    silent.silentAfter = 0;
    // SILENT answers nothing, yet discovery counts and lists it ahead of ANSWERS; only its later
    // query shows the time-out status.
    bench.AddDriverController("SILENT", silent);
    bench.AddDriverController("ANSWERS");
    CControllerSetCLI<COrvlibCLI> set;
    EXPECT_EQ(set.DiscoveryAllDevice(), 2);
    const std::vector<Found> listed = Listed(set);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "status " + std::to_string(ORV_REPLY_TIMEOUT));
    EXPECT_EQ(listed[1], (Found{"ANSWERS", SOURCE_PCI}));
}

// The serial pass needs real time: the probe waits half a second for the answer.
TEST(SerialDiscoveryTest, GeneralDiscoveryRunsEveryPassInOrder)
{
    CSimHostBench bench(false);
    bench.AddDriverController("PCI");
    bench.AddInband("INBAND");
    CSimUnit &serial = bench.Unit("SERIAL");
    CSimPtyServer pty;
    std::string error;
    ASSERT_TRUE(pty.Open(error)) << error;
    // The serial unit is reached through a pty mapped as serial port 2, which the line thread
    // serves until stop is set.
    bench.host.MapSerialPort(2, pty.Path());
    volatile sig_atomic_t stop = 0;
    std::thread line([&] { pty.Run(serial.Engine(), &stop); });

    std::vector<Found> listed;
    {
        // The inner block ends the host scope and destroys both sets before the line thread is
        // stopped.
        COrvHostScope scope(bench.host);
        CControllerSet<COrvlibCLI> set;
        // The general set finds all three kinds, PCI, then inband, then serial, while the startup
        // set finds only the PCI controller.
        EXPECT_EQ(set.DiscoveryAllDevice(), 3);
        listed = Listed(set);
        CControllerSetCLI<COrvlibCLI> startup;
        EXPECT_EQ(startup.DiscoveryAllDevice(), 1);
    }
    // The thread must be joined before pty goes out of scope, since it still runs pty's loop.
    stop = 1;
    line.join();
    EXPECT_EQ(listed,
              (std::vector<Found>{{"PCI", SOURCE_PCI}, {"INBAND", SOURCE_SCSI_INBAND}, {"SERIAL", SOURCE_COM}}));
}

}  // namespace
