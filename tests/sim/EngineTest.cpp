// The protocol engine: frame checks, unknown commands, the password gate, the
// fault options it applies itself, and the change hook.
#include <gtest/gtest.h>

#include "lib/OrvStatus.h"
#include "sim/SimOptions.h"
#include "sim/engine/SimArray.h"
#include "tests/sim/SimTestSupport.h"
#include "wire/SystemInfo.h"
#include "wire/records/InfoRecords.h"
#include "wire/records/SetupRecords.h"

namespace {
// A memory channel write of one byte at a setup page offset.
std::vector<uint8_t> SetupWrite(int offset, uint8_t value)
{
    std::vector<uint8_t> params(MC_SETUP_PARAM_LEN, 0);
    params[0] = ORV_ACCESS_CODE_LEN;
    memcpy(&params[1], ORV_MEMORY_CHANNEL_CODE, ORV_ACCESS_CODE_LEN);
    params[9] = MC_WRITE_SETUP_DATA;
    params[10] = 1;
    params[11] = uint8_t(offset);
    params[12] = uint8_t(offset >> 8);
    params[13] = 1;
    params[14] = value;
    return params;
}

std::vector<uint8_t> PasswordParams(const std::string &password)
{
    std::vector<uint8_t> params(16, 0);
    params[0] = uint8_t(password.size());
    memcpy(&params[1], password.data(), password.size());
    return params;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { LoadProfile("sata", model); }
    uint8_t Beeper() { return model.setup.Bytes()[SF_BEEPER]; }

    CManualClock clock;
    CSimController model{clock};
};
}  // namespace

TEST_F(EngineTest, FrameChecks)
{
    CSimEngine engine(model);
    std::vector<uint8_t> request = Request(ORV_CMD_SYSINFO);
    request.back() ^= 0x01;
    sReply reply = Parse(ORV_CMD_SYSINFO, engine.Answer(request.data(), request.size()));
    EXPECT_TRUE(reply.isStatus);
    EXPECT_EQ(reply.status, GUI_CHECKSUM_ERROR);

    EXPECT_EQ(Ask(engine, 0x7F).status, GUI_UNSUPPORTED_COMMAND);
    EXPECT_EQ(Ask(engine, 0x00).status, GUI_UNSUPPORTED_COMMAND);

    // A frame without a command code is no request either.
    std::vector<uint8_t> empty(ORV_FRAME_OVERHEAD);
    OrvBuildFrame(empty.data(), nullptr, 0);
    EXPECT_EQ(Parse(0, engine.Answer(empty.data(), empty.size())).status, GUI_UNSUPPORTED_COMMAND);

    // Bytes that are no frame, or only part of one, get no answer at all.
    std::vector<uint8_t> wrongHeader = Request(ORV_CMD_SYSINFO);
    wrongHeader[2] = 0x62;
    EXPECT_TRUE(engine.Answer(wrongHeader.data(), wrongHeader.size()).empty());
    std::vector<uint8_t> cut = Request(ORV_CMD_RAIDSET_INFO, {0});
    EXPECT_TRUE(engine.Answer(cut.data(), cut.size() - 1).empty());
}

TEST_F(EngineTest, OneByteDataRepliesArePaddedSoTheyCannotReadAsAStatus)
{
    CSimEngine engine(model);
    engine.Commands().Add({0x70, [](CSimController &, const sSimRequest &, CSimResponse &response) {
                               uint8_t byte = GUI_INVALID_PARAMETER;
                               response.Data(&byte, 1);
                           }});
    sReply reply = Ask(engine, 0x70);
    EXPECT_FALSE(reply.isStatus);
    EXPECT_EQ(reply.body, (std::vector<uint8_t>{GUI_INVALID_PARAMETER, 0}));
}

