// The screens' fixed texts for the states of lib/OrvHealth.h: "rsf info",
// "vsf info" and "disk info" print exactly these.
#pragma once

#include "lib/OrvHealth.h"

const char *RaidSetStateText(OrvRaidSetState state);
// Without the progress that "vsf info" adds to running work.
const char *VolumeStateText(OrvVolumeState state);
// "NORMAL", "Offlined" or "FAILED".
const char *DriveStateText(OrvDriveUsage usage);
// The usage column; null for a raid set member, which shows its raid set's name.
const char *DriveUsageText(OrvDriveUsage usage, bool jbodMode);
