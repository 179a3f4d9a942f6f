/*
 * Turns the raid set, volume and drive states of the health library into the fixed words the
 * screens print. Each function is a switch over its enumeration followed by a fallback return, so
 * a value outside the listed enumerators still yields a text instead of running off the end of the
 * function. DriveUsageText is the only one that can return null, so its callers must test the
 * pointer before printing it.
 */
#include "commands/StateTexts.h"

const char *RaidSetStateText(OrvRaidSetState state)
{
    switch (state) {
    case OrvRaidSetState::Normal:
        return "Normal";
    case OrvRaidSetState::Degraded:
        return "Degraded";
    case OrvRaidSetState::Incomplete:
        return "Incompleted";
    case OrvRaidSetState::Failed:
        return "Failed";
    case OrvRaidSetState::Initializing:
        return "Initializing";
    case OrvRaidSetState::Migrating:
        return "Migrating";
    case OrvRaidSetState::Rebuilding:
        return "Rebuilding";
    case OrvRaidSetState::Checking:
        return "Checking";
    }
    // Reached only for a value that none of the cases lists, which then prints as "Unknown".
    return "Unknown";
}

const char *VolumeStateText(OrvVolumeState state)
{
    switch (state) {
    case OrvVolumeState::Normal:
        return "Normal";
    case OrvVolumeState::Degraded:
        return "Degraded";
    case OrvVolumeState::Initializing:
        return "Initializing";
    case OrvVolumeState::Failed:
        return "Failed";
    case OrvVolumeState::Migrating:
        return "Migrating";
    case OrvVolumeState::Rebuilding:
        return "Rebuilding";
    case OrvVolumeState::NeedInit:
        return "Need Init";
    case OrvVolumeState::NeedMigrate:
        return "Need Migrate";
    case OrvVolumeState::NeedRebuild:
        return "Need Rebuild";
    case OrvVolumeState::Checking:
        return "Checking";
    case OrvVolumeState::NeedCheck:
        return "Need Check";
    case OrvVolumeState::DegradedUnknownWork:
        // This state prints "Degrade", a different word from the plain Degraded state above it.
        return "Degrade";
    case OrvVolumeState::Unknown:
        return "Unknown";
    }
    // Reached only for a value outside the enumerators; Unknown already has its own case above.
    return "Unknown";
}

const char *DriveStateText(OrvDriveUsage usage)
{
    switch (usage) {
    case OrvDriveUsage::Offline:
        return "Offlined";
    case OrvDriveUsage::Failed:
        return "FAILED";
    // Every other usage reads NORMAL here, including Free, HotSpare, Empty and raid set members.
    default:
        return "NORMAL";
    }
}

const char *DriveUsageText(OrvDriveUsage usage, bool jbodMode)
{
    switch (usage) {
    case OrvDriveUsage::RaidSetMember:
        // The caller must check for this null before handing the result to a format such as "%s".
        return nullptr;
    case OrvDriveUsage::PassThroughMember:
        // The same usage is labelled by the controller's mode, so callers pass the current JBOD
        // flag.
        return jbodMode ? "JBOD" : "Pass Through";
    case OrvDriveUsage::PassThrough:
        return "PassThr";
    case OrvDriveUsage::HotSpare:
        return "HotSpare";
    case OrvDriveUsage::Free:
        return "Free";
    case OrvDriveUsage::Offline:
        return "Offlined";
    case OrvDriveUsage::Failed:
        return "Failed";
    case OrvDriveUsage::Empty:
    // An empty slot and no usage at all share one text.
    case OrvDriveUsage::None:
        return "N.A.";
    }
    return "N.A.";
}
