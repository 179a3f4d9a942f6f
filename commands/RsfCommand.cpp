// The rsf command word: raid sets and hot spares. Expansion is in
// RsfExpand.cpp, the screens in RsfInfo.cpp.
#include "commands/ArraySupport.h"
#include "commands/COrvlibCLI.h"

namespace {

// Shared refusal text for the rsf handlers that get no arguments at all; each one passes it to
// RefuseWithUsage before reading any field.
const char kRsfUsage[] = "Invalid Parameter. Use \"rsf -h\" For Details.";

}  // namespace

// The rsf dispatch and the rsf help screen both read this one table. An entry added here therefore
// becomes both callable and listed, through its word, handler, parameter summary, manual text and
// help block.
std::span<const COrvlibCLI::SubCommand> COrvlibCLI::RsfSubCommands()
{
    // Function-local static: built on the first call and kept for the life of the program, so the
    // span returned below never points at a destroyed array.
    static const SubCommand subCommands[] = {
        {
            .word = "create",
            .handler = &COrvlibCLI::Exe_Raid_Create_Cmd,
            .parameters = "drv=list [name=text]",
            .manual = "Create a raid set on the free drives of the list.",
            .help = "create      Parameter: <drv=xx> [name=xxx]\n"
                    "            Fn: Create A RaidSet.\n"
                    "            Ex: Create A RaidSet Named RaidSet1 On Drives 1,2,3,5 And 7.\n"
                    "            Command: rsf create drv=1~3,5,7 name=RaidSet1 [Enter]\n",
        },
        {
            .word = "delete",
            .handler = &COrvlibCLI::Exe_Raid_Del_Cmd,
            .parameters = "raid=N",
            .manual = "Delete raid set\n"
                      ".IR N .",
            .help = "delete      Parameter: <raid=xx>.\n"
                    "            Fn: Delete A RaidSet.\n"
                    "            Ex: Delete RaidSet#1.\n"
                    "            Command: rsf delete raid=1 [Enter]\n",
        },
        {
            .word = "expand",
            .handler = &COrvlibCLI::Exe_Raid_Expand_Cmd,
            .parameters = "raid=N drv=list [vol=N] [newlevel=level] [newstripe=KB]",
            .manual = "Add drives to a raid set, optionally migrating one of its volume sets to another\n"
                      "raid level (0, 1, 3, 5, 6) or stripe size (4 to 128 KB).",
            .help = "expand      Parameter: <raid=xx> <drv=xx> [vol=xx] [newlevel=<0|1|3|5|6>]\n"
                    "                       [newstripe=<4|8|16|32|64|128>]\n"
                    "            Fn1: Expand RaidSet Without VolumeSet Modification.\n"
                    "            Ex1: Expand RaidSet#1 With Drive 3.\n"
                    "            Command1: rsf expand raid=1 drv=3 [Enter]\n"
                    "            Fn2: Expand RaidSet With VolumeSet Modification.\n"
                    "            Ex2: Expand RaidSet#1 With Drive 3 And Migrate VolumeSet#1 To Raid5.\n"
                    "            Command2: rsf expand raid=1 drv=3 vol=1 newlevel=5 [Enter]\n",
        },
        {
            .word = "activate",
            .handler = &COrvlibCLI::Exe_Raid_Activate_Cmd,
            .parameters = "raid=N",
            .manual = "Activate an incomplete raid set.",
            .help = "activate    Parameter: <raid=xx>\n"
                    "            Fn: Activate A RaidSet.\n"
                    "            Ex: Activate RaidSet#1.\n"
                    "            Command: rsf activate raid=1 [Enter]\n",
        },
        {
            .word = "createhs",
            .handler = &COrvlibCLI::Exe_Raid_Create_HotSpare_Cmd,
            .parameters = "drv=list",
            .manual = "Make free drives hot spares.",
            .help = "createhs    Parameter: <drv=xx>\n"
                    "            Fn: Create HotSpare Disk.\n"
                    "            Ex: Make Drives 3 And 5 HotSpare Disks.\n"
                    "            Command: rsf createhs drv=3,5 [Enter]\n",
        },
        {
            .word = "deletehs",
            .handler = &COrvlibCLI::Exe_Raid_Delete_HotSpare_Cmd,
            .parameters = "drv=list",
            .manual = "Release hot spares.",
            .help = "deletehs    Parameter: <drv=xx>\n"
                    "            Fn: Delete HotSpare Disk.\n"
                    "            Ex: Release HotSpare Disks 3 And 5.\n"
                    "            Command: rsf deletehs drv=3,5 [Enter]\n",
        },
        {
            .word = "offline",
            .handler = &COrvlibCLI::Exe_Raid_Offline_Cmd,
            .parameters = "raid=N",
            .manual = "Take a raid set offline.",
            .help = "offline     Parameter: <raid=xx>.\n"
                    "            Fn: Offline A RaidSet.\n"
                    "            Ex: Offline RaidSet#1.\n"
                    "            Command: rsf offline raid=1 [Enter]\n",
        },
        {
            .word = "info",
            .handler = &COrvlibCLI::Exe_Raid_Info_Cmd,
            .parameters = "[raid=N]",
            .manual = "List the raid sets, or show one in detail.",
            .help = "info        Parameter: [raid=<xxx>].\n"
                    "            Fn: Display RaidSets Info.\n"
                    "            Ex: Display The Details Of RaidSet#1.\n"
                    "            Command: rsf info raid=1 [Enter]\n",
        },
    };
    // The array of eight entries converts to a span that carries its own length, so callers need
    // no separate count.
    return subCommands;
}

