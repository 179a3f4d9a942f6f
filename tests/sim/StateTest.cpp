// Saving and loading the whole controller state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "lib/OrvStatus.h"
#include "sim/store/SimState.h"
#include "tests/sim/SimTestSupport.h"
#include "tests/support/ScratchDir.h"
#include "wire/records/SetupRecords.h"
#include "wire/records/SmartRecords.h"

namespace fs = std::filesystem;

namespace {
// Each test gets its own scratch folder and one manual clock that its models share; SetUp stops
// the test when the folder has no path, before any file is written there.
class StateTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.empty()); }

    // The answers to a set of reads, which two equal states must share.
    static std::vector<std::vector<uint8_t>> Reads(CSimController &model)
    {
        // A fresh engine over the model; the replies are kept as whole frames, checksums included,
        // so two models compare equal only when every byte of every reply matches.
        CSimEngine engine(model);
        std::vector<std::vector<uint8_t>> answers;
        // The reads cover system information, identity, a raid set, a volume set, two drives, two
        // hardware-monitor readings and the event queue, each with parameters as the engine takes
        // them.
        std::vector<std::vector<uint8_t>> requests = {
            Request(ORV_CMD_SYSINFO),          Request(ORV_CMD_IDENTIFY),           Request(ORV_CMD_RAIDSET_INFO, {0}),
            Request(ORV_CMD_VOLSET_INFO, {0}), Request(ORV_CMD_DRIVE_INFO, {0, 0}), Request(ORV_CMD_DRIVE_INFO, {2, 1}),
            Request(ORV_CMD_HWMON, {1, 2, 0}), Request(ORV_CMD_HWMON, {2, 3, 0}),   Request(ORV_CMD_POLL_EVENT),
            Request(ORV_CMD_GET_EVENT, {0})};
        // Requests go in list order, so the poll and the event read see whatever the earlier reads
        // left in the model.
        for (const std::vector<uint8_t> &request : requests) {
            answers.push_back(engine.Answer(request.data(), request.size()));
        }
        return answers;
    }

    // The state file lies inside the scratch folder, so the directory count in the save test sees
    // only what the save itself wrote.
    ScratchDir scratch{"orvsim-state-test"};
    const fs::path dir{scratch.Path()};
    const std::string path = scratch.File("controller.state");
    CManualClock clock;
};
}  // namespace

TEST_F(StateTest, RoundTripKeepsEverythingTheHostCanRead)
{
    // Each setting below changes state that a save must carry: the password, a setup field, a
    // drive's failure, the battery reading, the clock offset, power-on and one recorded event.
    CSimController model(clock);
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sas", model));
    model.setup.SetPassword("Abc123");
    model.setup.SetFieldNumber(SF_HTTP_PORT, 8080);
    model.drives[2].failed = true;
    model.controllerUnit.monitor.battery = 42;
    model.SetClockOffset(3600);
    model.PowerOn();
    model.RecordEvent(EVT_VOLUMESET, 8, 0, "Volume Set # 000");

    std::string error;
    ASSERT_TRUE(SimSaveState(model, path, error)) << error;
    CSimController loaded(clock);
    bool exists = false;
    // exists starts false so that the check below sees the load set it for a file that is there.
    ASSERT_TRUE(SimLoadState(path, loaded, exists, error)) << error;
    EXPECT_TRUE(exists);
    // The serialized bytes and the replies to the reads are compared separately, so a field that
    // is saved but not answered, or answered but not saved, still shows.
    EXPECT_EQ(SimStateBytes(loaded), SimStateBytes(model));
    EXPECT_EQ(Reads(loaded), Reads(model));
    EXPECT_EQ(loaded.setup.Password(), "Abc123");
    EXPECT_EQ(loaded.setup.Layout(), 2);
    EXPECT_EQ(loaded.ClockOffset(), 3600);
    // Two events, one more than the test records itself, so the other already came from the
    // profile or the power-on.
    EXPECT_EQ(loaded.events.Total(), 2u);
    // The login state is not part of the save: a loaded model always starts logged out.
    EXPECT_FALSE(loaded.LoggedIn());
}

