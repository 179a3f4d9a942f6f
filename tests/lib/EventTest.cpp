// The event log: request bytes of the poll, page read, clear, clock and
// identify requests; the paging of whole and new-only fetches into the event
// store; record access by index; and the texts of the listing.
#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "lib/OrvEventText.h"
#include "tests/lib/InfoReplies.h"
#include "transport/OrvHost.h"

namespace {

using namespace info_test;

// The operating system, except that sleeps are recorded instead of waited.
struct CountingHost : COrvRealHost {
    // Records each requested pause instead of waiting, so the retry test can check both the number
    // and the length of the pauses.
    void Sleep(unsigned int microseconds) override { slept.push_back(microseconds); }
    std::vector<unsigned int> slept;
};

// Makes the three paging counters public so tests can preset and read them.
class EventController : public TestController {
public:
    using COrvlib::nEventCurrent;
    using COrvlib::nEventLastRead;
    using COrvlib::nEventLoaded;
};

// A controller whose session has started with an event log of `events` records.
struct EventFixture {
    // Starts a session on a system-information reply whose event count at offset 148 is `events`;
    // the session start sizes the event store from it, and its request is cleared so each test
    // counts frames from zero.
    explicit EventFixture(uint32_t events, uint8_t controllerType = 2)
    {
        Shape shape;
        shape.controllerType = controllerType;
        Bytes sysInfo = SystemInfoBody(shape);
        Put32(sysInfo, 148, events);
        transport->answers = {FakeTransport::Reply(sysInfo)};
        started = lib.OrvInitSession(transport);
        transport->requests.clear();
    }
    void Script(std::initializer_list<FakeTransport::Answer> answers) { transport->answers = answers; }
    void Add(const FakeTransport::Answer &answer) { transport->answers.push_back(answer); }
    const Bytes &Request(size_t i) const { return transport->requests.at(i); }
    size_t RequestCount() const { return transport->requests.size(); }

