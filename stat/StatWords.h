// orvstat's stable lowercase words for the states of lib/OrvHealth.h, as the
// JSON document, the metrics' state labels and the JSON Schema give them.
#pragma once

#include "lib/OrvHealth.h"

const char *StatRaidSetWord(OrvRaidSetState state);
const char *StatVolumeWord(OrvVolumeState state);
// "none", "initializing", "migrating", "rebuilding" or "checking".
const char *StatVolumeWorkWord(OrvVolumeState state);
const char *StatDriveUsageWord(OrvDriveUsage usage);
// "normal", "offline", "failed" or "empty".
const char *StatDriveStateWord(OrvDriveUsage usage);