// Packs the command word, the Standard dispatch variant, the subcommand table and the help method
// into one record. RunCommandDispatch then chooses the handler, and its result is this command's
// exit code.
int COrvlibCLI::ExeRSFCmd(int argc, char **argv)
{
    const CommandDispatch dispatch{"rsf", DispatchVariant::Standard, RsfSubCommands(),
                                   &COrvlibCLI::Display_Rsf_CMD_Help};
    return RunCommandDispatch(dispatch, argc, argv);
}

// Create refuses an empty argument list and then builds one drive selection from the drv= list,
// keeping only drives that pass FreeDriveTest. It reads an optional name and makes one library
// call. A nonzero result from the selection step is returned unchanged, since that step has
// already produced its own refusal.
int COrvlibCLI::Exe_Raid_Create_Cmd(int argc, char **argv)
{
    if (argc == 0) {
        return RefuseWithUsage(kRsfUsage);
    }
    ArrayCmd::DriveSelection drives;
    const int refused = ArrayCmd::SelectDrives(*this, argc, argv, ArrayCmd::FreeDriveTest, drives);
    if (refused != 0) {
        return refused;
    }
    // 16 characters plus a terminator, zero-filled so a short name is always terminated.
    char name[17] = {};
    // When no name field is read, a null pointer goes to the library instead of an empty buffer.
    char *namePointer = ArrayCmd::ReadNameField(argc, argv, name) ? name : nullptr;
    // The selection carries both a device list and a bit mask: SAS controllers take the list, the
    // others take the mask.
    const uint32_t status = ArrayCmd::IsSasController(*this) ? OrvSASCreateRaidSet(&drives.devices, namePointer)
                                                             : OrvCreateRaidSet(drives.mask, namePointer);
    return ReportStatus(status);
}

