// rsf info: the raid-set screens, a list of every raid set or the details of one.
#include <cstring>
#include <memory>
#include <string>

#include "commands/ArraySupport.h"
#include "commands/COrvlibCLI.h"
#include "commands/StateTexts.h"

namespace {

// The 43-wide rule frames the one-set detail block, and the 79-wide rule frames the table of all
// sets.
const char kRule43[] = "===========================================\n";
const char kRule79[] = "===============================================================================\n";

// Member channels as one character each: x for a missing member, 1 to 9 for
// channels 0 to 8, then A, B, ... for channels 9 and on.
std::string DiskChannels(const sGUI_RAIDSET &raidSet)
{
    std::string text;
    // The length comes from the library helper, not from grsMemberCount, and can include missing
    // members, which show as x.
    const int members = COrvlibEx::RaidSetMemberListLength(raidSet);
    for (int i = 0; i < members; ++i) {
        const int channel = raidSet.grsMembers[i];
        if (channel == GUI_MISSING_MEMBER) {
            text += 'x';
        } else if (channel <= 8) {
            text += std::to_string(channel + 1);
        } else {
            // Channel 9 gives 9 + 0x38 = 0x41, the letter A. Any value past the printable range,
            // 0x7F and above, shows as ?.
            const int shown = channel + 0x38;
            text += shown < 0x7F ? static_cast<char>(shown) : '?';
        }
    }
    return text;
}

}  // namespace

// Copies and masks the name, works out the raw capacities, and reads each volume's state to find
// the raid set state. It then prints either a detail block (detail nonzero) or one table row in
// the SAS or non-SAS layout. It returns 0, or the reported status of the first volume read that
// fails.
int COrvlibCLI::ShowRaidSetInfo(int position, sGUI_RAIDSET &raidSet, unsigned int detail)
{
    char name[17] = {};
    // grsName fills 16 bytes with no terminator guaranteed; the zeroed 17th byte ends the string.
    std::memcpy(name, raidSet.grsName, 16);
    MaskControls(name);
    const uint64_t minDisk = raidSet.grsMinDiskSize;
    const uint64_t members = raidSet.grsMemberCount;
    const double minGB = ArrayCmd::SectorsToGB(minDisk);
    // The product is taken in 64 bits; for example, a 1,000,000-sector minimum disk times 4
    // members gives 4,000,000 sectors before conversion.
    const double totalGB = ArrayCmd::SectorsToGB(minDisk * members);
    const double freeGB =
        ArrayCmd::SectorsToGB(static_cast<uint64_t>(LargestFreeSegment(raidSet)) * members * GUI_FREE_SEGMENT_UNIT);

    OrvRaidSetVolumes volumes;
    const int count = RaidSetVolumeCount(raidSet);
    for (int i = 0; i < count; ++i) {
        sGUI_VOLUMESET volume{};
        const uint32_t status = OrvGetVolSetInfo(RaidSetVolume(raidSet, i), &volume);
        if (status != ORV_SUCCESS) {
            return ReportStatus(status);
        }
        volumes.Add(volume.gvsState);
    }
    // The set's state depends on the states of its volumes as well as on the record, which is why
    // every volume is read first.
    const char *state = RaidSetStateText(OrvRaidSetStateOf(raidSet, volumes));
    if (detail) {
        Output("Raid Set Name        : %s\n", name);
        Output("Member Disks         : %d\n", raidSet.grsMemberCount);
        Output("Total Raw Capacity   : %.1fGB\n", totalGB);
        Output("Free Raw Capacity    : %.1fGB\n", freeGB);
        Output("Min Member Disk Size : %.1fGB\n", minGB);
        Output("Raid Set State       : %s\n", state);
    } else if (ArrayCmd::IsSasController(*this)) {
        // position is 0-based, and the row shows it as 1-based.
        Output("%2d  %16s %5d %6.1lfGB %6.1lfGB %8.1fGB %14s\n", position + 1, name, raidSet.grsMemberCount, totalGB,
               freeGB, minGB, state);
    } else {
        Output("%2d  %16s %5d %6.1lfGB %6.1lfGB %-18s %s\n", position + 1, name, raidSet.grsMemberCount, totalGB,
               freeGB, DiskChannels(raidSet).c_str(), state);
    }
    return 0;
}

// Takes at most one argument. With none it lists every raid set; with raid=N it shows set N in
// detail.
int COrvlibCLI::Exe_Raid_Info_Cmd(int argc, char **argv)
{
    if (argc >= 2) {
        ErrMsg("Invalid Parameter. Use \"rsf -h\" For Details.");
        return 1;
    }
    int32_t number = 0;
    // number stays 0 when no argument is given, and that 0 is what chooses the list view below.
    if (argc == 1 && (!GetArgIntValue(argc, argv, "raid=", number) || number <= 0)) {
        ErrMsg("Invalid Parameter.");
        return 1;
    }
    // The raid-set map is allocated on the heap.
    auto map = std::make_unique<_RAID_MAP>();
    uint32_t status = OrvHelpBuildRaidSetMap(map.get());
    if (status != ORV_SUCCESS) {
        return ReportStatus(status);
    }
    if (number > 0) {
        // N is 1-based, so any N above rmCount is reported as no such device.
        if (static_cast<uint32_t>(number) > map->rmCount) {
            return ReportStatus(ORV_NO_SUCH_DEVICE);
        }
        Output("Raid Set Information \n");
        Output("%s", kRule43);
        status = static_cast<uint32_t>(ShowRaidSetInfo(number - 1, map->rmEntries[number - 1].rmeRecord, 1));
        Output("%s", kRule43);
    } else {
        if (ArrayCmd::IsSasController(*this)) {
            Output(" #  Name             Disks TotalCap  FreeCap MinDiskCap         State          \n");
        } else {
            Output(" #  Name             Disks TotalCap  FreeCap DiskChannels       State          \n");
        }
        Output("%s", kRule79);
        // The loop stops at the first row that returns a nonzero status, so later sets are not
        // printed.
        for (uint32_t i = 0; i < map->rmCount && status == ORV_SUCCESS; ++i) {
            status = static_cast<uint32_t>(ShowRaidSetInfo(static_cast<int>(i), map->rmEntries[i].rmeRecord, 0));
        }
        // A no-such-device result from a row is turned into success, so the closing rule is
        // followed by a success report.
        if (status == ORV_NO_SUCH_DEVICE) {
            status = ORV_SUCCESS;
        }
        Output("%s", kRule79);
    }
    return ReportStatus(status);
}
