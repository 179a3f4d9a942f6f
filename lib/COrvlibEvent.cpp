// The controller's event log: counter poll, page reads into the event store,
// record access by index, clearing, and the text tables of the listing.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "lib/COrvlib.h"
#include "lib/OrvEventText.h"
#include "lib/OrvTrace.h"
#include "transport/OrvHost.h"

namespace {

// Attempts made to read the log while its counter keeps moving.
constexpr int EVENT_FETCH_ATTEMPTS = 30;
// Between attempts, for the events arriving meanwhile to settle.
constexpr unsigned int EVENT_ATTEMPT_PAUSE_US = 1000;
// Pages are numbered with one byte.
constexpr int EVENT_MAX_PAGES = 256;

}  // namespace

// Reads the controller's one-byte event counter into nEventCurrent and, when counter is non-null,
// into *counter; an empty reply is ORV_INVALID_DATA.
uint32_t COrvlib::OrvPollEvent(int *counter)
{
    DbgPrint("In COrvlib::OrvPollEvent");
    if (!HasEventBuffers()) {
        return ORV_INVALID_HANDLE;
    }
    unsigned char reply[ORV_EVENT_PAGE_SIZE] = {};
    int retLen = 0;
    const uint32_t status =
        OrvCmdReadWrite(ORV_CMD_POLL_EVENT, nullptr, 0, reply, sizeof(reply), retLen, ORV_TIMEOUT_DEFAULT_MS);
    if (status != ORV_SUCCESS) {
        return status;
    }
    if (retLen < 1) {
        return ORV_INVALID_DATA;
    }
    // Only the first reply byte counts, so the counter runs from 0 to 255.
    nEventCurrent = reply[0];
    if (counter != nullptr) {
        *counter = nEventCurrent;
    }
    return ORV_SUCCESS;
}

uint32_t COrvlib::OrvGetEvent(char page)
{
    DbgPrint("In COrvlib::OrvGetEvent");
    if (!HasEventBuffers()) {
        return ORV_INVALID_HANDLE;
    }
    // The page is cleared before the request, so a failed or short reply leaves zeros where no
    // data arrived.
    std::memset(pEventPage, 0, ORV_EVENT_PAGE_SIZE);
    unsigned char param = static_cast<unsigned char>(page);
    unsigned char reply[2048];
    int retLen = 0;
    const uint32_t status =
        OrvCmdReadWrite(ORV_CMD_GET_EVENT, &param, 1, reply, sizeof(reply), retLen, ORV_TIMEOUT_DEFAULT_MS);
    if (status != ORV_SUCCESS) {
        return status;
    }
    // A body too large for the offered buffer was not copied.
    if (retLen > static_cast<int>(sizeof(reply))) {
        return ORV_INVALID_DATA;
    }
    // At most ORV_EVENT_PAGE_SIZE bytes are kept, even from a longer reply.
    std::memcpy(pEventPage, reply, static_cast<size_t>(retLen < ORV_EVENT_PAGE_SIZE ? retLen : ORV_EVENT_PAGE_SIZE));
    return ORV_SUCCESS;
}

// Reads the log into the store: poll the counter, read the pages, poll again, and accept the
// result only if no event arrived between the two polls.
uint32_t COrvlib::OrvGetReqEventPage(char newOnly, int *count)
{
    DbgPrint("In COrvlib::OrvGetReqEventPage");
    if (count != nullptr) {
        *count = 0;
    }
    if (!HasEventBuffers()) {
        return ORV_INVALID_HANDLE;
    }
    const int events = EventLogSize();
    const int storePages = events / EVENTS_PER_PAGE;
    uint32_t status = ORV_SUCCESS;
    for (int attempt = 0; attempt < EVENT_FETCH_ATTEMPTS; ++attempt) {
        int first = 0;
        int n = 0;
        status = OrvPollEvent(&first);
        if (status == ORV_SUCCESS) {
            if (newOnly != 0) {
                if (nEventLastRead == nEventCurrent) {
                    // Nothing new since the last read: success with *count left at 0.
                    return ORV_SUCCESS;
                }
                // The counter wraps at the log size: with 128 events, last read 120 and current 5,
                // n = 128 + 5 - 120 = 13.
                n = nEventLastRead < nEventCurrent ? nEventCurrent - nEventLastRead
                                                   : events + nEventCurrent - nEventLastRead;
            } else {
                n = events;
            }
            // A counter that moved further than the log holds cannot name more
            // events than the store has room for.
            if (n > events) {
                n = events;
            }
            // With 16 events per page: n 0 or 16 gives 1 page and n 17 gives 2.
            const int pages = (n - 1 < 0 ? (-1 + 15) / 16 : (n - 1) / 16) + 1;
            // Pages are also capped at EVENT_MAX_PAGES.
            for (int j = 0; j < pages && j < EVENT_MAX_PAGES; ++j) {
                status = OrvGetEvent(static_cast<char>(j));
                if (status != ORV_SUCCESS) {
                    break;
                }
                // A log smaller than one page has no store position for it.
                const int position = storePages - 1 - j;
                if (position >= 0) {
                    std::memcpy(pEventStore + static_cast<size_t>(position) * ORV_EVENT_PAGE_SIZE, pEventPage,
                                ORV_EVENT_PAGE_SIZE);
                }
            }
        }
        // A failed poll or page read ends the attempt.
        int second = -1;
        if (status == ORV_SUCCESS) {
            status = OrvPollEvent(&second);
        }
        // Equal counters before and after mean no event arrived while the pages were read.
        if (status == ORV_SUCCESS && first == second) {
            nEventLastRead = nEventCurrent;
            nEventLoaded = n;
            if (count != nullptr) {
                *count = n;
            }
            return ORV_SUCCESS;
        }
        // A full read is tried once; only reading new events retries.
        if (newOnly == 0) {
            break;
        }
        // Through the host, so tests do not wait; no wait after the last attempt.
        if (attempt + 1 < EVENT_FETCH_ATTEMPTS) {
            OrvGetHost().Sleep(EVENT_ATTEMPT_PAUSE_US);
        }
    }
    return status;
}

