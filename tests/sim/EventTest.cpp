// The event ring: the counter poll (0x19), the page layout (0x1A) and the
// time stamps taken from the model's clock.
#include <gtest/gtest.h>

#include "lib/OrvStatus.h"
#include "tests/sim/SimTestSupport.h"
#include "wire/records/EventRecords.h"

namespace {
// Copies entry e out of a page body at e * EVENT_RECORD_SIZE into a zeroed record, so no record is
// read in place from the byte buffer. Callers keep e within the page's 16 entries.
sEVET_DATA Entry(const sReply &page, int e)
{
    sEVET_DATA event{};
    memcpy(&event, page.body.data() + e * EVENT_RECORD_SIZE, sizeof(event));
    return event;
}

// Codes run from 0 to count - 1, truncated to a byte, so each entry's code shows its place in the
// recording order.
void Record(CSimController &model, int count)
{
    for (int i = 0; i < count; i++) {
        model.RecordEvent(EVT_HWMON, uint8_t(i), 0, "");
    }
}
}  // namespace

TEST(EventTest, CounterIsAlwaysOneDataByte)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    CSimEngine engine(model);
    Record(model, 0x41);
    std::vector<uint8_t> request = Request(ORV_CMD_POLL_EVENT);
    std::vector<uint8_t> frame = engine.Answer(request.data(), request.size());
    // The reply frame holds exactly one data byte plus the frame's fixed bytes, even with 0x41
    // events recorded.
    ASSERT_EQ(frame.size(), 7u);
    sReply reply = Parse(ORV_CMD_POLL_EVENT, frame);
    EXPECT_FALSE(reply.isStatus);
    EXPECT_EQ(reply.body, (std::vector<uint8_t>{0x41}));
}

TEST(EventTest, CounterWrapsAt256OrAtASmallerRing)
{
    struct {
        const char *profile;
        int events;
        uint8_t counter;
    } cases[] = {{"sata", 300, 300 % 256}, {"ext7105", 70, 70 % 64}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.profile);
        CSimController model;
        ASSERT_NO_FATAL_FAILURE(LoadProfile(c.profile, model));
        CSimEngine engine(model);
        Record(model, c.events);
        EXPECT_EQ(Ask(engine, ORV_CMD_POLL_EVENT).body, (std::vector<uint8_t>{c.counter}));
        // The log holds at most identity.eventCount entries; older ones drop out once the ring is
        // full.
        EXPECT_EQ(model.events.Size(), std::min<size_t>(size_t(c.events), model.identity.eventCount));
    }
}

TEST(EventTest, PagesListTheNewestEventFirstFromTheirLastEntry)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    CSimEngine engine(model);
    Record(model, 20);  // codes 0 (oldest) to 19 (newest)
    sReply page0 = Ask(engine, ORV_CMD_GET_EVENT, {0});
    sReply page1 = Ask(engine, ORV_CMD_GET_EVENT, {1});
    ASSERT_EQ(page0.body.size(), size_t(EVENT_PAGE_SIZE));
    ASSERT_EQ(page1.body.size(), size_t(EVENT_PAGE_SIZE));
    // Each page holds 16 entries with the newest in entry 15. Page 0 holds codes 19 down to 4 in
    // entries 15 to 0, and page 1 holds codes 3 to 0 in entries 15 to 12.
    EXPECT_EQ(Entry(page0, 15).evCode, 19);
    EXPECT_EQ(Entry(page0, 0).evCode, 4);
    EXPECT_EQ(Entry(page1, 15).evCode, 3);
    EXPECT_EQ(Entry(page1, 12).evCode, 0);
    EXPECT_EQ(Entry(page1, 12).evCategory, EVT_HWMON);
    // Entries 0 to 11 of page 1 have no event and read as zero records.
    EXPECT_EQ(Entry(page1, 11).evCategory, 0);
    // A 256-event ring makes 16 pages of 16, so page 15 is the last page accepted and page 16 is
    // refused.
    EXPECT_EQ(Ask(engine, ORV_CMD_GET_EVENT, {15}).body.size(), size_t(EVENT_PAGE_SIZE));
    EXPECT_EQ(Ask(engine, ORV_CMD_GET_EVENT, {16}).status, GUI_INVALID_PARAMETER);
}

TEST(EventTest, TimeStampsFollowTheControllerClock)
{
    CManualClock clock;
    CSimController model(clock);
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    struct tm when {};
    when.tm_year = 2009 - 1900;
    // tm_mon counts from zero, so 11 is December.
    when.tm_mon = 11;
    when.tm_mday = 31;
    when.tm_hour = 23;
    when.tm_min = 59;
    when.tm_sec = 58;
    model.SetControllerTime(when);
    // Powering on records an event stamped at the time just set.
    model.PowerOn();
    // Two seconds past 23:59:58 on the last day of 2009 rolls over to 2010-01-01 00:00:00.
    clock.Advance(2000000);
    model.RecordEvent(EVT_RAIDSET, 0, 0, "Raid Set # 000");

    ASSERT_EQ(model.events.Size(), 2u);
    const sEVET_DATA &powerOn = model.events.Newest(1);
    EXPECT_EQ(+powerOn.evCategory, EVT_HWMON);
    EXPECT_EQ(+powerOn.evCode, 38);  // "Raid Powered On"
    EXPECT_EQ(+powerOn.evTime, EventCalendarTime(2009, 12, 31, 23, 59, 58));
    const sEVET_DATA &created = model.events.Newest(0);
    EXPECT_EQ(+created.evTime, EventCalendarTime(2010, 1, 1, 0, 0, 0));
    // The source field is 16 bytes, padded with spaces.
    EXPECT_EQ(std::string(created.evSource, 16), "Raid Set # 000  ");
}
