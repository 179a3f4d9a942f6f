// The S.M.A.R.T. and drive-test request (command 0x1C) and the layout of its replies.
#pragma once

#include <cstddef>
#include <cstdint>

// Sub-functions of the S.M.A.R.T. request (command 0x1C).
enum SmartSubFunction : uint8_t {
    SMART_READ_DATA = 0,
    SMART_READ_THRESHOLDS = 1,
    SMART_START_OFFLINE = 4,
    SMART_PREPARE_TEST = 8,
    SMART_CHECK_9 = 9,
    SMART_READ_4 = 10,
    SMART_START_RW_TEST = 16,
    SMART_STOP_RW_TEST = 17,
    SMART_RW_TEST_STATE = 18,
};

// Off-line operation arguments of SMART_START_OFFLINE.
constexpr uint8_t SMART_OFFLINE_COLLECTION = 1;
constexpr uint8_t SMART_SHORT_SELF_TEST = 1;
constexpr uint8_t SMART_EXTENDED_SELF_TEST = 2;

// The reply room offered to every S.M.A.R.T. request; attribute and threshold
// pages are the first 512 bytes of a 514-byte reply.
constexpr int SMART_REPLY_SIZE = 514;
constexpr int SMART_PAGE_SIZE = 512;
constexpr int SMART_RW_STATE_SIZE = 18;
constexpr int SMART_RW_STATE_SHORT_SIZE = 12;

// Offsets in the ATA attribute and threshold pages.
constexpr int SMART_ENTRY_FIRST = 2;
constexpr int SMART_ENTRY_SIZE = 12;
constexpr int SMART_ENTRIES = 30;
constexpr int SMART_SELF_TEST_STATUS = 363;

// Read/write test states (byte 1 of the state reply).
constexpr uint8_t SMART_RW_DONE = 4;
constexpr uint8_t SMART_RW_RUNNING = 5;

#pragma pack(push, 1)
// Parameters of command 0x1C.
struct _SMART_REQ {
    uint8_t smrSubFunction;
    char smrSignature[4];  // "SmrT"
    uint8_t smrChannel;
    uint8_t smrArgument;  // SMART_START_OFFLINE and SMART_START_RW_TEST only
};
#pragma pack(pop)
static_assert(sizeof(_SMART_REQ) == 7);
static_assert(offsetof(_SMART_REQ, smrSignature) == 1);
static_assert(offsetof(_SMART_REQ, smrChannel) == 5);
static_assert(offsetof(_SMART_REQ, smrArgument) == 6);
