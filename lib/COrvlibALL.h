// Layer of the per-controller object whose virtual operations follow those of
// COrvlib in the operation table (password read, unit serial numbers, taking
// a raid set offline).
#pragma once

#include "lib/COrvlibSMART.h"

class COrvlibALL : public COrvlibSMART {
public:
    COrvlibALL() = default;

    // Slot 95: command 0x56, takes a raid set offline.
    virtual uint32_t OrvOfflineRaidSet(char raidSet);
};
