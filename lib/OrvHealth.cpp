/*
 * Classifies raid-set, volume-set and drive records into single enum values. Each function tests
 * its rules in a fixed order and returns on the first match, so the order of the tests decides the
 * outcome whenever several flags are set at once. A raid set's state combines its own record with
 * an OrvRaidSetVolumes, which the caller fills by calling Add once for each of the set's volume
 * sets.
 */
#include "lib/OrvHealth.h"

OrvRaidSetState OrvRaidSetStateOf(const sGUI_RAIDSET &raidSet, const OrvRaidSetVolumes &volumes)
{
    if ((raidSet.grsState & GUI_RAIDSET_COMPLETE) == 0) {
        return OrvRaidSetState::Incomplete;
    }
    // This test comes before the degraded word, so a set whose volumes have all failed reads
    // Failed even when it is also degraded.
    if (volumes.AllFailed()) {
        return OrvRaidSetState::Failed;
    }
    if (raidSet.grsDegraded != 0) {
        return OrvRaidSetState::Degraded;
    }
    const uint32_t states = volumes.states;
    if (states & (GUI_VOL_INITIALIZING | GUI_VOL_NEED_INIT)) {
        return OrvRaidSetState::Initializing;
    }
    if (states & (GUI_VOL_MIGRATING | GUI_VOL_NEED_MIGRATE)) {
        return OrvRaidSetState::Migrating;
    }
    if (states & GUI_VOL_REBUILDING) {
        return OrvRaidSetState::Rebuilding;
    }
    if (states & GUI_VOL_CHECKING) {
        return OrvRaidSetState::Checking;
    }
    // need-rebuild is tested last, so active work takes precedence. For example, REBUILDING
    // together with NEED_REBUILD gives Rebuilding.
    if (states & GUI_VOL_NEED_REBUILD) {
        return OrvRaidSetState::Degraded;
    }
    return OrvRaidSetState::Normal;
}

OrvVolumeState OrvVolumeStateOf(const sGUI_VOLUMESET &volume)
{
    const uint32_t state = volume.gvsState;
    if (state == 0) {
        return volume.gvsDegraded != 0 ? OrvVolumeState::Degraded : OrvVolumeState::Normal;
    }
    // The first listed bit that is set wins. For example, INITIALIZING together with FAILED gives
    // Initializing.
    static const struct {
        uint32_t bit;
        OrvVolumeState state;
    } order[] = {
        {GUI_VOL_INITIALIZING, OrvVolumeState::Initializing}, {GUI_VOL_FAILED, OrvVolumeState::Failed},
        {GUI_VOL_MIGRATING, OrvVolumeState::Migrating},       {GUI_VOL_REBUILDING, OrvVolumeState::Rebuilding},
        {GUI_VOL_NEED_INIT, OrvVolumeState::NeedInit},        {GUI_VOL_NEED_MIGRATE, OrvVolumeState::NeedMigrate},
        {GUI_VOL_NEED_REBUILD, OrvVolumeState::NeedRebuild},  {GUI_VOL_CHECKING, OrvVolumeState::Checking},
        {GUI_VOL_NEED_CHECK, OrvVolumeState::NeedCheck},
    };
    for (const auto &entry : order) {
        if (state & entry.bit) {
            return entry.state;
        }
    }
    // This point is reached only when the state word is nonzero but none of the known bits is set.
    return volume.gvsDegraded != 0 ? OrvVolumeState::DegradedUnknownWork : OrvVolumeState::Unknown;
}

bool OrvVolumeStateRunning(OrvVolumeState state)
{
    return state == OrvVolumeState::Initializing || state == OrvVolumeState::Migrating ||
           state == OrvVolumeState::Rebuilding || state == OrvVolumeState::Checking;
}

OrvDriveUsage OrvDriveUsageOf(const sGUI_PHY_DRV &drive)
{
    const uint16_t flags = drive.gpdFlags;
    // Only the low byte decides whether the slot is empty; bits set in the high byte alone still
    // count as Empty.
    if ((flags & 0xFF) == 0) {
        return OrvDriveUsage::Empty;
    }
    const uint16_t member = GUI_DRV_ASSIGNED | GUI_DRV_RAID_MEMBER;
    // Membership needs both bits and a real raid-set index; the pass-through flag then splits
    // JBOD-style members from ordinary ones.
    if ((flags & member) == member && drive.gpdRaidSet != GUI_NO_RAIDSET_INDEX) {
        return (flags & GUI_DRV_PASSTHROUGH) ? OrvDriveUsage::PassThroughMember : OrvDriveUsage::RaidSetMember;
    }
    if (flags & GUI_DRV_PASSTHROUGH) {
        return OrvDriveUsage::PassThrough;
    }
    if (flags & GUI_DRV_HOTSPARE) {
        return OrvDriveUsage::HotSpare;
    }
    if (flags & GUI_DRV_FREE) {
        return OrvDriveUsage::Free;
    }
    if (flags & GUI_DRV_OFFLINE) {
        return OrvDriveUsage::Offline;
    }
    if (flags & GUI_DRV_FAILED) {
        return OrvDriveUsage::Failed;
    }
    return OrvDriveUsage::None;
}
