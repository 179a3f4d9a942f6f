// The one classification of raid-set, volume-set and drive states from the
// controller's records. orvcli's screens and orvstat both name these values,
// each in its own words (the screens' fixed texts, orvstat's stable lowercase
// words), so a screen and an alert never disagree about one state.
#pragma once

#include <cstdint>

#include "wire/records/InfoRecords.h"

// In the order of the rules that pick it; see OrvRaidSetStateOf.
enum class OrvRaidSetState {
    Normal,
    Degraded,
    Incomplete,
    Failed,
    Initializing,
    Migrating,
    Rebuilding,
    Checking,
};

// What a raid set's volume sets say about it.
struct OrvRaidSetVolumes {
    uint32_t states = 0;  // OR of their state words
    int count = 0;
    int failed = 0;

    void Add(uint32_t volumeState)
    {
        states |= volumeState;
        ++count;
        failed += (volumeState & GUI_VOL_FAILED) != 0 ? 1 : 0;
    }
    // Every volume set failed; false without volume sets.
    bool AllFailed() const { return count > 0 && failed == count; }
};

// Not complete: Incomplete; every volume failed: Failed; the degraded word
// set: Degraded; then by the volume states: initialising or needing it,
// migrating or needing it, rebuilding, checking; a volume needing a rebuild:
// Degraded; otherwise Normal.
OrvRaidSetState OrvRaidSetStateOf(const sGUI_RAIDSET &raidSet, const OrvRaidSetVolumes &volumes);

enum class OrvVolumeState {
    Normal,
    Degraded,  // state word 0, the degraded word set
    Initializing,
    Failed,
    Migrating,
    Rebuilding,
    NeedInit,
    NeedMigrate,
    NeedRebuild,
    Checking,
    NeedCheck,
    DegradedUnknownWork,  // only state bits of no known meaning, the degraded word set
    Unknown,              // only state bits of no known meaning
};

// State word 0: Normal, or Degraded with the degraded word set; else the
// first known bit in the order initialising, failed, migrating, rebuilding,
// need init, need migrate, need rebuild, checking, need check.
OrvVolumeState OrvVolumeStateOf(const sGUI_VOLUMESET &volume);
// Initialising, migrating, rebuilding and checking: work whose progress is shown.
bool OrvVolumeStateRunning(OrvVolumeState state);

// What a drive is used for, which also gives its device state.
enum class OrvDriveUsage {
    Empty,              // nothing in the slot (zero low byte of the flags)
    RaidSetMember,      // assigned member of a raid set
    PassThroughMember,  // assigned member with the pass-through flag (a JBOD or pass-through disk)
    PassThrough,
    HotSpare,
    Free,
    Offline,
    Failed,
    None,  // present, no usage flag
};

// In the order of the flags: an assigned member with a raid set; pass-through;
// hot spare; free; offline; failed; otherwise none. A failed flag beside an
// earlier usage does not change that usage.
OrvDriveUsage OrvDriveUsageOf(const sGUI_PHY_DRV &drive);