TEST_F(EngineTest, PasswordGatesChangesButNotReads)
{
    model.setup.SetPassword("Secret7");
    CSimEngine engine(model);
    uint8_t before = Beeper();

    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, SetupWrite(SF_BEEPER, 0)).status, GUI_PASSWORD_REQUIRED);
    EXPECT_EQ(Beeper(), before);
    // Reads stay open, and an unknown command is still unknown.
    EXPECT_FALSE(Ask(engine, ORV_CMD_SYSINFO).isStatus);
    EXPECT_FALSE(Ask(engine, ORV_CMD_RAIDSET_INFO, {0}).isStatus);
    EXPECT_FALSE(Ask(engine, ORV_CMD_POLL_EVENT).isStatus);
    EXPECT_EQ(Ask(engine, 0x7F).status, GUI_UNSUPPORTED_COMMAND);

    EXPECT_EQ(Ask(engine, ORV_CMD_CHECK_PASSWORD, PasswordParams("secret7")).status, GUI_INVALID_PASSWORD);
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, SetupWrite(SF_BEEPER, 0)).status, GUI_PASSWORD_REQUIRED);
    EXPECT_EQ(Ask(engine, ORV_CMD_CHECK_PASSWORD, PasswordParams("Secret7")).status, GUI_OK);
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, SetupWrite(SF_BEEPER, 0)).status, GUI_OK);
    EXPECT_EQ(Beeper(), 0);

    EXPECT_EQ(Ask(engine, ORV_CMD_LOGOUT).status, GUI_OK);
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, SetupWrite(SF_BEEPER, 1)).status, GUI_PASSWORD_REQUIRED);
    EXPECT_EQ(Beeper(), 0);

    // A password length beyond 15 characters is no password.
    std::vector<uint8_t> tooLong = PasswordParams("Secret7");
    tooLong[0] = 16;
    EXPECT_EQ(Ask(engine, ORV_CMD_CHECK_PASSWORD, tooLong).status, GUI_INVALID_PARAMETER);
}

TEST_F(EngineTest, WithoutPasswordChangesNeedNoLogin)
{
    CSimEngine engine(model);
    EXPECT_FALSE(model.PasswordSet());
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, SetupWrite(SF_BEEPER, 0)).status, GUI_OK);
    EXPECT_EQ(Ask(engine, ORV_CMD_CHECK_PASSWORD, PasswordParams("anything")).status, GUI_OK);
}

TEST_F(EngineTest, ChangeHookRunsAfterChangesAndItsFailureIsReported)
{
    CSimEngine engine(model);
    int saves = 0;
    bool saveWorks = true;
    engine.SetChangeHook([&] {
        saves++;
        return saveWorks;
    });
    // Reads and refused writes change nothing and save nothing.
    std::vector<uint8_t> cutWrite = SetupWrite(SF_BEEPER, 0);
    cutWrite.resize(12);
    Ask(engine, ORV_CMD_SYSINFO);
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, cutWrite).status, GUI_INVALID_PARAMETER);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, SetupWrite(SF_BEEPER, 0)).status, GUI_OK);
    EXPECT_EQ(saves, 1);
    saveWorks = false;
    const uint64_t events = model.events.Total();
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, SetupWrite(SF_BEEPER, 1)).status, GUI_INTERNAL_ERROR);
    EXPECT_EQ(saves, 2);
    // The change that could not be saved was not made.
    EXPECT_EQ(Beeper(), 0);
    EXPECT_EQ(model.events.Total(), events);
}