bool COrvlib::OrvGetEventObject(int index, sEVET_DATA *event)
{
    const int events = EventLogSize();
    if (!HasEventBuffers() || event == nullptr || index < 0 || index >= events) {
        return false;
    }
    // Indexes from the end of the store, so index 0 reads its last record, the region page 0 is
    // copied into.
    std::memcpy(event, pEventStore + static_cast<size_t>(events - index - 1) * EVENT_RECORD_SIZE, EVENT_RECORD_SIZE);
    return true;
}

uint32_t COrvlib::OrvClearEvent()
{
    DbgPrint("In COrvlib::OrvClearEvent");
    if (!HasEventBuffers()) {
        return ORV_INVALID_HANDLE;
    }
    unsigned char reply[16];
    int retLen = 0;
    const uint32_t status =
        OrvCmdReadWrite(ORV_CMD_CLEAR_EVENT, nullptr, 0, reply, sizeof(reply), retLen, ORV_TIMEOUT_DEFAULT_MS);
    if (status == ORV_SUCCESS) {
        // Only the read-side counters reset; nEventCurrent keeps its value until the next poll.
        nEventLastRead = 0;
        nEventLoaded = 0;
    }
    return status;
}

// Text tables of the listing.
namespace {

template <size_t N> const char *Lookup(const char *const (&table)[N], int code)
{
    // Any code outside the table, negative or too large, gives EVT_UNKNOWN_EVENT; N comes from the
    // array, so a longer table needs no edit here.
    return code >= 0 && static_cast<size_t>(code) < N ? table[code] : EVT_UNKNOWN_EVENT;
}

const char *const eventCat[] = {"NO_EVENT", "RAIDSET", "VOLUMESET", "DEVICE", "HOST", "H/W MONITOR"};

const char *const htmRaidEvent[] = {"Create RaidSet", "Delete RaidSet", "Expand RaidSet", "Rebuild RaidSet",
                                    "RaidSet Degraded"};

const char *const htmVolEvent[] = {
    "Start Initialize", "Start Rebuilding", "Start Migrating", "Start Checking",        "Complete Init",
    "Complete Rebuild", "Complete Migrate", "Complete Check",  "Create Volume",         "Delete Volume",
    "Modify Volume",    "Volume Degraded",  "Volume Failed",   "Failed Volume Revived", "Abort Initialization",
    "Abort Rebuilding", "Abort Migration",  "Abort Checking",  "Stop Initialization",   "Stop Rebuilding",
    "Stop Migration",   "Stop Checking",
};

const char *const htmDevEvent[] = {
    "Device Inserted",
    "Device Removed",
    "Reading Error",
    "Writing Error",
    "ATA Ecc Error",
    "Change ATA Mode",
    "Time Out Error",
    "Device Failed",
    "PCI Parity Error",
    "Dev Fail (SMART)",
    "PassThrough Disk Created",
    "PassThrough Disk Modified",
    "PassThrough Disk Deleted",
};

const char *const htmScsiHostEvent[] = {"SCSI Bus Reset", "SCSI Bus Parity", "SCSI Bus SE<>LVD"};
// Both host tables have three entries and share the same third text.
const char *const htmIdeHostEvent[] = {"IDE Bus Reset", "IDE Bus UDMA CRC", "SCSI Bus SE<>LVD"};

const char *const htmHwMonEvent[] = {
    "DRAM 1-Bit ECC",
    "DRAM Fatal Error",
    "Controller Over Temperature",
    "Backplane Over Temperature",
    "1.5V Abnormal",
    "3.3V Abnormal",
    "5V Abnormal",
    "12V Abnormal",
    "1.3V Abnormal",
    "2.5V Abnormal",
    "1.2V or 1.8V or 1.25V Abnormal",
    "Power#1 Failed  ",
    "Fan#1 Failed    ",
    "Power#2 Failed  ",
    "Fan#2 Failed    ",
    "Power#3 Failed  ",
    "Fan#3 Failed    ",
    "Power#4 Failed  ",
    "Fan#4 Failed    ",
    "UPS ACPower Loss",
    "Controller Over Temperature Recovered",
    "Backplane Over Temperature Recovered",
    "1.5V Abnormal Recovered",
    "3.3V Abnormal Recovered",
    "5V Abnormal Recovered",
    "12V Abnormal Recovered",
    "1.3V Abnormal Recovered",
    "2.5V Abnormal Recovered",
    "1.2V or 1.8V or 1.25V Abnormal Recovered",
    "Power#1 Failed Recovered",
    "Fan#1 Failed Recovered",
    "Power#2 Failed Recovered",
    "Fan#2 Failed Recovered",
    "Power#3 Failed Recovered",
    "Fan#3 Failed Recovered",
    "Power#4 Failed Recovered",
    "Fan#4 Failed Recovered",
    "UPS ACPower Loss Recovered",
    "Raid Powered On",
    "Test Event",
    "Power On With Battery Backup",
};

const char *const htmNewEventStr[] = {
    "Recovered",
    "Over Temp.",
    "Failed",
    "Under Voltage",
    "Over Voltage",
    "Discovered",
    "Lost Rebuilding/Migration LBA",
    "Offlined",
    "HTTP Log In",
    "Telnet Log In",
    "VT100 Log In",
    "API Log In",
    "FC Link Up",
    "FC Link Down",
    "In U160 Mode",
    "Restart Init LBA Point",
    "Restart Rebuild LBA Point",
    "Restart Migration LBA Point",
    "One BIT ECC Error",
    "Multi BIT ECC Error",
    "Off",
    "Unknown Error",
    "Added",
    "Removed",
};

// Adding an entry to one of these tables also needs its count changed here.
static_assert(std::size(htmVolEvent) == 22 && std::size(htmDevEvent) == 13 && std::size(htmHwMonEvent) == 41 &&
              std::size(htmNewEventStr) == 24);

}  // namespace

