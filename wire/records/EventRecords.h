// The controller's event log records: 32-byte events, 16 to a 512-byte page
// (commands 0x19 poll the counter, 0x1A read a page, 0x24 clear).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little);

constexpr int EVENT_RECORD_SIZE = 32;
constexpr int EVENT_PAGE_SIZE = 512;
constexpr int EVENTS_PER_PAGE = EVENT_PAGE_SIZE / EVENT_RECORD_SIZE;

// Event categories (evCategory).
constexpr uint8_t EVT_RAIDSET = 1;
constexpr uint8_t EVT_VOLUMESET = 2;
constexpr uint8_t EVT_DEVICE = 3;
constexpr uint8_t EVT_HOST = 4;
constexpr uint8_t EVT_HWMON = 5;
constexpr uint8_t EVT_GENERAL = 6;

// Time stamp: bit 31 set marks a calendar time, packed as below.
constexpr uint32_t EVT_TIME_CALENDAR = 0x80000000u;

constexpr uint32_t EventCalendarTime(int year, int month, int day, int hour, int minute, int second)
{
    return EVT_TIME_CALENDAR | (uint32_t(month & 0xF) << 27) | (uint32_t((year - 2000) & 0x1F) << 22) |
           (uint32_t(day & 0x1F) << 17) | (uint32_t(hour & 0x1F) << 12) | (uint32_t(minute & 0x3F) << 6) |
           uint32_t(second & 0x3F);
}

#pragma pack(push, 1)

struct sEVET_DATA {
    uint8_t evCategory;
    uint8_t evCode;
    uint8_t evChannel;  // drive channel of a device event
    uint8_t evReserved3;
    uint32_t evTime;
    uint8_t evReserved8[8];
    char evSource[16];  // raid set, volume set or device name
};

#pragma pack(pop)

static_assert(sizeof(sEVET_DATA) == EVENT_RECORD_SIZE);
static_assert(offsetof(sEVET_DATA, evCategory) == 0);
static_assert(offsetof(sEVET_DATA, evCode) == 1);
static_assert(offsetof(sEVET_DATA, evChannel) == 2);
static_assert(offsetof(sEVET_DATA, evTime) == 4);
static_assert(offsetof(sEVET_DATA, evSource) == 16);
static_assert(EventCalendarTime(2009, 12, 31, 23, 59, 58) ==
              (0x80000000u | (12u << 27) | (9u << 22) | (31u << 17) | (23u << 12) | (59u << 6) | 58u));