TEST_F(EngineTest, FaultsAppliedByTheEngine)
{
    sSimFaultOptions faults;
    faults.dropEvery = 3;
    faults.corruptEvery = 2;
    faults.duplicateEvery = 4;
    faults.delayMs = 250;
    faults.splitBytes = 100;
    faults.forcedStatus[ORV_CMD_RAIDSET_INFO] = GUI_INTERNAL_ERROR;
    faults.silentAfter = 7;
    CSimEngine engine(model, faults);
    std::vector<uint8_t> sysinfo = Request(ORV_CMD_SYSINFO);

    sSimReply first = engine.Process(sysinfo);  // 1: plain
    EXPECT_TRUE(Parse(ORV_CMD_SYSINFO, first.frame).valid);
    EXPECT_EQ(first.copies, 1);
    EXPECT_EQ(first.delayMs, 250u);
    EXPECT_EQ(first.pieceBytes, 100u);
    sSimReply second = engine.Process(sysinfo);  // 2: corrupted
    ASSERT_EQ(second.frame.size(), first.frame.size());
    EXPECT_FALSE(Parse(ORV_CMD_SYSINFO, second.frame).valid);
    EXPECT_EQ(second.frame.back(), uint8_t(first.frame.back() + 1));
    // 3: dropped, yet carried out.
    EXPECT_TRUE(engine.Process(Request(ORV_CMD_MEMORY_CHANNEL, SetupWrite(SF_BEEPER, 0))).frame.empty());
    EXPECT_EQ(Beeper(), 0);
    sSimReply fourth = engine.Process(sysinfo);  // 4: corrupted and sent twice
    EXPECT_EQ(fourth.copies, 2);
    EXPECT_FALSE(Parse(ORV_CMD_SYSINFO, fourth.frame).valid);
    // 5: the chosen command gets the chosen status.
    sReply forced = Parse(ORV_CMD_RAIDSET_INFO, engine.Process(Request(ORV_CMD_RAIDSET_INFO, {0})).frame);
    EXPECT_TRUE(forced.isStatus);
    EXPECT_EQ(forced.status, GUI_INTERNAL_ERROR);
    EXPECT_TRUE(engine.Process(sysinfo).frame.empty());                                          // 6
    EXPECT_EQ(engine.Process(sysinfo).frame.size(), sizeof(sSYSTEM_INFO) + ORV_FRAME_OVERHEAD);  // 7
    // 8 on: silent, and nothing is carried out.
    EXPECT_TRUE(engine.Process(Request(ORV_CMD_MEMORY_CHANNEL, SetupWrite(SF_BEEPER, 1))).frame.empty());
    EXPECT_EQ(Beeper(), 0);
    EXPECT_TRUE(engine.Process(sysinfo).frame.empty());
    EXPECT_EQ(engine.Requests(), 9u);
}

TEST_F(EngineTest, ForcedStatusSkipsTheCommand)
{
    sSimFaultOptions faults;
    faults.forcedStatus[ORV_CMD_MEMORY_CHANNEL] = GUI_OK;
    CSimEngine engine(model, faults);
    sReply reply =
        Parse(ORV_CMD_MEMORY_CHANNEL, engine.Process(Request(ORV_CMD_MEMORY_CHANNEL, SetupWrite(SF_BEEPER, 0))).frame);
    EXPECT_EQ(reply.status, GUI_OK);
    EXPECT_EQ(Beeper(), 1);
    // A damaged request still gets the checksum error.
    std::vector<uint8_t> damaged = Request(ORV_CMD_MEMORY_CHANNEL, SetupWrite(SF_BEEPER, 0));
    damaged.back() ^= 0xFF;
    EXPECT_EQ(Parse(ORV_CMD_MEMORY_CHANNEL, engine.Process(damaged).frame).status, GUI_CHECKSUM_ERROR);
}

namespace {
sSimFaultOptions ParsedFaults(std::vector<std::string> words)
{
    std::vector<char *> argv;
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    sSimOptions options;
    std::string error;
    EXPECT_TRUE(SimParseOptions(static_cast<int>(argv.size()), argv.data(), options, error)) << error;
    return options.faults;
}
}  // namespace

// --fail-drive: a drive fails once the given number of requests has been
// answered; a member leaves its raid set missing and the volume sets degrade,
// a hot spare stops being one, and each is recorded in the event log.
TEST_F(EngineTest, FailDriveWhileServing)
{
    CSimEngine engine(model, ParsedFaults({"--fail-drive", "2@2", "--fail-drive=5"}));
    const std::vector<uint8_t> sysinfo = Request(ORV_CMD_SYSINFO);
    const CSimDriveAddr member{0, 1};
    const CSimDriveAddr spare{0, 4};
    engine.Process(sysinfo);
    EXPECT_TRUE(model.FindDrive(spare)->failed);
    EXPECT_FALSE(model.FindDrive(spare)->hotSpare);
    engine.Process(sysinfo);
    EXPECT_FALSE(model.FindDrive(member)->failed);
    EXPECT_EQ(model.RaidSetOf(member), 0);
    engine.Process(sysinfo);
    EXPECT_TRUE(model.FindDrive(member)->failed);
    EXPECT_EQ(model.RaidSetOf(member), -1);
    EXPECT_TRUE(model.raidSets[0].members[1].missing);
    EXPECT_TRUE(model.raidSets[0].degraded);
    EXPECT_EQ(model.volumes[0].state, 0u) << "a Raid5 volume set survives one missing member";
    // Newest first: volume degraded, raid set degraded, the member failed, the spare failed.
    const std::vector<std::pair<uint8_t, uint8_t>> expected = {{2, 11}, {1, 4}, {3, 7}, {3, 7}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(model.events.Newest(i).evCategory, expected[i].first) << i;
        EXPECT_EQ(model.events.Newest(i).evCode, expected[i].second) << i;
    }
}