const char *OrvEventCategoryName(int category)
{
    // An out-of-range category gives an empty string, not EVT_UNKNOWN_EVENT.
    return category >= 0 && static_cast<size_t>(category) < std::size(eventCat) ? eventCat[category] : "";
}

void OrvFormatEventTime(uint32_t time, char *text, size_t size)
{
    if ((time & EVT_TIME_CALENDAR) != 0) {
        // Fields by bit: year 22-26 plus 2000, month 27-30, day 17-21, hour 12-16, minute 6-11,
        // second 0-5; year field 24 with day field 5 prints as 2024 and 05.
        std::snprintf(text, size, "%04d-%02d-%02d  %02d:%02d:%02d", 2000 + static_cast<int>((time >> 22) & 0x1F),
                      static_cast<int>((time >> 27) & 0xF), static_cast<int>((time >> 17) & 0x1F),
                      static_cast<int>((time >> 12) & 0x1F), static_cast<int>((time >> 6) & 0x3F),
                      static_cast<int>(time & 0x3F));
        return;
    }
    // The low 31 bits, bit 30 acting as the sign.
    int32_t value = static_cast<int32_t>(time << 1) >> 1;
    std::snprintf(text, size, "%d", value);
}

const char *OrvEventName(const sEVET_DATA &event, bool scsiHost)
{
    // An unknown category gives nullptr, while an unknown code in a known category gives
    // EVT_UNKNOWN_EVENT, so callers must handle both.
    switch (event.evCategory) {
    case EVT_RAIDSET:
        return Lookup(htmRaidEvent, event.evCode);
    case EVT_VOLUMESET:
        return Lookup(htmVolEvent, event.evCode);
    case EVT_DEVICE:
        return Lookup(htmDevEvent, event.evCode);
    case EVT_HOST:
        return scsiHost ? Lookup(htmScsiHostEvent, event.evCode) : Lookup(htmIdeHostEvent, event.evCode);
    case EVT_HWMON:
        return Lookup(htmHwMonEvent, event.evCode);
    case EVT_GENERAL:
        return Lookup(htmNewEventStr, event.evCode);
    default:
        return nullptr;
    }
}

void OrvEventDevice(const sEVET_DATA &event, bool sasController, char *text, size_t size)
{
    // With no room nothing is written; otherwise text starts empty, so an unknown category leaves
    // "".
    if (size == 0) {
        return;
    }
    text[0] = '\0';
    switch (event.evCategory) {
    case EVT_DEVICE:
        if (!sasController) {
            // The channel is shown counting from 1: evChannel 0 prints as "IDE Channel #01".
            std::snprintf(text, size, "IDE Channel #%02d", event.evChannel + 1);
            return;
        }
        // On SAS controllers a device event shows its source name, like raid set and volume
        // events.
        [[fallthrough]];
    case EVT_RAIDSET:
    case EVT_VOLUMESET:
    case EVT_GENERAL:
        // The name need not be terminated within its 16 bytes.
        std::snprintf(text, size, "%.*s", static_cast<int>(strnlen(event.evSource, sizeof(event.evSource))),
                      event.evSource);
        return;
    case EVT_HOST:
    case EVT_HWMON:
        // Host and monitor events have no source, so the category name stands in its place.
        std::snprintf(text, size, "%s", OrvEventCategoryName(event.evCategory));
        return;
    default:
        return;
    }
}
