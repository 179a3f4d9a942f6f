// vsf info: the volume-set screens, a list of every volume set or the details of one.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "commands/ArraySupport.h"
#include "commands/COrvlibCLI.h"
#include "commands/StateTexts.h"

namespace {

// The 43-character rule frames the detail screen, and the 79-character rule frames the list.
const char kRule43[] = "===========================================\n";
const char kRule79[] = "===============================================================================\n";

// The spanning flag is checked first, so a Raid30/50/60 volume keeps its spanned name even in JBOD
// mode. Next, JBOD mode names every other volume JBOD. Otherwise the code indexes the table.
const char *LevelText(const sGUI_VOLUMESET &volume, bool jbod)
{
    static const char *const ordinary[] = {"Raid0", "Raid1+0", "Raid3", "Raid5", "Raid6", "PassThr"};
    const uint8_t level = volume.gvsRaidLevel;
    if (volume.gvsFlags & GUI_VOL_SPANNING) {
        switch (level) {
        case GUI_LEVEL_RAID3:
            return "Raid30";
        case GUI_LEVEL_RAID5:
            return "Raid50";
        case GUI_LEVEL_RAID6:
            return "Raid60";
        default:
            return "Unknown";
        }
    }
    if (jbod) {
        return "JBOD";
    }
    // Codes beyond the six table entries are shown as Unknown.
    return level < sizeof ordinary / sizeof ordinary[0] ? ordinary[level] : "Unknown";
}

std::string StateText(const sGUI_VOLUMESET &volume)
{
    // Only a running state gets a progress figure. gvsProgress counts tenths of a percent, so 457
    // prints "(45.7%)".
    const OrvVolumeState state = OrvVolumeStateOf(volume);
    if (!OrvVolumeStateRunning(state)) {
        return VolumeStateText(state);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%s(%3.1f%%)", VolumeStateText(state), volume.gvsProgress / 10.0);
    return text;
}

const char *StripeText(const sGUI_VOLUMESET &volume)
{
    static const char *const sizes[] = {"4K", "8K", "16K", "32K", "64K", "128K"};
    // Raid3 and pass-through volumes show N.A. A stripe with no code shows an empty text.
    if (volume.gvsRaidLevel == GUI_LEVEL_RAID3 || volume.gvsRaidLevel == GUI_LEVEL_PASSTHROUGH) {
        return "N.A.";
    }
    const int code = OrvStripeCodeOfSectors(volume.gvsStripeSize);
    return code < 0 ? "" : sizes[code];
}

}  // namespace

int COrvlibCLI::ShowVolumeSetInfo(int position, sGUI_VOLUMESET &volume, unsigned int detail)
{
    // Sixteen bytes are copied into seventeen, so the final NUL remains. MaskControls then
    // replaces control characters with '?'.
    char name[17] = {};
    std::memcpy(name, volume.gvsName, 16);
    MaskControls(name);
    const double capacityGB = ArrayCmd::SectorsToGB(volume.gvsCapacity);
    char address[16];
    // Each part prints as at least two digits, so channel 0, id 1, lun 0 becomes "00/01/00".
    std::snprintf(address, sizeof address, "%02d/%02d/%02d", volume.gvsChannel, volume.gvsId, volume.gvsLun);
    const std::string state = StateText(volume);
    const bool spanning = (volume.gvsFlags & GUI_VOL_SPANNING) != 0;
    const char *level = LevelText(volume, GetCachedSysInfo().gsiJbodMode == 1);

    sGUI_RAIDSET raidSet{};
    // A failed raid set lookup returns its status before anything is printed for this volume. The
    // list loop then stops.
    const uint32_t status = OrvGetRaidSetInfo(volume.gvsRaidSet, &raidSet);
    if (status != ORV_SUCCESS) {
        return static_cast<int>(status);
    }
    char raidName[17] = {};
    std::memcpy(raidName, raidSet.grsName, 16);
    MaskControls(raidName);

    if (detail) {
        Output("Volume Set Name : %s\n", name);
        if (!spanning) {
            Output("Raid Set Name   : %s\n", raidName);
        }
        Output("Volume Capacity : %.1fGB\n", capacityGB);
        Output("SCSI Ch/Id/Lun  : %s\n", address);
        Output("Raid Level      : %s\n", level);
        Output("Stripe Size     : %s\n", StripeText(volume));
        if (spanning) {
            // A spanning volume shows its raid set count times its member disks, for example 2*4.
            Output("Member Disks    : %d*%d\n", volume.gvsRaidSetCount, volume.gvsMemberDisks);
        } else {
            Output("Member Disks    : %d\n", volume.gvsMemberDisks);
        }
        Output("Cache Mode      : %s\n", volume.gvsCacheMode ? "Write Back" : "Write Through");
        Output("Tagged Queuing  : %s\n", volume.gvsTagQueuing ? "Enabled" : "Disabled");
        Output("Volume State    : %s\n", state.c_str());
    } else {
        // position is 0-based and printed as position + 1. A spanning volume leaves the raid name
        // column blank.
        Output("%3d %16s %-16.16s%-7s %6.1lfGB %-10s %s\n", position + 1, name, spanning ? " " : raidName, level,
               capacityGB, address, state.c_str());
    }
    return 0;
}

int COrvlibCLI::Exe_Vol_Info_Cmd(int argc, char **argv)
{
    // At most one word, vol=, is accepted.
    if (argc >= 2) {
        ErrMsg("Invalid Parameter. Use \"vsf -h\" For Details.");
        return 1;
    }
    int32_t number = 0;
    // With no words, number stays 0 and the whole list is shown. With one word, it must be a
    // positive vol=.
    if (argc == 1 && (!GetArgIntValue(argc, argv, "vol=", number) || number <= 0)) {
        ErrMsg("Invalid Parameter.");
        return 1;
    }
    auto map = std::make_unique<_VOL_MAP>();
    uint32_t status = OrvHelpBuildVolumeSetMap(map.get());
    if (status != ORV_SUCCESS) {
        return ReportStatus(status);
    }
    if (number > 0) {
        if (static_cast<uint32_t>(number) > map->vmCount) {
            return ReportStatus(ORV_NO_SUCH_DEVICE);
        }
        Output("Volume Set Information \n");
        Output("%s", kRule43);
        status = static_cast<uint32_t>(ShowVolumeSetInfo(number - 1, map->vmEntries[number - 1].vmeRecord, 1));
        Output("%s", kRule43);
    } else {
        Output("  # Name             Raid Name       Level   Capacity Ch/Id/Lun  State         \n");
        Output("%s", kRule79);
        // The loop stops at the first volume that fails. The closing rule and the status line are
        // printed either way.
        for (uint32_t i = 0; i < map->vmCount && status == ORV_SUCCESS; ++i) {
            status = static_cast<uint32_t>(ShowVolumeSetInfo(static_cast<int>(i), map->vmEntries[i].vmeRecord, 0));
        }
        Output("%s", kRule79);
    }
    return ReportStatus(status);
}