TEST(SimFailDrive, AVolumeSetFailsWhenItsLevelCannotCoverTheMissingMembers)
{
    CManualClock clock;
    CSimController model{clock};
    ASSERT_NO_FATAL_FAILURE(LoadProfile("old", model));  // a two-drive Raid1+0 volume set on drives 1 and 2
    SimFailDrive(model, {0, 0});
    EXPECT_EQ(model.volumes[0].state, 0u);
    SimFailDrive(model, {0, 1});
    EXPECT_EQ(model.volumes[0].state, GUI_VOL_FAILED);
    EXPECT_EQ(model.events.Newest(0).evCode, 12);  // Volume Failed
    // An empty slot or a drive already failed changes nothing.
    const size_t events = model.events.Size();
    SimFailDrive(model, {0, 4});
    SimFailDrive(model, {0, 1});
    EXPECT_EQ(model.events.Size(), events);
}

// Every reply carries the controller's answer time for its kind of request:
// S.M.A.R.T. reads the slowest, changes (as the command table tells them, a
// memory channel write but not a read) slower than reads; --answer-us gives
// one time for all, and a fault's delay comes on top.
TEST_F(EngineTest, RepliesCarryTheAnswerTimeOfTheirKind)
{
    sSimAnswerTimes times;
    times.infoUs = 11;
    times.smartUs = 22;
    times.changeUs = 33;
    struct Case {
        const char *what;
        std::vector<uint8_t> request;
        uint32_t answerUs;
    };
    const std::vector<uint8_t> setupRead = [] {
        std::vector<uint8_t> params = SetupWrite(SF_BEEPER, 0);
        params[9] = MC_READ_SETUP_PAGE;
        return params;
    }();
    const Case cases[] = {
        {"system information", Request(ORV_CMD_SYSINFO), 11},
        {"drive information", Request(ORV_CMD_DRIVE_INFO, {0}), 11},
        {"unknown command", Request(0x7F), 11},
        {"S.M.A.R.T. data", Request(ORV_CMD_SMART, {0}), 22},
        {"setup page read", Request(ORV_CMD_MEMORY_CHANNEL, setupRead), 11},
        {"setup page write", Request(ORV_CMD_MEMORY_CHANNEL, SetupWrite(SF_BEEPER, 0)), 33},
        {"beeper setting", Request(ORV_CMD_SET_BEEPER, {1}), 33},
    };
    CSimEngine engine(model);
    EXPECT_EQ(engine.AnswerTimes(), sSimAnswerTimes{});
    engine.SetAnswerTimes(times);
    for (const Case &c : cases) {
        const sSimReply reply = engine.Process(c.request);
        ASSERT_FALSE(reply.frame.empty()) << c.what;
        EXPECT_EQ(reply.answerUs, c.answerUs) << c.what;
        EXPECT_EQ(reply.HoldMicros(), c.answerUs) << c.what;
    }

    std::vector<const char *> argv = {"--answer-us", "250", "--delay", "3"};
    sSimOptions options;
    std::string error;
    ASSERT_TRUE(SimParseOptions(static_cast<int>(argv.size()), const_cast<char **>(argv.data()), options, error));
    ASSERT_EQ(options.answerUs, 250u);
    CSimEngine overridden(model, options.faults);
    overridden.SetAnswerTimes(sSimAnswerTimes::All(*options.answerUs));
    for (const Case &c : cases) {
        EXPECT_EQ(overridden.Process(c.request).HoldMicros(), 3250u) << c.what;
    }
    for (const char *bad : {"-1", "600000001", "fast", ""}) {
        std::vector<const char *> words = {"--answer-us", bad};
        sSimOptions refused;
        EXPECT_FALSE(SimParseOptions(2, const_cast<char **>(words.data()), refused, error)) << bad;
    }
}
