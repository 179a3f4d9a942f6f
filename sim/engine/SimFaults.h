// Faults a test can ask of the simulated controller. Counts are of requests
// received, from 1; "every N-th" with N = 1 hits every request, 0 none.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "sim/model/SimModelTypes.h"

// A drive that fails once the controller has answered a number of requests.
struct sSimDriveFault {
    CSimDriveAddr addr;
    uint64_t afterRequests = 0;
    bool done = false;
};

struct sSimFaultOptions {
    uint32_t dropEvery = 0;                   // the reply to every N-th request is lost
    uint32_t duplicateEvery = 0;              // the reply to every N-th request is sent twice
    uint32_t corruptEvery = 0;                // the reply to every N-th request carries a wrong checksum
    uint32_t delayMs = 0;                     // replies are held back this long
    uint32_t delayEvery = 1;                  // which replies delayMs holds back: every N-th (1: all)
    uint32_t splitBytes = 0;                  // replies go out in pieces of at most this many bytes (0: whole)
    std::optional<uint64_t> silentAfter;      // no answer at all after this many requests
    std::map<uint8_t, uint8_t> forcedStatus;  // command code -> status reply, without executing it
    std::vector<sSimDriveFault> failDrives;   // drives to fail while serving

    bool Any() const
    {
        return dropEvery || duplicateEvery || corruptEvery || delayMs || splitBytes || silentAfter ||
               !forcedStatus.empty() || !failDrives.empty();
    }
};