TEST_F(StateTest, SaveReplacesTheFileWithoutLeavingTemporaryFiles)
{
    CSimController model(clock);
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    std::string error;
    ASSERT_TRUE(SimSaveState(model, path, error));
    model.RecordEvent(EVT_HWMON, 39, 0, "");
    ASSERT_TRUE(SimSaveState(model, path, error));
    // Two saves to the same path leave exactly one entry in the folder, so a save keeps no
    // temporary file beside its target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    std::ifstream in(path, std::ios::binary);
    std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file holds exactly the serialization of the latest state, including the event recorded
    // between the two saves.
    EXPECT_EQ(saved, SimStateBytes(model));

    // A save into a folder that does not exist fails and fills the error text.
    EXPECT_FALSE(SimSaveState(model, (dir / "missing" / "x.state").string(), error));
    EXPECT_FALSE(error.empty());
}

TEST_F(StateTest, DamagedOrMissingFiles)
{
    CSimController model(clock);
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    std::string bytes = SimStateBytes(model);
    std::string before = bytes;
    std::string wrongMagic = bytes;
    // Changing the first byte breaks the file's magic while the rest stays well formed.
    wrongMagic[0] = 'X';

    struct {
        const char *what;
        // The inner-length case overwrites the four bytes at offset 12 with a length far beyond
        // what the file holds, keeping every other byte.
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
        // The temporary stream truncates the file, writes the content and closes at the end of the
        // statement, so the file is complete before the load reads it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << d.content;
        CSimController target(clock);
        // The target comes from a different profile than the saved bytes, so a load that wrote
        // even part of what it read would change the target's bytes.
        ASSERT_NO_FATAL_FAILURE(LoadProfile("old", target));
        std::string untouched = SimStateBytes(target);
        bool exists = false;
        std::string error;
        EXPECT_FALSE(SimLoadState(path, target, exists, error));
        EXPECT_FALSE(error.empty());
        // A failed load must leave the target byte for byte as it was.
        EXPECT_EQ(SimStateBytes(target), untouched);
    }

    // exists starts true so that the test sees the load clear it: a missing file is a success with
    // exists false and the model untouched.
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
        // Each case changes one field of a model loaded from a profile and then serializes it, so
        // the file's framing is valid and only the value is refused.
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
        {"self-test kind", [](CSimController &m) { m.drives[0].selfTest = 7; }},
        {"read/write test state", [](CSimController &m) { m.drives[0].rwState = 9; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CSimController damaged(clock);
        ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", damaged));
        c.damage(damaged);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << SimStateBytes(damaged);

        CSimController target(clock);
        ASSERT_NO_FATAL_FAILURE(LoadProfile("old", target));
        const std::string untouched = SimStateBytes(target);
        bool exists = false;
        std::string error;
        // The load fails on the value itself, with the range message, and still leaves the target
        // untouched.
        EXPECT_FALSE(SimLoadState(path, target, exists, error));
        EXPECT_NE(error.find("state file holds a value out of range"), std::string::npos) << error;
        EXPECT_EQ(SimStateBytes(target), untouched);
    }
}

namespace {
// The SMART parameters are the raw bytes of a _SMART_REQ, laid out as the struct is, with the
// signature letters between the sub-function and the channel.
std::vector<uint8_t> SmartParams(uint8_t subFunction, uint8_t channel, uint8_t argument = 0)
{
    const _SMART_REQ request{subFunction, {'S', 'm', 'r', 'T'}, channel, argument};
    const auto *bytes = reinterpret_cast<const uint8_t *>(&request);
    return std::vector<uint8_t>(bytes, bytes + sizeof request);
}
}  // namespace

// Drive tests go on by the calendar while the state lies saved, as volume work
// does: a model restored some seconds later has that much less of each to run.
TEST_F(StateTest, DriveTestsGoOnWhileTheStateLiesSaved)
{
    CSimController model(clock);
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    CSimEngine engine(model);
    const std::vector<uint8_t> accepted = {0, 0};
    // Drive 6: an extended self-test of 10 s; drive 8: a surface test of 100 %, 20 s.
    ASSERT_EQ(Ask(engine, ORV_CMD_SMART, SmartParams(SMART_START_OFFLINE, 5, SMART_EXTENDED_SELF_TEST)).body, accepted);
    // Channels 5 and 7 are drives 6 and 8 of the comment above, so channel numbers count from
    // zero.
    ASSERT_EQ(Ask(engine, ORV_CMD_SMART, SmartParams(SMART_START_RW_TEST, 7, 100)).body, accepted);
    // One second passes before the save, so the saved state already shows 1 s of each test done.
    clock.Advance(1000000);
    const std::string saved = SimStateBytes(model);

    const struct {
        int later;
        uint8_t selfTestStatus;  // 0xF0 and the tenths still to go, 0 when done
        uint8_t rwState;
    } cases[] = {
        {0, 0xF9, SMART_RW_RUNNING},
        {5, 0xF4, SMART_RW_RUNNING},
        {12, 0, SMART_RW_RUNNING},
        {30, 0, SMART_RW_DONE},
    };
    // Worked numbers: at 0 s later, 1 s of the 10 s self-test is done, 9 to go, 0xF9; at 5, 6 s
    // are done, 0xF4; at 12, 13 s exceed 10, so 0; the 20 s surface test still runs at 13 s and is
    // done by 31 s.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.later);
        CManualClock restartClock;
        // The restarted clock stands `later` seconds after the save's wall time, with its
        // microseconds back at zero.
        restartClock.wall = clock.WallTime() + c.later;
        CSimController restored(restartClock);
        std::string error;
        ASSERT_TRUE(SimStateFromBytes(saved, restored, error)) << error;
        CSimEngine restoredEngine(restored);
        const sReply data = Ask(restoredEngine, ORV_CMD_SMART, SmartParams(SMART_READ_DATA, 5));
        // The index is checked before the byte is read, so a short reply fails the test instead of
        // reading past the body.
        ASSERT_GT(data.body.size(), size_t(SMART_SELF_TEST_STATUS));
        EXPECT_EQ(data.body[SMART_SELF_TEST_STATUS], c.selfTestStatus);
        const sReply rw = Ask(restoredEngine, ORV_CMD_SMART, SmartParams(SMART_RW_TEST_STATE, 7));
        ASSERT_GT(rw.body.size(), 1u);
        EXPECT_EQ(rw.body[1], c.rwState);
    }

    // Saved at the earliest calendar time there is (a damaged or hand-made
    // file): counted as long ago, without the subtraction overflowing.
    clock.wall = std::numeric_limits<time_t>::min();
    // With both the clock's wall time and the model's workWall at their lowest values, the restore
    // measures the time since the save from the most negative start there is.
    model.workWall = std::numeric_limits<int64_t>::min();
    const std::string ancient = SimStateBytes(model);
    CManualClock restartClock;
    CSimController restored(restartClock);
    std::string error;
    ASSERT_TRUE(SimStateFromBytes(ancient, restored, error)) << error;
    CSimEngine restoredEngine(restored);
    // at() throws on a short body instead of reading past it; both tests count as finished.
    EXPECT_EQ(Ask(restoredEngine, ORV_CMD_SMART, SmartParams(SMART_READ_DATA, 5)).body.at(SMART_SELF_TEST_STATUS), 0);
    EXPECT_EQ(Ask(restoredEngine, ORV_CMD_SMART, SmartParams(SMART_RW_TEST_STATE, 7)).body.at(1), SMART_RW_DONE);
}