    EventController lib;
    FakeTransport *transport = new FakeTransport;  // owned by lib
    uint32_t started = 0;
};

// A one-byte reply to a poll; whatever its value, the poll takes it as the event counter.
FakeTransport::Answer Counter(uint8_t value)
{
    return FakeTransport::Reply({value});
}

// Page j: entry e holds category 1, code j and channel e, so that every record
// names where it came from.
FakeTransport::Answer Page(uint8_t j)
{
    // A full page of EVENTS_PER_PAGE records of EVENT_RECORD_SIZE bytes, category, code and
    // channel in the first three bytes of each.
    Bytes body(EVENT_PAGE_SIZE, 0);
    for (int e = 0; e < EVENTS_PER_PAGE; ++e) {
        body[e * EVENT_RECORD_SIZE] = EVT_RAIDSET;
        body[e * EVENT_RECORD_SIZE + 1] = j;
        body[e * EVENT_RECORD_SIZE + 2] = static_cast<unsigned char>(e);
    }
    return FakeTransport::Reply(body);
}

Bytes PageRequest(uint8_t j)
{
    // The last byte is 0x02 + 0x1A + j, the sum from index 3, so page 15 ends in 0x2B.
    return {0x5E, 0x01, 0x61, 0x02, 0x00, 0x1A, j, static_cast<unsigned char>(0x1C + j)};
}

const Bytes kPollRequest{0x5E, 0x01, 0x61, 0x01, 0x00, 0x19, 0x1A};

TEST(EventTest, PollTakesAStatusLookingByteAsTheCounter)
{
    EventFixture ctrl(256);
    ASSERT_EQ(ctrl.started, ORV_SUCCESS);
    ctrl.Script({Counter(0x41)});
    int counter = -1;
    EXPECT_EQ(ctrl.lib.OrvPollEvent(&counter), ORV_SUCCESS);
    EXPECT_EQ(counter, 0x41);
    EXPECT_EQ(ctrl.lib.nEventCurrent, 0x41);
    EXPECT_EQ(ctrl.Request(0), kPollRequest);
}

TEST(EventTest, WholeLogIsReadPageByPageAndStoredLastPageFirst)
{
    EventFixture ctrl(256);
    ctrl.Script({Counter(7)});
    for (uint8_t j = 0; j < 16; ++j) {
        ctrl.Add(Page(j));
    }
    ctrl.Add(Counter(7));
    int count = -1;
    // A whole-log fetch polls, reads pages 0 to 15 for 256 records at 16 a page, then polls again;
    // the equal counters, 7 and 7, let it keep the pages and record 7 as last read.
    ASSERT_EQ(ctrl.lib.OrvGetReqEventPage(0, &count), ORV_SUCCESS);
    EXPECT_EQ(count, 256);
    ASSERT_EQ(ctrl.RequestCount(), 18u);
    EXPECT_EQ(ctrl.Request(0), kPollRequest);
    for (uint8_t j = 0; j < 16; ++j) {
        EXPECT_EQ(ctrl.Request(1 + j), PageRequest(j)) << "page " << int(j);
    }
    EXPECT_EQ(ctrl.Request(17), kPollRequest);
    EXPECT_EQ(ctrl.lib.nEventLastRead, 7);
    EXPECT_EQ(ctrl.lib.nEventLoaded, 256);

    // Record 16 j + k is entry 15 - k of page j.
    struct Where {
        int index;
        uint8_t page;
        uint8_t entry;
    };
    // Index 17 gives j = 1 and k = 1, so page 1 entry 14; index 255 is page 15 entry 0.
    for (const Where &w : {Where{0, 0, 15}, Where{15, 0, 0}, Where{17, 1, 14}, Where{255, 15, 0}}) {
        sEVET_DATA event{};
        ASSERT_TRUE(ctrl.lib.OrvGetEventObject(w.index, &event)) << w.index;
        EXPECT_EQ(event.evCode, w.page) << w.index;
        EXPECT_EQ(event.evChannel, w.entry) << w.index;
    }
    sEVET_DATA event{};
    // An index below 0 or at the loaded count, or a null output, returns false.
    EXPECT_FALSE(ctrl.lib.OrvGetEventObject(-1, &event));
    EXPECT_FALSE(ctrl.lib.OrvGetEventObject(256, &event));
    EXPECT_FALSE(ctrl.lib.OrvGetEventObject(0, nullptr));
}

TEST(EventTest, NewOnlyFetchReadsWhatArrivedSinceTheLastFetch)
{
    struct Case {
        const char *name;
        int lastRead;
        uint8_t current;
        int expected;  // records
        int pages;
    };
    // New records are current minus lastRead modulo 256, read at 16 a page: 4 − 250 + 256 = 10
    // fits one page, 20 − 3 = 17 needs two.
    const Case cases[] = {
        {"counter wrapped", 250, 4, 10, 1},
        {"seventeen new", 3, 20, 17, 2},
        {"one new", 0, 1, 1, 1},
    };
    for (const Case &c : cases) {
        EventFixture ctrl(256);
        ctrl.lib.nEventLastRead = c.lastRead;
        ctrl.Script({Counter(c.current)});
        for (int j = 0; j < c.pages; ++j) {
            ctrl.Add(Page(static_cast<uint8_t>(j)));
        }
        ctrl.Add(Counter(c.current));
        int count = -1;
        ASSERT_EQ(ctrl.lib.OrvGetReqEventPage(1, &count), ORV_SUCCESS) << c.name;
        EXPECT_EQ(count, c.expected) << c.name;
        // The pages plus one poll before and one after.
        EXPECT_EQ(ctrl.RequestCount(), static_cast<size_t>(c.pages + 2)) << c.name;
        EXPECT_EQ(ctrl.lib.nEventLastRead, c.current) << c.name;
    }
}

TEST(EventTest, NothingNewSendsOnePoll)
{
    EventFixture ctrl(256);
    ctrl.lib.nEventLastRead = 9;
    ctrl.Script({Counter(9)});
    int count = -1;
    EXPECT_EQ(ctrl.lib.OrvGetReqEventPage(1, &count), ORV_SUCCESS);
    EXPECT_EQ(count, 0);
    // Equal counters mean nothing new: count 0 and no page read or second poll.
    EXPECT_EQ(ctrl.RequestCount(), 1u);
}

TEST(EventTest, CounterMovingDuringTheFetch)
{
    // Whole log: one attempt only, nothing made available.
    EventFixture whole(32);
    // 32 records make two pages; the counter moves from 1 to 2, and the whole-log fetch neither
    // retries nor keeps the pages, leaving nEventLastRead at 0.
    whole.Script({Counter(1), Page(0), Page(1), Counter(2)});
    int count = -1;
    EXPECT_EQ(whole.lib.OrvGetReqEventPage(0, &count), ORV_SUCCESS);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(whole.RequestCount(), 4u);
    EXPECT_EQ(whole.lib.nEventLastRead, 0);

    // New only: attempts again until the counter holds still...
    EventFixture settles(32);
    // First attempt: counter 1 means one record since 0, one page, then 2 differs; second attempt:
    // two records, one page, and the counter stays 2, giving count 2 after six requests.
    settles.Script({Counter(1), Page(0), Counter(2), Counter(2), Page(0), Counter(2)});
    EXPECT_EQ(settles.lib.OrvGetReqEventPage(1, &count), ORV_SUCCESS);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(settles.RequestCount(), 6u);

    // ...and gives up after 30 attempts, 1 ms apart.
    CountingHost host;
    // The library's pauses go to host while the scope lives; it is declared before the fixture so
    // it outlasts every call.
    const COrvHostScope scope(host);
    EventFixture restless(32);
    restless.Script({});
    for (int attempt = 0; attempt < 30; ++attempt) {
        restless.Add(Counter(1));
        restless.Add(Page(0));
        restless.Add(Counter(2));
    }
    EXPECT_EQ(restless.lib.OrvGetReqEventPage(1, &count), ORV_SUCCESS);
    EXPECT_EQ(count, 0);
    // Thirty attempts of poll, page and poll make 90 requests; a pause comes only between
    // attempts, so 29 of 1000 microseconds.
    EXPECT_EQ(restless.RequestCount(), 90u);
    EXPECT_EQ(restless.lib.nEventLastRead, 0);
    EXPECT_EQ(host.slept, std::vector<unsigned int>(29, 1000));
}

TEST(EventTest, FailuresEndTheFetchWithTheirStatus)
{
    int count = -1;
    EventFixture pollFails(32);
    pollFails.Script({FakeTransport::Result(IF_REPLY_TIMEOUT)});
    EXPECT_EQ(pollFails.lib.OrvGetReqEventPage(0, &count), ORV_REPLY_TIMEOUT);
    // The transport timeout comes back as ORV_REPLY_TIMEOUT, and the count is set to 0 on failure.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(pollFails.RequestCount(), 1u);

    // A refused page stops the reading; the second poll is not sent.
    EventFixture pageFails(32);
    pageFails.Script({Counter(3), Page(0), Status(GUI_INVALID_PARAMETER)});
    // The whole 32-record log needs two pages; the refusal of the second page is returned as it
    // is.
    EXPECT_EQ(pageFails.lib.OrvGetReqEventPage(0, &count), GUI_INVALID_PARAMETER);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(pageFails.RequestCount(), 3u);
}

TEST(EventTest, LogSmallerThanAPageIsNotWrittenOutsideTheStore)
{
    // One page is read even for an empty log; it has no place in the store.
    for (uint32_t events : {0u, 8u}) {
        EventFixture ctrl(events);
        ASSERT_EQ(ctrl.started, ORV_SUCCESS);
        ctrl.Script({Counter(0), Page(0), Counter(0)});
        int count = -1;
        EXPECT_EQ(ctrl.lib.OrvGetReqEventPage(0, &count), ORV_SUCCESS);
        EXPECT_EQ(count, static_cast<int>(events));
        sEVET_DATA event{};
        // Record 0 is available only when the log has records.
        EXPECT_EQ(ctrl.lib.OrvGetEventObject(0, &event), events > 0);
    }
}

TEST(EventTest, CountGrownAfterTheSessionStartStaysInsideTheBuffers)
{
    // The buffers were sized for 16 records; a later system-information read
    // reports 4112. The read and the record access keep to the 16 records.
    EventFixture ctrl(16);
    ASSERT_EQ(ctrl.started, ORV_SUCCESS);
    Bytes grown = SystemInfoBody(Shape{});
    Put32(grown, 148, 4112);
    ctrl.Script({FakeTransport::Reply(grown)});
    sSYSTEM_INFO info{};
    ASSERT_EQ(ctrl.lib.OrvGetSysInfo(&info), ORV_SUCCESS);
    ASSERT_EQ(info.gsiEventCount, 4112u);

    ctrl.transport->requests.clear();
    ctrl.Script({Counter(5), Page(0), Counter(5)});
    ctrl.transport->repeatLast = true;
    int count = -1;
    EXPECT_EQ(ctrl.lib.OrvGetReqEventPage(0, &count), ORV_SUCCESS);
    EXPECT_EQ(count, 16);
    // Poll, one page, poll: the 16 records fit one page, whereas 4112 records would need 257.
    EXPECT_EQ(ctrl.RequestCount(), 3u);
    sEVET_DATA event{};
    EXPECT_TRUE(ctrl.lib.OrvGetEventObject(15, &event));
    // Record access stops at the 16 loaded records, not the 4112 reported.
    EXPECT_FALSE(ctrl.lib.OrvGetEventObject(16, &event));
    EXPECT_FALSE(ctrl.lib.OrvGetEventObject(4111, &event));
}

TEST(EventTest, ClearResetsThePagingState)
{
    EventFixture ctrl(32);
    ctrl.lib.nEventLastRead = 12;
    ctrl.lib.nEventLoaded = 32;
    ctrl.Script({Status(GUI_OK)});
    EXPECT_EQ(ctrl.lib.OrvClearEvent(), ORV_SUCCESS);
    EXPECT_EQ(ctrl.Request(0), (Bytes{0x5E, 0x01, 0x61, 0x01, 0x00, 0x24, 0x25}));
    // A successful clear zeroes both the last-read counter and the loaded count.
    EXPECT_EQ(ctrl.lib.nEventLastRead, 0);
    EXPECT_EQ(ctrl.lib.nEventLoaded, 0);

    ctrl.lib.nEventLastRead = 5;
    ctrl.Script({Status(GUI_PASSWORD_REQUIRED)});
    EXPECT_EQ(ctrl.lib.OrvClearEvent(), ORV_PASSWORD_REQUIRED);
    // A refused clear returns the mapped status and leaves the paging state as it was.
    EXPECT_EQ(ctrl.lib.nEventLastRead, 5);
}

TEST(EventTest, ObjectWithoutEventBuffersRefusesEveryEventOperation)
{
    // Session start failed: a transport but no buffers.
    EventController lib;
    auto *transport = new FakeTransport;
    transport->answers = {FakeTransport::Result(IF_REPLY_TIMEOUT)};
    // The timed-out system-information read fails the session start before any event buffers
    // exist.
    EXPECT_NE(lib.OrvInitSession(transport), ORV_SUCCESS);
    ASSERT_FALSE(lib.HasEventBuffers());
    transport->requests.clear();
    int value = 77;
    EXPECT_EQ(lib.OrvPollEvent(&value), ORV_INVALID_HANDLE);
    EXPECT_EQ(lib.OrvGetReqEventPage(0, &value), ORV_INVALID_HANDLE);
    // Even when refused, the page fetch sets the count to 0.
    EXPECT_EQ(value, 0);
    EXPECT_EQ(lib.OrvClearEvent(), ORV_INVALID_HANDLE);
    EXPECT_EQ(lib.OrvGetEvent(0), ORV_INVALID_HANDLE);
    sEVET_DATA event{};
    EXPECT_FALSE(lib.OrvGetEventObject(0, &event));
    // Every refusal is decided before a request is sent.
    EXPECT_TRUE(transport->requests.empty());
}

TEST(EventTest, TimeStampTexts)
{
    struct Case {
        uint32_t time;
        const char *text;
    };
    // 0x80000000 prints as a calendar time with every field at its lowest raw value, year 2000
    // with month and day 0, and two spaces separate date and time; small plain counts print in
    // decimal.
    const Case cases[] = {
        {0x80000000u, "2000-00-00  00:00:00"},
        {EventCalendarTime(2009, 12, 31, 23, 59, 58), "2009-12-31  23:59:58"},
        {EventCalendarTime(2031, 1, 2, 3, 4, 5), "2031-01-02  03:04:05"},
        {5, "5"},
        {12345, "12345"},
        {0x7FFFFFFFu, "-1"},  // bit 30 is the sign of a plain count
        {0x40000000u, "-1073741824"},
    };
    for (const Case &c : cases) {
        char text[64];
        OrvFormatEventTime(c.time, text, sizeof(text));
        EXPECT_STREQ(text, c.text) << std::hex << c.time;
    }
}

sEVET_DATA Event(uint8_t category, uint8_t code, uint8_t channel = 0, const char *source = "")
{
    sEVET_DATA event{};
    event.evCategory = category;
    event.evCode = code;
    event.evChannel = channel;
    // Copies at most sizeof(evSource) bytes and adds no terminator; the zeroed record ends shorter
    // names.
    std::memcpy(event.evSource, source, std::min<size_t>(std::strlen(source), sizeof(event.evSource)));
    return event;
}

TEST(EventTest, EventNamesAndDevices)
{
    struct Case {
        sEVET_DATA event;
        bool sas;
        bool scsiHost;
        const char *name;  // null: not listed
        const char *device;
    };
    // An unlisted code within a category gives "Unknown Event", categories 0 and 7 give a null
    // name and an empty device; category 3 without SAS names the device from channel + 1 and
    // ignores the source, and category 4 always names HOST, choosing its text by scsiHost.
    const Case cases[] = {
        {Event(1, 0, 0, "Raid Set # 000"), false, false, "Create RaidSet", "Raid Set # 000"},
        {Event(1, 4, 0, "R"), false, false, "RaidSet Degraded", "R"},
        {Event(1, 5, 0, "R"), false, false, "Unknown Event", "R"},
        {Event(1, 9, 0, "R"), false, false, "Unknown Event", "R"},
        {Event(2, 21, 0, "Volume Set # 000"), false, false, "Stop Checking", "Volume Set # 000"},
        {Event(2, 22, 0, "V"), false, false, "Unknown Event", "V"},
        {Event(3, 0, 0, "SLOT 01"), false, false, "Device Inserted", "IDE Channel #01"},
        {Event(3, 12, 15, "SLOT 16"), false, false, "PassThrough Disk Deleted", "IDE Channel #16"},
        {Event(3, 1, 0, "Enc#1 SLOT 03"), true, false, "Device Removed", "Enc#1 SLOT 03"},
        {Event(4, 2), false, true, "SCSI Bus SE<>LVD", "HOST"},
        {Event(4, 1), false, false, "IDE Bus UDMA CRC", "HOST"},
        {Event(4, 3), false, true, "Unknown Event", "HOST"},
        {Event(5, 11), false, false, "Power#1 Failed  ", "H/W MONITOR"},
        {Event(5, 40), false, false, "Power On With Battery Backup", "H/W MONITOR"},
        {Event(5, 41), false, false, "Unknown Event", "H/W MONITOR"},
        {Event(6, 23, 0, "Enc#2"), false, false, "Removed", "Enc#2"},
        {Event(6, 24, 0, "Enc#2"), false, false, "Unknown Event", "Enc#2"},
        {Event(0, 0), false, false, nullptr, ""},
        {Event(7, 0), false, false, nullptr, ""},
    };
    for (const Case &c : cases) {
        const char *name = OrvEventName(c.event, c.scsiHost);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr) << int(c.event.evCategory);
        } else {
            EXPECT_STREQ(name, c.name) << int(c.event.evCategory) << "/" << int(c.event.evCode);
        }
        char device[64];
        OrvEventDevice(c.event, c.sas, device, sizeof(device));
        EXPECT_STREQ(device, c.device) << int(c.event.evCategory) << "/" << int(c.event.evCode);
    }
    // A name filling all 16 bytes has no terminator of its own.
    sEVET_DATA full = Event(2, 8);
    std::memset(full.evSource, 'N', sizeof(full.evSource));
    full.evTime = 0x41414141;  // the bytes after the name are not read
    char device[64];
    OrvEventDevice(full, false, device, sizeof(device));
    EXPECT_STREQ(device, "NNNNNNNNNNNNNNNN");
}

