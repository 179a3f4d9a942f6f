// The faults that need no waiting, over the network: orvcli as a process
// against an orvsim that cuts every reply into 64-byte datagrams or refuses
// the change. Afterwards the state orvsim saved holds the whole change or none
// of it, and success was printed only for a change it holds. (Lost, late,
// broken and doubled replies, and a controller that falls silent, are run on
// the virtual clock of FaultMatrixTest.cpp. A doubled datagram is left out
// here: whether its copy lands before or after the next request is cleared
// is a race, so such a case would pass or fail by timing.)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim/store/SimState.h"
#include "tests/e2e/CliOnSim.h"
#include "tests/e2e/SimHolding.h"
#include "tests/support/ScratchDir.h"
#include "wire/OrvFrame.h"
#include "wire/OrvStatusCodes.h"

namespace {

struct UdpCase {
    std::vector<std::string> words;
    uint8_t changeCode;  // the command that makes the change
};

struct UdpFault {
    const char *name;
    std::vector<std::string> options;
    bool refusesTheChange;  // else the command must end as it does without the fault
};

struct UdpRun {
    ProcessResult result;
    std::string before;
    std::string after;
};

class UdpFaultMatrix : public ::testing::TestWithParam<UdpCase> {
protected:
    void SetUp() override { ASSERT_FALSE(directory.Path().empty()); }
    std::string StatePath() const { return directory.File("state"); }

    std::string SavedHolding()
    {
        CSimController model;
        bool exists = false;
        std::string error;
        EXPECT_TRUE(SimLoadState(StatePath(), model, exists, error)) << error;
        EXPECT_TRUE(exists);
        return Holding(model);
    }

    // The command on a fresh controller with the fault options given. Every
    // start of orvsim records that the controller was powered on, so what it
    // held before the command is taken from a start without the command.
    UdpRun Run(const std::vector<std::string> &options)
    {
        UdpRun run;
        CliOnSim ctrl;
        std::vector<std::string> args = {"--state", StatePath()};
        args.insert(args.end(), options.begin(), options.end());
        for (bool command : {false, true}) {
            std::remove(StatePath().c_str());
            EXPECT_TRUE(ctrl.Start(args)) << ctrl.sim.Error();
            ctrl.sim.Stop();
            EXPECT_TRUE(ctrl.Start(args)) << ctrl.sim.Error();
            if (command) {
                run.result = ctrl.Cli(GetParam().words);
            }
            ctrl.sim.Stop();
            (command ? run.after : run.before) = SavedHolding();
        }
        return run;
    }

    ScratchDir directory{"orv-fault-matrix"};
};

TEST_P(UdpFaultMatrix, FaultsEndWithTheirStatusAndWholeOrNoChange)
{
    const UdpCase &c = GetParam();
    const UdpRun clean = Run({});
    ASSERT_EQ(clean.result.exitStatus, 0) << clean.result.output;
    ASSERT_TRUE(clean.after != clean.before) << "the clean run changed nothing";

    char refusal[16];
    snprintf(refusal, sizeof refusal, "0x%02X=0x4F", c.changeCode);
    const UdpFault faults[] = {
        {"replies in 64-byte datagrams", {"--split", "64"}, false},
        {"the change refused", {"--fail", refusal}, true},
    };
    for (const UdpFault &fault : faults) {
        const UdpRun run = Run(fault.options);
        if (fault.refusesTheChange) {
            EXPECT_EQ(run.result.exitStatus, GUI_INTERNAL_ERROR) << fault.name;
            const std::string line = "GuiErrMsg<0x4F>: Internal Error.\n";
            EXPECT_TRUE(run.result.output.size() >= line.size() &&
                        run.result.output.compare(run.result.output.size() - line.size(), line.size(), line) == 0)
                << fault.name << ": " << run.result.output;
            EXPECT_TRUE(run.after == run.before) << fault.name;
        } else {
            EXPECT_EQ(run.result.exitStatus, clean.result.exitStatus) << fault.name;
            EXPECT_EQ(run.result.output, clean.result.output) << fault.name;
            EXPECT_TRUE(run.after == clean.after) << fault.name;
        }
    }
}

const UdpCase kUdpCases[] = {
    {{"rsf", "create", "drv=6~7", "name=Data"}, ORV_CMD_CREATE_RAIDSET},
    {{"vsf", "modify", "vol=1", "name=Renamed"}, ORV_CMD_MODIFY_VOLSET},
    {{"disk", "create", "drv=6"}, ORV_CMD_CREATE_PASSTHROUGH},
    {{"sys", "changepwd", "p=Secret1"}, ORV_CMD_SET_PASSWORD},
    {{"net", "httpport", "p=81"}, ORV_CMD_MEMORY_CHANNEL},
    {{"snmp", "community", "p=orvmon"}, ORV_CMD_MEMORY_CHANNEL},
};

std::string UdpCaseName(const ::testing::TestParamInfo<UdpCase> &info)
{
    std::string name;
    for (const std::string &word : info.param.words) {
        name += (name.empty() ? "" : "_") + word;
    }
    for (char &ch : name) {
        if (isalnum(static_cast<unsigned char>(ch)) == 0) {
            ch = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Commands, UdpFaultMatrix, ::testing::ValuesIn(kUdpCases), UdpCaseName);

}  // namespace