namespace {
// The whole file as bytes; a missing or unreadable file gives an empty string.
std::string FileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The version is the 32-bit field at offset 8 in host byte order; anything shorter than 12 bytes
// reads as version 0.
uint32_t VersionOf(const std::string &bytes)
{
    uint32_t version = 0;
    if (bytes.size() >= 12) {
        memcpy(&version, bytes.data() + 8, sizeof version);
    }
    return version;
}
}  // namespace

// A file an older orvsim wrote still loads, so that a user upgrading keeps the
// simulated configuration; what its version did not keep takes its default.
// Each file was written by orvsim of that version from the sata profile with a
// raid set "Kept" made over the network: the first with the password Pw1, the
// second with a firmware image loaded and waiting for a reset.
TEST_F(StateTest, OlderVersionsLoadWithDefaultsForWhatTheyLack)
{
    const struct {
        const char *file;
        uint32_t version;
        const char *password;
        const char *pendingFirmware;
    } files[] = {
        {"v1-sata.state", 1, "Pw1", ""},
        {"v2-sata.state", 2, "", "V2.00 FIXTURE"},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.file);
        // The fixture files are read from the source tree that ORV_SOURCE_DIR names, not from a
        // file the test writes.
        const std::string bytes = FileBytes(std::string(ORV_SOURCE_DIR "/tests/sim/state/") + f.file);
        ASSERT_EQ(VersionOf(bytes), f.version);
        CSimController model(clock);
        std::string error;
        ASSERT_TRUE(SimStateFromBytes(bytes, model, error)) << error;
        EXPECT_EQ(model.identity.model, "ORV-7151");
        EXPECT_TRUE(std::any_of(model.raidSets.begin(), model.raidSets.end(),
                                [](const CSimRaidSet &set) { return set.exists && set.name.rfind("Kept", 0) == 0; }));
        EXPECT_EQ(model.setup.Password(), f.password);
        EXPECT_EQ(model.pendingFirmware, f.pendingFirmware);
        EXPECT_TRUE(model.logo.empty());
        // Only files from version 2 on carry workWall; a version 1 file leaves it 0.
        EXPECT_EQ(model.workWall != 0, f.version >= 2);
        for (const CSimDrive &drive : model.drives) {
            // Neither fixture version holds drive tests, so every drive loads with both test
            // fields at 0.
            EXPECT_EQ(drive.selfTest, 0);
            EXPECT_EQ(drive.rwState, 0);
        }

        // Saved again, it is in the current form and loads to the same state.
        const std::string again = SimStateBytes(model);
        // Serialized again, the state carries a higher version than the fixture file it came from.
        EXPECT_GT(VersionOf(again), f.version);
        CSimController reloaded(clock);
        ASSERT_TRUE(SimStateFromBytes(again, reloaded, error)) << error;
        // Loading the resaved bytes and saving them once more gives the same bytes.
        EXPECT_EQ(SimStateBytes(reloaded), again);
        EXPECT_EQ(Reads(reloaded), Reads(model));
    }
}

// A file of a version this orvsim does not know yet is refused with a message
// saying so, and neither the file nor the model is touched.
TEST_F(StateTest, NewerVersionIsRefused)
{
    CSimController model(clock);
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    std::string bytes = SimStateBytes(model);
    const uint32_t newer = VersionOf(bytes) + 1;
    // Only the version field changes, to one past the highest this build writes.
    memcpy(bytes.data() + 8, &newer, sizeof newer);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    CSimController target(clock);
    ASSERT_NO_FATAL_FAILURE(LoadProfile("old", target));
    const std::string untouched = SimStateBytes(target);
    bool exists = false;
    std::string error;
    EXPECT_FALSE(SimLoadState(path, target, exists, error));
    EXPECT_NE(error.find("state file version " + std::to_string(newer) + " is newer than this orvsim reads"),
              std::string::npos)
        << error;
    EXPECT_EQ(SimStateBytes(target), untouched);
    // A refused load does not rewrite the file: its bytes stay exactly as they were written.
    EXPECT_EQ(FileBytes(path), bytes);
}
