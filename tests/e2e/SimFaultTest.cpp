// orvcli and the library against an orvsim told to misbehave: every fault ends
// the command with the status the exchange gives. A controller that falls
// silent is left to the library tests, which run on a virtual clock.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/Process.h"
#include "tests/e2e/SimClient.h"
#include "tests/e2e/SimProcess.h"

namespace {

struct CommandFault {
    const char *name;
    std::vector<std::string> faults;
    std::string output;
    int exitStatus;
};

// Requests are counted by orvsim from 1: the address probe, the session
// start's system-information read, then the command's own read.
const CommandFault kCommandFaults[] = {
    {"corrupt checksum on the second system-information read", {"--corrupt", "3"}, "", 2},
    {"corrupt checksum at the session start", {"--corrupt", "2"}, "ErrMsg: Invalid Controller#.\n", 1},
    {"refusal at the session start", {"--fail", "0x23=0x4F"}, "ErrMsg: Invalid Controller#.\n", 1},
    {"password required at the session start", {"--fail", "0x23=0x4D"}, "ErrMsg: Invalid Controller#.\n", 1},
    {"probe answered with a refusal", {"--fail", "0x13=0x48"}, "", 0},
    // The address probe takes one datagram, so its own reply must fit one.
    {"replies in 64-byte datagrams", {"--split", "64"}, "", 0},
    {"every reply twice", {"--duplicate", "1"}, "", 0},
    // The second copy still waits in the socket when the next request goes out; it is
    // discarded, not taken for the next reply.
    {"a duplicate left waiting", {"--duplicate", "2"}, "", 0},
    {"slow replies", {"--delay", "200"}, "", 0},
};

void PrintTo(const CommandFault &fault, std::ostream *out)
{
    *out << fault.name;
}

class SimCommandFault : public ::testing::TestWithParam<CommandFault> {};

TEST_P(SimCommandFault, TestEndsWithTheExchangeStatus)
{
    SimProcess sim;
    ASSERT_TRUE(sim.Start(ORVSIM_PATH, GetParam().faults)) << sim.Error();
    ProcessResult result = RunProcess(ORVCLI_PATH, {"curctrl=127.0.0.1", "test", sim.PortWord()});
    EXPECT_EQ(result.output, GetParam().output);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
}

std::string FaultName(const ::testing::TestParamInfo<CommandFault> &info)
{
    std::string name;
    for (const char *c = info.param.name; *c != '\0'; ++c) {
        name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Faults, SimCommandFault, ::testing::ValuesIn(kCommandFaults), FaultName);

// The map builders and monitor reads of the library, through the same faults.
struct LibraryFault {
    const char *name;
    const char *profile;
    std::vector<std::string> faults;
    std::function<uint32_t(COrvlib &)> read;
    uint32_t status;
};

uint32_t RaidSetMap(COrvlib &lib)
{
    auto map = std::make_unique<_RAID_MAP>();
    return lib.OrvHelpBuildRaidSetMap(map.get());
}

uint32_t VolumeSetMap(COrvlib &lib)
{
    auto map = std::make_unique<_VOL_MAP>();
    return lib.OrvHelpBuildVolumeSetMap(map.get());
}

uint32_t DeviceMap(COrvlib &lib)
{
    auto map = std::make_unique<_DRV_MAP>();
    return lib.OrvHelpBuildDeviceMap(map.get());
}

uint32_t Fans(COrvlib &lib)
{
    _HWMON_INFO info;
    return lib.OrvGetHWMon(HWMON_FANS, &info);
}

uint32_t EnclosureMonitor(COrvlib &lib)
{
    auto sensors = std::make_unique<sSENSORS>();
    return lib.OrvGetEnclosureHwMonitor(0, sensors.get());
}

TEST(SimLibraryFault, ReadsEndWithTheExchangeStatus)
{
    const LibraryFault cases[] = {
        {"raid set read refused", "sata", {"--fail", "0x20=0x4F"}, RaidSetMap, GUI_INTERNAL_ERROR},
        {"bit map refused", "sas", {"--fail", "0x1F=0x48"}, VolumeSetMap, GUI_UNSUPPORTED_COMMAND},
        {"third drive read corrupted", "sata", {"--corrupt", "5"}, DeviceMap, ORV_INVALID_DATA},
        {"enclosure drives in 64-byte datagrams", "sas", {"--split", "64"}, DeviceMap, ORV_SUCCESS},
        {"monitor refused", "old", {"--fail", "0x1B=0x48"}, Fans, GUI_UNSUPPORTED_COMMAND},
        {"enclosure monitor in 64-byte datagrams", "sas", {"--split", "64"}, EnclosureMonitor, ORV_SUCCESS},
    };
    for (const LibraryFault &c : cases) {
        SimProcess sim;
        std::vector<std::string> args{"--profile", c.profile};
        args.insert(args.end(), c.faults.begin(), c.faults.end());
        ASSERT_TRUE(sim.Start(ORVSIM_PATH, args)) << c.name << ": " << sim.Error();
        uint32_t started = 1;
        std::unique_ptr<CBaseController> lib = ConnectLibrary(sim, started);
        ASSERT_TRUE(lib != nullptr) << c.name;
        ASSERT_EQ(started, ORV_SUCCESS) << c.name;
        EXPECT_EQ(c.read(*lib), c.status) << c.name;
    }
}

// Nothing answers on the port: the address probe waits its 5 seconds.
TEST(SimAbsent, AddressWithoutControllerIsRefused)
{
    // A socket that holds the port and never answers.
    const int holder = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(at);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr *>(&at), sizeof(at)), 0);
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr *>(&at), &size), 0);

    ProcessResult result =
        RunProcess(ORVCLI_PATH, {"curctrl=127.0.0.1", "port=" + std::to_string(ntohs(at.sin_port)), "test"});
    close(holder);
    EXPECT_EQ(result.output, "ErrMsg: Invalid Controller#.\n");
    EXPECT_EQ(result.exitStatus, 1);
}

}  // namespace
