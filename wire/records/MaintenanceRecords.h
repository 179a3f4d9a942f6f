// Maintenance requests: firmware blocks through the memory channel (command
// 0x1F, sub-function 0), logo pages (command 0x18) and the controller clock
// (command 0x1D).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "wire/records/SetupRecords.h"

static_assert(std::endian::native == std::endian::little);

// Firmware blocks: 512 image bytes each, numbered from 0 in 15 bits; the last
// block carries ORV_FIRMWARE_LAST_BLOCK in its high byte.
constexpr int ORV_FIRMWARE_BLOCK_SIZE = 512;
constexpr int ORV_FIRMWARE_MAX_BLOCKS = 0x8000;
constexpr uint8_t ORV_FIRMWARE_LAST_BLOCK = 0x80;
// The largest image a load can number: 16 MiB.
constexpr int64_t ORV_FIRMWARE_MAX_IMAGE = int64_t{ORV_FIRMWARE_BLOCK_SIZE} * ORV_FIRMWARE_MAX_BLOCKS;
// Bytes of a block request besides its data: the header and the zero after the data.
constexpr int ORV_FIRMWARE_BLOCK_OVERHEAD = 14;

// Logo area: pages of 2000 bytes, 4 of them (32 on SAS controllers); page 0
// starts with the image length, low byte first.
constexpr int ORV_LOGO_PAGE_SIZE = 2000;
constexpr int ORV_LOGO_PAGES = 4;
constexpr int ORV_LOGO_PAGES_SAS = 32;
constexpr uint8_t ORV_LOGO_CLEAR_PAGE = 255;  // page number of a clear request, sent without data
inline constexpr uint8_t ORV_LOGO_MARKER[4] = {0x55, 0xAA, 0xA5, 0x5A};

#pragma pack(push, 1)

// Firmware block request: the parameter bytes of command 0x1F. A block of n
// bytes is sent as the first n + 13 bytes followed by one zero byte.
struct sFIRMWARE_BLOCK_REQ {
    uint8_t fbCodeLength;              // 8
    char fbCode[ORV_ACCESS_CODE_LEN];  // ORV_MEMORY_CHANNEL_CODE
    uint8_t fbFunction;                // MC_FIRMWARE_BLOCK
    uint8_t fbZero;
    uint8_t fbBlockLow;
    uint8_t fbBlockHigh;  // the block number's high 7 bits, ORV_FIRMWARE_LAST_BLOCK on the last block
    uint8_t fbData[ORV_FIRMWARE_BLOCK_SIZE + 1];  // the data, then the closing zero
};

// Logo page request: the parameter bytes of command 0x18 (a clear request
// stops after the marker).
struct sLOGO_PAGE_REQ {
    uint8_t lpPage;
    uint8_t lpMarker[4];  // ORV_LOGO_MARKER
    uint8_t lpData[ORV_LOGO_PAGE_SIZE];
};

// Controller time request: the parameter bytes of command 0x1D, local time.
struct sTIME_REQ {
    uint8_t tmCodeLength;              // 8
    char tmCode[ORV_ACCESS_CODE_LEN];  // ORV_VENDOR_CODE
    uint8_t tmYear;                    // year - 2000
    uint8_t tmMonth;                   // 1 to 12
    uint8_t tmDay;
    uint8_t tmHour;
    uint8_t tmMinute;
    uint8_t tmSecond;
};

#pragma pack(pop)

static_assert(sizeof(sFIRMWARE_BLOCK_REQ) == ORV_FIRMWARE_BLOCK_SIZE + ORV_FIRMWARE_BLOCK_OVERHEAD);
static_assert(offsetof(sFIRMWARE_BLOCK_REQ, fbCodeLength) == 0);
static_assert(offsetof(sFIRMWARE_BLOCK_REQ, fbCode) == 1);
static_assert(offsetof(sFIRMWARE_BLOCK_REQ, fbFunction) == 9);
static_assert(offsetof(sFIRMWARE_BLOCK_REQ, fbZero) == 10);
static_assert(offsetof(sFIRMWARE_BLOCK_REQ, fbBlockLow) == 11);
static_assert(offsetof(sFIRMWARE_BLOCK_REQ, fbBlockHigh) == 12);
static_assert(offsetof(sFIRMWARE_BLOCK_REQ, fbData) == 13);
static_assert(sizeof(sLOGO_PAGE_REQ) == 5 + ORV_LOGO_PAGE_SIZE);
static_assert(offsetof(sLOGO_PAGE_REQ, lpPage) == 0);
static_assert(offsetof(sLOGO_PAGE_REQ, lpMarker) == 1);
static_assert(offsetof(sLOGO_PAGE_REQ, lpData) == 5);
static_assert(sizeof(sTIME_REQ) == 15);
static_assert(offsetof(sTIME_REQ, tmCode) == 1);
static_assert(offsetof(sTIME_REQ, tmYear) == 9);
static_assert(offsetof(sTIME_REQ, tmMonth) == 10);
static_assert(offsetof(sTIME_REQ, tmDay) == 11);
static_assert(offsetof(sTIME_REQ, tmHour) == 12);
static_assert(offsetof(sTIME_REQ, tmMinute) == 13);
static_assert(offsetof(sTIME_REQ, tmSecond) == 14);
