/*
 * Keeps the event ring as a deque with the newest event at the front, trimmed to the capacity,
 * plus a total of events ever recorded that survives trimming and feeds the host's counter.
 */
#include "sim/model/SimEventLog.h"

#include <algorithm>
#include <cstring>

CSimEventLog::CSimEventLog(uint32_t capacity) : capacity(capacity) {}

void CSimEventLog::Add(const sEVET_DATA &event)
{
    events.push_front(event);
    if (events.size() > capacity) {
        events.pop_back();
    }
    total++;
}

void CSimEventLog::Clear()
{
    events.clear();
    total = 0;
}

void CSimEventLog::Page(uint32_t j, uint8_t out[EVENT_PAGE_SIZE]) const
{
    memset(out, 0, EVENT_PAGE_SIZE);
    for (int e = 0; e < EVENTS_PER_PAGE; e++) {
        // Entry e takes the event of age 16 j + 15 − e: on page 0, entry 15 is the newest event
        // and entry 0 the sixteenth newest.
        size_t age = static_cast<size_t>(j) * EVENTS_PER_PAGE + (EVENTS_PER_PAGE - 1 - e);
        if (age < events.size()) {
            memcpy(out + e * EVENT_RECORD_SIZE, &events[age], EVENT_RECORD_SIZE);
        }
    }
}

void CSimEventLog::Restore(const std::deque<sEVET_DATA> &newestFirst, uint64_t recorded)
{
    events = newestFirst;
    while (events.size() > capacity) {
        events.pop_back();
    }
    // The total never falls below the number of events kept.
    total = std::max<uint64_t>(recorded, events.size());
}

sEVET_DATA SimMakeEvent(uint8_t category, uint8_t code, uint8_t channel, uint32_t time, const std::string &source)
{
    sEVET_DATA event{};
    event.evCategory = category;
    event.evCode = code;
    event.evChannel = channel;
    event.evTime = time;
    memset(event.evSource, ' ', sizeof(event.evSource));
    memcpy(event.evSource, source.data(), std::min(source.size(), sizeof(event.evSource)));
    return event;
}
