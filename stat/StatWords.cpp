/*
 * Maps the states of lib/OrvHealth.h to the fixed lowercase words that orvstat prints. The first
 * four functions switch over the enumerators with no default, so a value outside them reaches the
 * word after the switch. StatDriveStateWord folds every usage into four words. StatVolumeWorkWord
 * reuses StatVolumeWord for states that OrvVolumeStateRunning accepts.
 */
#include "stat/StatWords.h"

const char *StatRaidSetWord(OrvRaidSetState state)
{
    switch (state) {
    case OrvRaidSetState::Normal:
        return "normal";
    case OrvRaidSetState::Degraded:
        return "degraded";
    case OrvRaidSetState::Incomplete:
        return "incomplete";
    case OrvRaidSetState::Failed:
        return "failed";
    case OrvRaidSetState::Initializing:
        return "initializing";
    case OrvRaidSetState::Migrating:
        return "migrating";
    case OrvRaidSetState::Rebuilding:
        return "rebuilding";
    case OrvRaidSetState::Checking:
        return "checking";
    }
    // Reached only by a value that matches none of the listed enumerators, for example one cast
    // from a controller number.
    return "unknown";
}

const char *StatVolumeWord(OrvVolumeState state)
{
    switch (state) {
    case OrvVolumeState::Normal:
        return "normal";
    case OrvVolumeState::Degraded:
    // Both degraded states print the same word, so the labels keep one value for a degraded
    // volume.
    case OrvVolumeState::DegradedUnknownWork:
        return "degraded";
    case OrvVolumeState::Initializing:
        return "initializing";
    case OrvVolumeState::Failed:
        return "failed";
    case OrvVolumeState::Migrating:
        return "migrating";
    case OrvVolumeState::Rebuilding:
        return "rebuilding";
    case OrvVolumeState::NeedInit:
        return "need_init";
    case OrvVolumeState::NeedMigrate:
        return "need_migrate";
    case OrvVolumeState::NeedRebuild:
        return "need_rebuild";
    case OrvVolumeState::Checking:
        return "checking";
    case OrvVolumeState::NeedCheck:
        return "need_check";
    case OrvVolumeState::Unknown:
        return "unknown";
    }
    return "unknown";
}

const char *StatVolumeWorkWord(OrvVolumeState state)
{
    // For example, Rebuilding gives "rebuilding" when OrvVolumeStateRunning accepts it. Any state
    // it rejects, Normal included, gives "none".
    return OrvVolumeStateRunning(state) ? StatVolumeWord(state) : "none";
}

const char *StatDriveUsageWord(OrvDriveUsage usage)
{
    switch (usage) {
    case OrvDriveUsage::Empty:
        return "empty";
    case OrvDriveUsage::RaidSetMember:
        return "raid_set";
    case OrvDriveUsage::PassThroughMember:
    // A pass-through member and a pass-through drive share one word.
    case OrvDriveUsage::PassThrough:
        return "pass_through";
    case OrvDriveUsage::HotSpare:
        return "hot_spare";
    case OrvDriveUsage::Free:
        return "free";
    case OrvDriveUsage::Offline:
        return "offline";
    case OrvDriveUsage::Failed:
        return "failed";
    case OrvDriveUsage::None:
        return "none";
    }
    return "none";
}

const char *StatDriveStateWord(OrvDriveUsage usage)
{
    switch (usage) {
    case OrvDriveUsage::Empty:
        return "empty";
    case OrvDriveUsage::Offline:
        return "offline";
    case OrvDriveUsage::Failed:
        return "failed";
    // Every other usage, including a raid set member, a hot spare, a free drive and None, counts
    // as "normal".
    default:
        return "normal";
    }
}
