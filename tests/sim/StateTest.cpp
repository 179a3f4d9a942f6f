// Saving and loading the whole controller state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/OrvStatus.h"
#include "sim/SimState.h"
#include "tests/sim/SimTestSupport.h"
#include "wire/records/SetupRecords.h"

namespace fs = std::filesystem;

namespace {
class StateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orvsim-state-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = (dir / "controller.state").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // The answers to a set of reads, which two equal states must share.
    static std::vector<std::vector<uint8_t>> Reads(CSimController &model)
    {
        CSimEngine engine(model);
        std::vector<std::vector<uint8_t>> answers;
        std::vector<std::vector<uint8_t>> requests = {
            Request(ORV_CMD_SYSINFO),          Request(ORV_CMD_IDENTIFY),           Request(ORV_CMD_RAIDSET_INFO, {0}),
            Request(ORV_CMD_VOLSET_INFO, {0}), Request(ORV_CMD_DRIVE_INFO, {0, 0}), Request(ORV_CMD_DRIVE_INFO, {2, 1}),
            Request(ORV_CMD_HWMON, {1, 2, 0}), Request(ORV_CMD_HWMON, {2, 3, 0}),   Request(ORV_CMD_POLL_EVENT),
            Request(ORV_CMD_GET_EVENT, {0})};
        for (const std::vector<uint8_t> &request : requests) {
            answers.push_back(engine.Answer(request.data(), request.size()));
        }
        return answers;
    }

    fs::path dir;
    std::string path;
    CManualClock clock;
};
}  // namespace

TEST_F(StateTest, RoundTripKeepsEverythingTheHostCanRead)
{
    CSimController model(clock);
    LoadProfile("sas", model);
    model.setup.SetPassword("Abc123");
    model.setup.SetFieldNumber(SF_HTTP_PORT, 8080);
    model.drives[2].failed = true;
    model.controllerUnit.monitor.battery = 42;
    model.SetClockOffset(3600);
    model.PowerOn();
    model.RecordEvent(EVT_VOLUMESET, 8, 0, "Volume---VOL#000");

    std::string error;
    ASSERT_TRUE(SimSaveState(model, path, error)) << error;
    CSimController loaded(clock);
    bool exists = false;
    ASSERT_TRUE(SimLoadState(path, loaded, exists, error)) << error;
    EXPECT_TRUE(exists);
    EXPECT_EQ(SimStateBytes(loaded), SimStateBytes(model));
    EXPECT_EQ(Reads(loaded), Reads(model));
    EXPECT_EQ(loaded.setup.Password(), "Abc123");
    EXPECT_EQ(loaded.setup.Layout(), 2);
    EXPECT_EQ(loaded.ClockOffset(), 3600);
    EXPECT_EQ(loaded.events.Total(), 2u);
    EXPECT_FALSE(loaded.LoggedIn());
}

TEST_F(StateTest, SaveReplacesTheFileWithoutLeavingTemporaryFiles)
{
    CSimController model(clock);
    LoadProfile("sata", model);
    std::string error;
    ASSERT_TRUE(SimSaveState(model, path, error));
    model.RecordEvent(EVT_HWMON, 39, 0, "");
    ASSERT_TRUE(SimSaveState(model, path, error));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    std::ifstream in(path, std::ios::binary);
    std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, SimStateBytes(model));

    EXPECT_FALSE(SimSaveState(model, (dir / "missing" / "x.state").string(), error));
    EXPECT_FALSE(error.empty());
}

TEST_F(StateTest, DamagedOrMissingFiles)
{
    CSimController model(clock);
    LoadProfile("sata", model);
    std::string bytes = SimStateBytes(model);
    std::string before = bytes;
    std::string wrongMagic = bytes;
    wrongMagic[0] = 'X';

    struct {
        const char *what;
        std::string content;
    } damaged[] = {
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        {"no trailer", bytes.substr(0, bytes.size() - 1)},
        {"wrong magic", wrongMagic},
        {"empty", ""},
        {"inner length", bytes.substr(0, 12) + std::string("\xFF\xFF\xFF\x7F", 4) + bytes.substr(16)},
    };
    for (const auto &d : damaged) {
        SCOPED_TRACE(d.what);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << d.content;
        CSimController target(clock);
        LoadProfile("old", target);
        std::string untouched = SimStateBytes(target);
        bool exists = false;
        std::string error;
        EXPECT_FALSE(SimLoadState(path, target, exists, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(SimStateBytes(target), untouched);
    }

    bool exists = true;
    std::string error;
    EXPECT_TRUE(SimLoadState((dir / "none.state").string(), model, exists, error));
    EXPECT_FALSE(exists);
    EXPECT_EQ(SimStateBytes(model), before);
}

TEST_F(StateTest, ValuesOutOfRangeAreRefusedAtLoad)
{
    // Whole, well-formed files whose values no controller could hold.
    struct Case {
        const char *what;
        void (*damage)(CSimController &);
    } cases[] = {
        {"stripe size", [](CSimController &m) { m.volumes[0].stripeSectors = 384; }},
        {"level", [](CSimController &m) { m.volumes[0].level = 9; }},
        {"SCSI address", [](CSimController &m) { m.volumes[0].lun = 8; }},
        {"volume's raid set", [](CSimController &m) { m.volumes[0].raidSet = 200; }},
        {"raid set's volume", [](CSimController &m) { m.raidSets[0].volumes.push_back(99); }},
        {"member", [](CSimController &m) { m.raidSets[0].members[0].addr.slot = 40; }},
        {"drive", [](CSimController &m) { m.drives[0].addr.slot = 16; }},
        {"event log size", [](CSimController &m) { m.identity.eventCount = 4112; }},
        {"channels", [](CSimController &m) { m.identity.channels = 255; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CSimController damaged(clock);
        LoadProfile("sata", damaged);
        c.damage(damaged);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << SimStateBytes(damaged);

        CSimController target(clock);
        LoadProfile("old", target);
        const std::string untouched = SimStateBytes(target);
        bool exists = false;
        std::string error;
        EXPECT_FALSE(SimLoadState(path, target, exists, error));
        EXPECT_NE(error.find("state file holds a value out of range"), std::string::npos) << error;
        EXPECT_EQ(SimStateBytes(target), untouched);
    }
}
