// Clearing the event log (0x24) and setting the controller's clock (0x1D):
// what they change, what they refuse, and the login they need.
#include <gtest/gtest.h>

#include "lib/OrvStatus.h"
#include "tests/sim/SimTestSupport.h"
#include "wire/records/EventRecords.h"

namespace {

// Builds the parameters of a set-time request: the length byte 8, the eight code bytes, then year,
// month, day, hour, minute and second, 15 bytes in all. The year is read as an offset, so 31 reads
// back as 2031.
std::vector<uint8_t> TimeRequest(uint8_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second)
{
    return {8, 'K', 'i', 'T', 'm', 'U', 'x', 'O', 'l', year, month, day, hour, minute, second};
}

}  // namespace

TEST(EventClearClockTest, ClearEmptiesTheLogAndRestartsTheCounter)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    CSimEngine engine(model);
    // Twenty events leave both the log and the poll counter above zero, so the clear has something
    // to undo.
    for (int i = 0; i < 20; i++) {
        model.RecordEvent(EVT_HWMON, 39, 0, "");
    }
    sReply reply = Ask(engine, ORV_CMD_CLEAR_EVENT);
    EXPECT_TRUE(reply.isStatus);
    EXPECT_EQ(reply.status, GUI_OK);
    EXPECT_EQ(model.events.Size(), 0u);
    // After the clear the counter poll answers the single byte 0, so the counter starts again from
    // zero.
    EXPECT_EQ(Ask(engine, ORV_CMD_POLL_EVENT).body, (std::vector<uint8_t>{0}));
}

TEST(EventClearClockTest, SetTimeStampsLaterEvents)
{
    CManualClock clock;
    CSimController model(clock);
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    CSimEngine engine(model);
    sReply reply = Ask(engine, ORV_CMD_SET_TIME, TimeRequest(31, 1, 2, 3, 4, 5));
    EXPECT_EQ(reply.status, GUI_OK);
    model.RecordEvent(EVT_RAIDSET, 0, 0, "R");
    EXPECT_EQ(model.events.Newest(0).evTime, EventCalendarTime(2031, 1, 2, 3, 4, 5));
    // The clock counts in microseconds. Advancing 61 s moves the next stamp from 03:04:05 to
    // 03:05:06, so the set time acts as an offset on a running clock rather than a fixed stamp.
    clock.Advance(61 * 1000000ull);
    model.RecordEvent(EVT_RAIDSET, 1, 0, "R");
    EXPECT_EQ(model.events.Newest(0).evTime, EventCalendarTime(2031, 1, 2, 3, 5, 6));
}

TEST(EventClearClockTest, MalformedTimeRequestsAreRefused)
{
    std::vector<uint8_t> wrongCode = TimeRequest(9, 12, 31, 23, 59, 58);
    // Index 0 is the length byte, so index 3 changes the third code byte.
    wrongCode[3] = 'X';
    std::vector<uint8_t> shortRequest = TimeRequest(9, 12, 31, 23, 59, 58);
    shortRequest.pop_back();
    // Each case breaks one rule: a wrong code byte, 14 bytes instead of 15, month 13, month 0, day
    // 0, hour 24, or minute 60.
    const std::vector<uint8_t> cases[] = {
        wrongCode,
        shortRequest,
        TimeRequest(9, 13, 1, 0, 0, 0),
        TimeRequest(9, 0, 1, 0, 0, 0),
        TimeRequest(9, 1, 0, 0, 0, 0),
        TimeRequest(9, 1, 1, 24, 0, 0),
        TimeRequest(9, 1, 1, 0, 60, 0),
    };
    for (const std::vector<uint8_t> &params : cases) {
        // Each case uses a fresh model, so a case wrongly accepted earlier cannot shift the offset
        // that a later case starts from.
        CSimController model;
        ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
        CSimEngine engine(model);
        const int64_t offset = model.ClockOffset();
        sReply reply = Ask(engine, ORV_CMD_SET_TIME, params);
        EXPECT_EQ(reply.status, GUI_INVALID_PARAMETER);
        EXPECT_EQ(model.ClockOffset(), offset);
    }
}

TEST(EventClearClockTest, BothNeedALoginWhileAPasswordIsSet)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    model.setup.SetPassword("Secret1");
    model.RecordEvent(EVT_HWMON, 39, 0, "");
    CSimEngine engine(model);
    // No Login follows the password, so both commands are refused before they act, and the single
    // recorded event survives.
    EXPECT_EQ(Ask(engine, ORV_CMD_CLEAR_EVENT).status, GUI_PASSWORD_REQUIRED);
    EXPECT_EQ(Ask(engine, ORV_CMD_SET_TIME, TimeRequest(9, 12, 31, 23, 59, 58)).status, GUI_PASSWORD_REQUIRED);
    EXPECT_EQ(model.events.Size(), 1u);
}