TEST(EventTest, SetTimeSendsTheHostsLocalTime)
{
    EventFixture ctrl(32);
    ctrl.Script({Status(GUI_OK)});
    const time_t before = time(nullptr);
    EXPECT_EQ(ctrl.lib.OrvSetTime(), ORV_SUCCESS);
    const time_t after = time(nullptr);
    const Bytes &request = ctrl.Request(0);
    // Six header bytes and 16 parameter bytes; bytes 15 to 20 carry the local time.
    ASSERT_EQ(request.size(), 22u);
    EXPECT_EQ(Bytes(request.begin(), request.begin() + 15),
              (Bytes{0x5E, 0x01, 0x61, 0x10, 0x00, 0x1D, 8, 'K', 'i', 'T', 'm', 'U', 'x', 'O', 'l'}));
    struct tm sent {};
    // The year byte counts from 2000 and the month from 1, hence +100 and −1; tm_isdst −1 lets
    // mktime choose daylight saving, and the one-second margins cover a clock tick during the
    // call.
    sent.tm_year = request[15] + 100;
    sent.tm_mon = request[16] - 1;
    sent.tm_mday = request[17];
    sent.tm_hour = request[18];
    sent.tm_min = request[19];
    sent.tm_sec = request[20];
    sent.tm_isdst = -1;
    const time_t at = mktime(&sent);
    EXPECT_GE(at, before - 1);
    EXPECT_LE(at, after + 1);
    EXPECT_EQ(request[21], CalCheckSum(const_cast<unsigned char *>(request.data()), 22));

    ctrl.Script({Status(GUI_PASSWORD_REQUIRED)});
    // A password refusal maps to ORV_PASSWORD_REQUIRED.
    EXPECT_EQ(ctrl.lib.OrvSetTime(), ORV_PASSWORD_REQUIRED);
}

TEST(EventTest, IdentifyStringIsCopiedWhole)
{
    EventFixture ctrl(32);
    Bytes body(44, 0);
    PutText(body, 0, "Orvan JBOD Subsystem");
    PutText(body, 20, "ORV-7105");
    PutText(body, 28, "0123456789ABCDEF");
    ctrl.Script({FakeTransport::Reply(body)});
    char text[64];
    std::memset(text, 0x7E, sizeof(text));
    EXPECT_EQ(ctrl.lib.OrvGetIdentifyString(text), ORV_SUCCESS);
    EXPECT_EQ(ctrl.Request(0), (Bytes{0x5E, 0x01, 0x61, 0x01, 0x00, 0x13, 0x14}));
    // The 44 bytes are the three fields, 20 + 8 + 16, copied without a terminator, so the caller's
    // buffer must hold 44.
    EXPECT_EQ(Bytes(text, text + 44), body);
    EXPECT_EQ(text[44], 0x7E);  // nothing past the 44 bytes is written
    // A null buffer is refused with ORV_PARAMETER_ERROR.
    EXPECT_EQ(ctrl.lib.OrvGetIdentifyString(nullptr), ORV_PARAMETER_ERROR);
}

}  // namespace
