// Single drives on the simulated controller: pass-through disks and the
// identify light (commands 0x40 to 0x43), and the S.M.A.R.T. data and drive
// tests of command 0x1C.
#pragma once

#include <cstdint>

#include "sim/SimCommandTable.h"

void SimAddPassthroughCommands(CSimCommandTable &table);  // 0x40 .. 0x43
void SimAddSmartCommands(CSimCommandTable &table);        // 0x1C

// Event codes of the device category for pass-through disks.
enum SimDeviceEvent : uint8_t {
    SIM_EVT_PASSTHROUGH_CREATED = 10,
    SIM_EVT_PASSTHROUGH_MODIFIED = 11,
    SIM_EVT_PASSTHROUGH_DELETED = 12,
};

// How long the drive tests run on the controller's clock.
constexpr uint64_t SIM_SHORT_TEST_MICROS = 2000000;
constexpr uint64_t SIM_EXTENDED_TEST_MICROS = 10000000;
constexpr uint64_t SIM_RW_TEST_MICROS_PER_PERCENT = 200000;
// The read/write test state after a stop (beside SMART_RW_DONE and SMART_RW_RUNNING).
constexpr uint8_t SIM_RW_STOPPED = 6;
