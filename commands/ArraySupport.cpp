/*
 * Turns the user's raid=, vol=, drv= and name= words into the records and drive lists that the
 * library calls take. Each lookup builds a fresh map through the controller object and indexes it
 * by the user's 1-based number, so a number is checked only against the map as it stands at that
 * call. SelectDrives is the main path: it reads the drive numbers and fetches each drive's record
 * from the device map. It then runs the caller's DriveTest on the record and packs the drive
 * either as a channel bit or, on a SAS controller, as an enclosure and slot pair.
 */
#include "commands/ArraySupport.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <vector>

namespace ArrayCmd {

namespace {

// Width of DriveSelection::mask: bit n stands for channel n, so slots 32 and up have no bit.
constexpr int kMaskBits = 32;

// The drive record of the user's drive number; numbers outside the map
// read as an empty slot, like the unused entries of the zeroed map.
const _DRV_MAP_ENTRY &EntryOfNumber(const _DRV_MAP &map, int number)
{
    static const _DRV_MAP_ENTRY empty{};
    // Number 0, negatives and numbers past GUI_MAP_ENTRIES all land here. A drive test then sees a
    // gpdFlags of 0, so FreeDriveTest answers "Not Available" and HotSpareDriveTest answers "Not A
    // HotSpare Disk".
    if (number < 1 || number > GUI_MAP_ENTRIES) {
        return empty;
    }
    // The map is 0-based: drive 1 is dmEntries[0].
    return map.dmEntries[number - 1];
}

// The drive numbers typed: a list, or every drive of the map for "all".
bool ReadDriveNumbers(int argc, char **argv, const _DRV_MAP &map, std::vector<int> &numbers)
{
    // Callers must have found drv= already; without it the index here would be negative.
    const int index = CUtility::FoundTargetArg(argc, argv, "drv=");
    // The "all" test ignores case, so ALL and All also select every drive.
    if (strcasecmp(argv[index] + strlen("drv="), "all") == 0) {
        numbers.clear();
        // Numbers 1 to dmCount, in map order; an empty map gives an empty list and so a selection
        // of zero drives.
        for (uint32_t n = 1; n <= map.dmCount; ++n) {
            numbers.push_back(static_cast<int>(n));
        }
        return true;
    }
    // Any other value goes to the list parser, and the caller reports its false answer as Invalid
    // Parameter.
    return CUtility::GetArgArrayValue(argc, argv, "drv=", &numbers);
}

}  // namespace

bool IsSasController(const COrvlibCLI &cli)
{
    return cli.GetCachedSysInfo().gsiControllerType == ORV_CONTROLLER_SAS;
}

int LookUpRaidSet(COrvlibCLI &cli, int argc, char **argv, RaidSetChoice &choice)
{
    int32_t number = 0;
    // A missing raid= prints its own message and returns 1 before the controller is touched.
    if (!CUtility::GetArgIntValue(argc, argv, "raid=", number)) {
        CUtility::ErrMsg("RaidSet# Is Missing");
        return 1;
    }
    auto map = std::make_unique<_RAID_MAP>();
    const uint32_t status = cli.OrvHelpBuildRaidSetMap(map.get());
    if (status != ORV_SUCCESS) {
        // Unlike LookUpVolumeSet, a failed map build is reported here before its status is
        // returned.
        return CUtility::ReportStatus(status);
    }
    // Example: with three raid sets, raid=3 reads rmEntries[2], and raid=0 or raid=4 is refused as
    // no such device. The cast to uint32_t comes after number < 1 is ruled out, so a negative
    // value never wraps into range.
    if (number < 1 || static_cast<uint32_t>(number) > map->rmCount) {
        return CUtility::ReportStatus(ORV_NO_SUCH_DEVICE);
    }
    choice.number = number;
    choice.raidSet = map->rmEntries[number - 1].rmeRaidSet;
    choice.record = map->rmEntries[number - 1].rmeRecord;
    return 0;
}

int LookUpVolumeSet(COrvlibCLI &cli, int argc, char **argv, VolumeSetChoice &choice)
{
    int32_t number = 0;
    if (!CUtility::GetArgIntValue(argc, argv, "vol=", number)) {
        CUtility::ErrMsg("VolumeSet# Is Missing.");
        return 1;
    }
    auto map = std::make_unique<_VOL_MAP>();
    const uint32_t status = cli.OrvHelpBuildVolumeSetMap(map.get());
    if (status != ORV_SUCCESS) {
        return static_cast<int>(status);
    }
    // Same 1-based range check as LookUpRaidSet, against vmCount.
    if (number < 1 || static_cast<uint32_t>(number) > map->vmCount) {
        return CUtility::ReportStatus(ORV_NO_SUCH_DEVICE);
    }
    choice.number = number;
    choice.volumeSet = map->vmEntries[number - 1].vmeVolumeSet;
    choice.record = map->vmEntries[number - 1].vmeRecord;
    return 0;
}

const char *FreeDriveTest(const sGUI_PHY_DRV &drive)
{
    // The free flag is tested first, so a drive without it reads as not available even when it
    // also belongs to a raid set.
    if ((drive.gpdFlags & GUI_DRV_FREE) == 0) {
        return "Drive %d Is Not Available";
    }
    if (drive.gpdRaidSet != GUI_NO_RAIDSET_INDEX) {
        return "Drive %d Is Not Free";
    }
    return nullptr;
}

const char *HotSpareDriveTest(const sGUI_PHY_DRV &drive)
{
    if ((drive.gpdFlags & GUI_DRV_HOTSPARE) == 0) {
        return "Drive %d Is Not A HotSpare Disk";
    }
    return nullptr;
}

int SelectDrives(COrvlibCLI &cli, int argc, char **argv, DriveTest test, DriveSelection &selection)
{
    // Only presence is checked here; the value is parsed after the map is built.
    if (CUtility::FoundTargetArg(argc, argv, "drv=") < 0) {
        CUtility::ErrMsg("Drive# Is Missing");
        return 1;
    }
    auto map = std::make_unique<_DRV_MAP>();
    const uint32_t status = cli.OrvHelpBuildDeviceMap(map.get());
    if (status != ORV_SUCCESS) {
        return static_cast<int>(status);
    }
    std::vector<int> numbers;
    if (!ReadDriveNumbers(argc, argv, *map, numbers)) {
        CUtility::ErrMsg("Invalid Parameter");
        return 1;
    }
    // The controller type decides how the selection is packed below: SAS drives go into the device
    // list, others into the channel mask.
    const bool sas = IsSasController(cli);
    // The device list holds GUI_MAX_DEVICES pairs; a longer list cannot be sent whole.
    if (sas && numbers.size() > static_cast<size_t>(GUI_MAX_DEVICES)) {
        CUtility::ErrMsg("Invalid Parameter");
        return 1;
    }
    // Cleared before the loop, so a refusal part way through leaves the earlier drives in the
    // selection; the selection holds a full answer only when 0 is returned.
    selection = DriveSelection{};
    for (const int number : numbers) {
        const _DRV_MAP_ENTRY &entry = EntryOfNumber(*map, number);
        // The caller's test runs first; the slot check below is added only for a drive the test
        // passed, and only on a non-SAS controller.
        const char *refusal = test(entry.dmeDrive);
        // A channel beyond the mask's 32 bits cannot be named in a request.
        if (refusal == nullptr && !sas && entry.dmeSlot >= kMaskBits) {
            refusal = "Drive %d Is Not Available";
        }
        if (refusal != nullptr) {
            CUtility::ErrMsg(refusal, number);
            return 1;
        }
        if (sas) {
            // Each number adds one pair, so dlCount stays within GUI_MAX_DEVICES after the length
            // check above.
            selection.devices.dlDevices[selection.devices.dlCount++] = {entry.dmeEnclosure, entry.dmeSlot};
        } else {
            // Example: drives in slots 0 and 3 give mask 0x9.
            selection.mask |= 1u << entry.dmeSlot;
        }
        ++selection.count;
    }
    return 0;
}

bool HoldsSpanPart(COrvlibCLI &cli, const sGUI_RAIDSET &raidSet)
{
    // Stops at the first span part found; a raid set with no volumes answers false.
    const int volumes = COrvlibEx::RaidSetVolumeCount(raidSet);
    for (int i = 0; i < volumes; ++i) {
        sGUI_VOLUMESET volume{};
        if (cli.OrvGetVolSetInfo(COrvlibEx::RaidSetVolume(raidSet, i), &volume) == ORV_SUCCESS && IsSpanPart(volume)) {
            return true;
        }
    }
    return false;
}

bool ReadNameField(int argc, char **argv, char (&field)[17])
{
    // Sized for the longest word the parser hands back, plus its terminator.
    char value[CUtility::kMaxWordLength + 1] = {};
    if (!CUtility::GetArgStringValue(argc, argv, "name=", value)) {
        return false;
    }
    // The field is blank-padded and always terminated at byte 16, and the copy itself adds no
    // terminator. Example: name=Data gives "Data" followed by 12 spaces.
    std::memset(field, ' ', 16);
    field[16] = 0;
    std::memcpy(field, value, std::min<size_t>(std::strlen(value), 16));
    return true;
}

}  // namespace ArrayCmd
