// Steps shared by the raid-set and volume-set commands: finding the raid set
// a user's number names, selecting drives by the user's numbers, and the
// small tests and texts both command words use.
#pragma once

#include <cstdint>

#include "commands/COrvlibCLI.h"
#include "wire/records/ArrayRecords.h"

namespace ArrayCmd {

// A raid set as the user numbered it, and what the controller calls it.
struct RaidSetChoice {
    int number = 0;        // 1-based position in the raid-set map
    uint32_t raidSet = 0;  // the controller's raid set number
    sGUI_RAIDSET record{};
};

// Reads raid=N and finds entry N of a fresh raid-set map. Returns 0 when
// found; otherwise the handler's result, its message already printed.
int LookUpRaidSet(COrvlibCLI &cli, int argc, char **argv, RaidSetChoice &choice);

// A volume set as the user numbered it, and what the controller calls it.
struct VolumeSetChoice {
    int number = 0;          // 1-based position in the volume-set map
    uint32_t volumeSet = 0;  // the controller's volume set number
    sGUI_VOLUMESET record{};
};

// Reads vol=N and finds entry N of a fresh volume-set map. Returns 0 when
// found; otherwise the handler's result (a failed map build returns its
// status without a message).
int LookUpVolumeSet(COrvlibCLI &cli, int argc, char **argv, VolumeSetChoice &choice);

// A drive test: null when the drive may be used, else the message format
// (with one %d for the drive number as typed).
using DriveTest = const char *(*)(const sGUI_PHY_DRV &drive);
const char *FreeDriveTest(const sGUI_PHY_DRV &drive);
const char *HotSpareDriveTest(const sGUI_PHY_DRV &drive);

// The chosen drives as the library takes them: a channel mask, or the
// enclosure and slot pairs of a SAS controller in the order typed.
struct DriveSelection {
    int count = 0;  // drive numbers selected
    uint32_t mask = 0;
    _DEVICE_LIST devices{};
};

// Reads drv= (a list, or "all") against a fresh device map and applies the
// test to every drive. Returns 0 when every drive passes; otherwise the
// handler's result, its message already printed where the command prints one.
int SelectDrives(COrvlibCLI &cli, int argc, char **argv, DriveTest test, DriveSelection &selection);

bool IsSasController(const COrvlibCLI &cli);

// One raid set's part of a Raid30/50/60 volume set.
inline bool IsSpanPart(const sGUI_VOLUMESET &volume)
{
    return (volume.gvsFlags & (GUI_VOL_SPAN_PART | GUI_VOL_SPANNING)) == GUI_VOL_SPAN_PART;
}

// Whether any volume set of the raid set reads as a part of a Raid30/50/60
// volume; volumes that cannot be read are passed over.
bool HoldsSpanPart(COrvlibCLI &cli, const sGUI_RAIDSET &raidSet);

// A 16-byte name field from name=: 16 spaces overwritten by the first (at
// most) 16 characters of the value; false when name= is absent.
bool ReadNameField(int argc, char **argv, char (&field)[17]);

// Decimal gigabytes of a sector count, as the screens print them.
inline double SectorsToGB(uint64_t sectors)
{
    return static_cast<double>(sectors) * 512 / 1000 / 1000 / 1000;
}

}  // namespace ArrayCmd