// Delete looks up raid= and refuses in order: first a pass-through disk, which belongs to the disk
// command, then a raid set that still holds part of a Raid30/50/60 volume. Only after both checks
// does it ask the library to delete.
int COrvlibCLI::Exe_Raid_Del_Cmd(int argc, char **argv)
{
    if (argc == 0) {
        return RefuseWithUsage(kRsfUsage);
    }
    ArrayCmd::RaidSetChoice choice;
    const int refused = ArrayCmd::LookUpRaidSet(*this, argc, argv, choice);
    if (refused != 0) {
        return refused;
    }
    // The pass-through test comes first, so a pass-through set gets the disk-command hint even if
    // the span test would also fail.
    if (choice.record.grsState & GUI_RAIDSET_PASSTHROUGH) {
        ErrMsg("RaidSet Type Is PassThrough Disk, Use \"disk delete\" Command Instead");
        return 1;
    }
    if (ArrayCmd::HoldsSpanPart(*this, choice.record)) {
        ErrMsg("Please Delete Raid30/50/60 Volume First");
        return 1;
    }
    // The looked-up raid set index is narrowed to char for this call, while Activate and Expand
    // narrow it to unsigned char.
    const uint32_t status = OrvDelRaidSet(static_cast<char>(choice.raidSet));
    return ReportStatus(status);
}

// Activate is refused when the record already has the complete bit set; otherwise the library is
// asked to bring the incomplete set online.
int COrvlibCLI::Exe_Raid_Activate_Cmd(int argc, char **argv)
{
    if (argc == 0) {
        return RefuseWithUsage(kRsfUsage);
    }
    ArrayCmd::RaidSetChoice choice;
    const int refused = ArrayCmd::LookUpRaidSet(*this, argc, argv, choice);
    if (refused != 0) {
        return refused;
    }
    // grsState is a bit set; only GUI_RAIDSET_COMPLETE is tested here, and other bits do not
    // matter.
    if (choice.record.grsState & GUI_RAIDSET_COMPLETE) {
        ErrMsg("RaidSet Is Already Active");
        return 1;
    }
    const uint32_t status = OrvActiveRaidSet(static_cast<unsigned char>(choice.raidSet));
    return ReportStatus(status);
}

// Offline checks nothing beyond the raid set lookup; every state decision is left to the library
// status.
int COrvlibCLI::Exe_Raid_Offline_Cmd(int argc, char **argv)
{
    if (argc == 0) {
        return RefuseWithUsage(kRsfUsage);
    }
    ArrayCmd::RaidSetChoice choice;
    const int refused = ArrayCmd::LookUpRaidSet(*this, argc, argv, choice);
    if (refused != 0) {
        return refused;
    }
    const uint32_t status = OrvOfflineRaidSet(static_cast<char>(choice.raidSet));
    return ReportStatus(status);
}

// Hot spares are made only from drives that pass FreeDriveTest, the same test Create uses.
int COrvlibCLI::Exe_Raid_Create_HotSpare_Cmd(int argc, char **argv)
{
    if (argc == 0) {
        return RefuseWithUsage(kRsfUsage);
    }
    ArrayCmd::DriveSelection drives;
    const int refused = ArrayCmd::SelectDrives(*this, argc, argv, ArrayCmd::FreeDriveTest, drives);
    if (refused != 0) {
        return refused;
    }
    const uint32_t status =
        ArrayCmd::IsSasController(*this) ? OrvSASCreateHotSpare(&drives.devices) : OrvCreateHotSpare(drives.mask);
    return ReportStatus(status);
}

// Release accepts only drives that pass HotSpareDriveTest, so a free drive in the list is refused
// by the selection step before the library is called.
int COrvlibCLI::Exe_Raid_Delete_HotSpare_Cmd(int argc, char **argv)
{
    if (argc == 0) {
        return RefuseWithUsage(kRsfUsage);
    }
    ArrayCmd::DriveSelection drives;
    const int refused = ArrayCmd::SelectDrives(*this, argc, argv, ArrayCmd::HotSpareDriveTest, drives);
    if (refused != 0) {
        return refused;
    }
    const uint32_t status =
        ArrayCmd::IsSasController(*this) ? OrvSASDeleteHotSpare(&drives.devices) : OrvDeleteHotSpare(drives.mask);
    return ReportStatus(status);
}

// Prints the rsf help from the same table the dispatch uses, with a width of 70 and the final flag
// set, while snmp passes 79 and false.
void COrvlibCLI::Display_Rsf_CMD_Help()
{
    PrintSubCommandHelp("rsf", RsfSubCommands(), 70, true);
}
