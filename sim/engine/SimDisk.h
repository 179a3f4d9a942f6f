// Single drives on the simulated controller: pass-through disks and the
// identify light (commands 0x40 to 0x43), and the S.M.A.R.T. data and drive
// tests of command 0x1C.
#pragma once

#include <cstdint>

#include "sim/engine/SimCommandTable.h"

void SimAddPassthroughCommands(CSimCommandTable &table);  // 0x40 .. 0x43
void SimAddSmartCommands(CSimCommandTable &table);        // 0x1C

// Event codes of the device category for pass-through disks.
enum SimDeviceEvent : uint8_t {
    SIM_EVT_PASSTHROUGH_CREATED = 10,
    SIM_EVT_PASSTHROUGH_MODIFIED = 11,
    SIM_EVT_PASSTHROUGH_DELETED = 12,
};
