// The controller's event ring: the newest events first, at most the capacity
// of the system information record, and the counter the host polls.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "wire/records/EventRecords.h"

class CSimEventLog {
public:
    // capacity: events kept, a multiple of 16 from 16 to 4096.
    explicit CSimEventLog(uint32_t capacity = 256);

    void Add(const sEVET_DATA &event);
    void Clear();

    // The counter the host polls: events recorded so far, wrapping at 256, or
    // at the capacity when the ring is smaller, because the host counts the
    // new events of a wrapped counter as capacity + current - last.
    uint8_t Counter() const { return static_cast<uint8_t>(total % (capacity < 256 ? capacity : 256)); }
    uint32_t Capacity() const { return capacity; }
    uint32_t PageCount() const { return capacity / EVENTS_PER_PAGE; }
    size_t Size() const { return events.size(); }
    uint64_t Total() const { return total; }
    // The n-th newest event (0 = newest); n must be below Size().
    const sEVET_DATA &Newest(size_t n) const { return events[n]; }

    // Page j as the host reads it: entry e holds the (16 j + 15 - e)-th newest
    // event, so that the host, reading pages from 0 and each page from its
    // last entry, lists the newest event first. Absent events are zero.
    void Page(uint32_t j, uint8_t out[EVENT_PAGE_SIZE]) const;

    // For restoring a saved state: the events newest first, and the total.
    void Restore(const std::deque<sEVET_DATA> &newestFirst, uint64_t recorded);
    const std::deque<sEVET_DATA> &Events() const { return events; }

private:
    uint32_t capacity;
    uint64_t total = 0;
    std::deque<sEVET_DATA> events;  // newest first
};

// An event record with its source name cut or padded to 16 characters.
sEVET_DATA SimMakeEvent(uint8_t category, uint8_t code, uint8_t channel, uint32_t time, const std::string &source);
