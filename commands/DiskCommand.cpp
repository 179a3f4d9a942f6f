// The disk command word: pass-through disks and the identify light. The
// drive screens are in DiskCommandInfo.cpp, S.M.A.R.T. and the drive tests in
// DiskCommandSmart.cpp.
#include <cstring>

#include "commands/ArraySupport.h"
#include "commands/COrvlibCLI.h"
#include "console/ParameterReaders.h"

namespace {

// Refusal text shared by create, modify, delete and identify, printed through RefuseWithUsage when
// their word count is out of range.
const char kDiskUsage[] = "Invalid Parameter. Use \"disk -h\" For Details.";
// drv=, ch=, id=, lun=, tag=, cache= and speed=: a longer list is refused whole.
constexpr int kMaxPassthroughWords = 7;

// Entry N of a fresh device map, for the commands that name one drive.
struct DriveChoice {
    // The drive number as the user gave it, counted from 1; it is 0 only when LookUpDrive was
    // called with allowZero, and then entry stays value-initialized.
    int number = 0;
    // A copy of the map entry, so it stays usable after the next LookUpDrive call rebuilds the
    // shared static map.
    _DRV_MAP_ENTRY entry{};
};

// Builds the device map and finds entry number; 0 when found, else the
// handler's result with its status line printed. Zero is accepted when
// allowZero is set (it names no drive).
int LookUpDrive(COrvlibCLI &cli, int number, bool allowZero, DriveChoice &choice)
{
    // Every call rebuilds this one map, so its contents only hold until the next call; callers get
    // a copy in DriveChoice and never a pointer into it.
    static _DRV_MAP map;  // 33 KB: kept off the stack
    uint32_t status = cli.OrvHelpBuildDeviceMap(&map);
    if (status == ORV_SUCCESS) {
        // Drive numbers count from 1, so valid values run from lowest up to dmCount: with dmCount
        // 8, drv=9 or drv=-1 becomes ORV_NO_SUCH_DEVICE, and drv=0 does too unless allowZero is
        // set.
        const int lowest = allowZero ? 0 : 1;
        if (number < lowest || number > static_cast<int>(map.dmCount)) {
            status = ORV_NO_SUCH_DEVICE;
        }
    }
    // A failed map build and an out-of-range number both end here; ReportStatus prints the status
    // line and its result goes back to the handler.
    if (status != ORV_SUCCESS) {
        return CUtility::ReportStatus(status);
    }
    choice.number = number;
    // Drive 3 is dmEntries[2]; number 0 reads nothing and leaves entry empty.
    if (number > 0) {
        choice.entry = map.dmEntries[number - 1];
    }
    return 0;
}

// Reads the required drv= integer; when GetArgIntValue finds none it prints the missing-drive
// message and returns false. The range is checked later by LookUpDrive against the device map.
bool ReadDriveNumber(int argc, char **argv, int32_t &number)
{
    if (!COrvlibCLI::GetArgIntValue(argc, argv, "drv=", number)) {
        CUtility::ErrMsg("Drive# Is Missing.");
        return false;
    }
    return true;
}

}  // namespace

// The one table behind both dispatch and help: ExeDISKCmd matches words against it and
// Display_Disk_CMD_Help prints it, so a row added here shows up in both. Each row pairs the word
// with its handler, a parameter line, a short manual line and the help text.
std::span<const COrvlibCLI::SubCommand> COrvlibCLI::DiskSubCommands()
{
    static const SubCommand subCommands[] = {
        {
            .word = "create",
            .handler = &COrvlibCLI::Exe_Disk_Create_Cmd,
            .parameters = "drv=N [ch=N] [id=N] [lun=N] [tag=Y|N] [cache=Y|N]",
            .manual = "Make a free drive a pass-through disk.",
            .help = "create      Parameter: <drv=xx> [ch=<0>] [id=<0~15>] [lun=<0~7>] [tag=<Y|N>]\n"
                    "                       [cache=<Y|N>]\n"
                    "            Fn: Create A PassThrough Disk.\n"
                    "            Ex: Create A PassThrough Disk On Drive 3 At Channel 0, ID 1, LUN 0.\n"
                    "            Command: disk create drv=3 ch=0 id=1 lun=0 [Enter]\n",
        },
        {
            .word = "delete",
            .handler = &COrvlibCLI::Exe_Disk_Del_Cmd,
            .parameters = "drv=N",
            .manual = "Release a pass-through disk.",
            .help = "delete      Parameter: <drv=xx>\n"
                    "            Fn: Delete A PassThrough Disk.\n"
                    "            Ex: Delete The PassThrough Disk On Drive 3.\n"
                    "            Command: disk delete drv=3 [Enter]\n",
        },
        {
            .word = "modify",
            .handler = &COrvlibCLI::Exe_Disk_Modify_Cmd,
            .parameters = "drv=N [ch=N] [id=N] [lun=N] [tag=Y|N] [cache=Y|N]",
            .manual = "Change a pass-through disk's address or caching.",
            .help = "modify      Parameter: <drv=xx> [ch=<0>] [id=<0~15>] [lun=<0~7>] [tag=<Y|N>]\n"
                    "                       [cache=<Y|N>]\n"
                    "            Fn: Modify A PassThrough Disk.\n"
                    "            Ex: Turn Off Tagged Queuing Of The PassThrough Disk On Drive 3.\n"
                    "            Command: disk modify drv=3 tag=N [Enter]\n",
        },
        {
            .word = "identify",
            .handler = &COrvlibCLI::Exe_Disk_Identify_Cmd,
            .parameters = "drv=N",
            .manual = "Blink a drive's slot light (\\fBdrv=0\\fP stops it).",
            .help = "identify    Parameter: <drv=xx>.\n"
                    "            Fn: Identify Selected Drive.\n"
                    "            Ex: Identify Drive 3.\n"
                    "            Command: disk identify drv=3 [Enter]\n"
                    "            Note: End Of Identification\n"
                    "            Command: disk identify drv=0 [Enter]\n",
        },
        {
            .word = "info",
            .handler = &COrvlibCLI::Exe_Disk_Info_Cmd,
            .parameters = "[drv=N]",
            .manual = "List the drives, or show one in detail.",
            .help = "info        Parameter: [drv=xx].\n"
                    "            Fn: Display Disks Info.\n"
                    "            Ex: Display The Information Of Drive 2.\n"
                    "            Command: disk info drv=2 [Enter]\n",
        },
        {
            .word = "smart",
            .handler = &COrvlibCLI::Exe_Disk_Smart_Cmd,
            .parameters = "drv=list",
            .manual = "Show the S.M.A.R.T. values of drives.",
            .help = "smart       Parameter: <drv=xx>\n"
                    "            Fn: Display Disk S.M.A.R.T Data.\n"
                    "            Ex: Display The S.M.A.R.T Data Of Drives 1 To 4.\n"
                    "            Command: disk smart drv=1~4 [Enter]\n",
        },
        {
            .word = "dctest",
            .handler = &COrvlibCLI::Exe_Disk_Dctest_Cmd,
            .parameters = "drv=list",
            .manual = "Start an off-line data collection (\\fBdrv=all\\fP: every free drive).",
            .help = "dctest      Parameter: <drv=xx>.\n"
                    "            Fn: Perform A S.M.A.R.T Off-Line Data Collection.\n"
                    "            Ex: Start An Off-Line Data Collection On Every Free Drive.\n"
                    "            Command: disk dctest drv=all [Enter]\n",
        },
        {
            .word = "sttest",
            .handler = &COrvlibCLI::Exe_Disk_Sttest_Cmd,
            .parameters = "drv=list [mode=short|extended]",
            .manual = "Start a S.M.A.R.T. self-test.",
            .help = "sttest      Parameter: <drv=xx> [mode=<short|extended>].\n"
                    "            Fn: Perform A S.M.A.R.T Off-Line Short or Extended Self-Test.\n"
                    "            Ex: Start An Extended Self-Test On Drive 2.\n"
                    "            Command: disk sttest drv=2 mode=extended [Enter]\n"
                    "            Note: Default Mode=Short.\n",
        },
        {
            .word = "rwtest",
            .handler = &COrvlibCLI::Exe_Disk_Rwtest_Cmd,
            .parameters = "drv=list [p=percent]",
            .manual = "Start a read/write test of part of each drive (default 10 percent).",
            .help = "rwtest      Parameter: <drv=xx> [p=<1~100>].\n"
                    "            Fn: Perform A Vendor Specific Read/Write Test.\n"
                    "            Ex: Test 20 Percent Of Drives 1 To 4.\n"
                    "            Command: disk rwtest drv=1~4 p=20 [Enter]\n"
                    "            Note: Default Percentage=10%.\n",
        },
        {
            .word = "abortrwtest",
            .handler = &COrvlibCLI::Exe_Disk_AbortRwtest_Cmd,
            .parameters = "drv=list",
            .manual = "Stop a read/write test.",
            .help = "abortrwtest Parameter: <drv=xx>.\n"
                    "            Fn: Abort Read/Write Test.\n"
                    "            Ex: Stop The Read/Write Test Of Drive 1.\n"
                    "            Command: disk abortrwtest drv=1 [Enter]\n",
        },
        {
            .word = "checkrwtest",
            .handler = &COrvlibCLI::Exe_Disk_CheckRwtest_Cmd,
            .parameters = "drv=list",
            .manual = "Show the result of a read/write test.",
            .help = "checkrwtest Parameter: <drv=xx>.\n"
                    "            Fn: Check The Result Of Read/Write Test.\n"
                    "            Ex: Check The Read/Write Test Of Drive 1.\n"
                    "            Command: disk checkrwtest drv=1 [Enter]\n",
        },
    };
    // The span refers to a function-local static array, so it stays valid after this returns and
    // every call sees the same rows.
    return subCommands;
}

int COrvlibCLI::ExeDISKCmd(int argc, char **argv)
{
    // Standard dispatch over the disk table, with Display_Disk_CMD_Help as the help printer;
    // RunCommandDispatch picks the handler and its result is the command's result.
    const CommandDispatch dispatch{"disk", DispatchVariant::Standard, DiskSubCommands(),
                                   &COrvlibCLI::Display_Disk_CMD_Help};
    return RunCommandDispatch(dispatch, argc, argv);
}

// Order matters: the drive number is checked against the device map before any address is read,
// the drive must be free and outside every raid set, and only then is the capability record filled
// and sent to the controller.
int COrvlibCLI::Exe_Disk_Create_Cmd(int argc, char **argv)
{
    // argc counts the words after create: drv= must be there, and eight or more words are refused
    // before anything is read.
    if (argc < 1 || argc > kMaxPassthroughWords) {
        return RefuseWithUsage(kDiskUsage);
    }
    int32_t number = 0;
    if (!ReadDriveNumber(argc, argv, number)) {
        return 1;
    }
    DriveChoice choice;
    if (const int result = LookUpDrive(*this, number, false, choice); result != 0) {
        return result;
    }
    const sGUI_PHY_DRV &drive = choice.entry.dmeDrive;
    // Both tests must pass: a drive flagged free that still belongs to a raid set is refused, as
    // is one in no raid set without the free flag.
    if ((drive.gpdFlags & GUI_DRV_FREE) == 0 || drive.gpdRaidSet != GUI_NO_RAIDSET_INDEX) {
        ErrMsg("Drive %d Is Not Available.", number);
        return 1;
    }
    // Fields in order: record size, drive, channel, ID, LUN, tag queuing, cache mode and speed.
    // The three address fields start at 0xFF, queuing and cache at 1, and speed comes from the
    // system's maximum SATA mode, since create never reads speed=.
    _PASS_DISK_CAP cap{PASS_DISK_CAP_SIZE, 0, 0xFF, 0xFF, 0xFF, 1, 1, GetCachedSysInfo().gsiMaxSataMode};
    if (!ReadScsiAddress(argc, argv, cap.pdcChannel, cap.pdcId, cap.pdcLun)) {
        return 1;
    }
    // GetFreeChIdLun receives the three address fields after ReadScsiAddress has had its turn,
    // whatever ch=, id= and lun= supplied; tag= and cache= are read only after it.
    GetFreeChIdLun(&cap.pdcChannel, &cap.pdcId, &cap.pdcLun);
    if (!ReadYesNo(argc, argv, "tag=", "\"tag\" Value Should Be \"Y\" Or \"N\"", cap.pdcTagQueuing) ||
        !ReadYesNo(argc, argv, "cache=", "\"cache\" Value Should Be \"Y\" Or \"N\"", cap.pdcCacheMode)) {
        return 1;
    }
    // The entry's channel: on a channel controller entry N is channel N - 1.
    cap.pdcDrive = choice.entry.dmeSlot;
    // A SAS controller takes the drive by enclosure and slot as separate arguments; the other path
    // gets only the record, which carries the slot in pdcDrive.
    const uint32_t status = ArrayCmd::IsSasController(*this)
                                ? OrvSASCreatePassthroughDisk(choice.entry.dmeEnclosure, choice.entry.dmeSlot, &cap)
                                : OrvCreatePassthroughDisk(&cap);
    return ReportStatus(status);
}

// Starts from the disk's current settings, read from the first volume set of its raid set, and
// overlays only the words given, so an omitted word keeps its value.
int COrvlibCLI::Exe_Disk_Modify_Cmd(int argc, char **argv)
{
    if (argc < 1 || argc > kMaxPassthroughWords) {
        return RefuseWithUsage(kDiskUsage);
    }
    int32_t number = 0;
    if (!ReadDriveNumber(argc, argv, number)) {
        return 1;
    }
    DriveChoice choice;
    if (const int result = LookUpDrive(*this, number, false, choice); result != 0) {
        return result;
    }
    const sGUI_PHY_DRV &drive = choice.entry.dmeDrive;
    // Only a drive flagged as a pass-through disk can be modified; any other drive is refused
    // before its raid set is read.
    if ((drive.gpdFlags & GUI_DRV_PASSTHROUGH) == 0) {
        ErrMsg("Drive %d Is Not A Passthrough Disk.", number);
        return 1;
    }
    sGUI_RAIDSET raidSet{};
    uint32_t status = OrvGetRaidSetInfo(drive.gpdRaidSet, &raidSet);
    sGUI_VOLUMESET volume{};
    // Taken before the read's status is checked; it comes from a value-initialized raid set when
    // that read failed, but is used only after both reads succeed.
    const uint8_t volumeNumber = RaidSetVolume(raidSet, 0);
    if (status == ORV_SUCCESS) {
        status = OrvGetVolSetInfo(volumeNumber, &volume);
    }
    if (status != ORV_SUCCESS) {
        return ReportStatus(status);
    }
    _PASS_DISK_CAP cap{PASS_DISK_CAP_SIZE, choice.entry.dmeSlot, volume.gvsChannel,   volume.gvsId,
                       volume.gvsLun,      volume.gvsTagQueuing, volume.gvsCacheMode, volume.gvsSpeed};
    int32_t value = 0;
    // Values are narrowed to 8 bits with no range check here, so ch=300 becomes 44.
    if (GetArgIntValue(argc, argv, "ch=", value)) {
        cap.pdcChannel = static_cast<uint8_t>(value);
    }
    if (GetArgIntValue(argc, argv, "id=", value)) {
        cap.pdcId = static_cast<uint8_t>(value);
    }
    if (GetArgIntValue(argc, argv, "lun=", value)) {
        cap.pdcLun = static_cast<uint8_t>(value);
    }
    // The duplicate check runs only when channel, ID or LUN changed; changing just tag, cache or
    // speed at the disk's own address never trips it.
    const bool moved = cap.pdcChannel != volume.gvsChannel || cap.pdcId != volume.gvsId || cap.pdcLun != volume.gvsLun;
    // The disk's own volume set is not a duplicate of itself.
    if (moved && CheckDuplicateOfChIdLun(cap.pdcChannel, cap.pdcId, cap.pdcLun, volumeNumber)) {
        ErrMsg("Duplicate Of Channel/ID/LUN");
        return 1;
    }
    if (!ReadYesNo(argc, argv, "tag=", "\"tag\" Value Should Be \"Y\" Or \"N\"", cap.pdcTagQueuing) ||
        !ReadYesNo(argc, argv, "cache=", "\"cache\" Value Should Be \"Y\" Or \"N\"", cap.pdcCacheMode)) {
        return 1;
    }
    // Unlike create, modify reads speed=; it is narrowed to 8 bits like the address.
    if (GetArgIntValue(argc, argv, "speed=", value)) {
        cap.pdcSpeed = static_cast<uint8_t>(value);
    }
    status = ArrayCmd::IsSasController(*this)
                 ? OrvSASModifyPassthroughDisk(choice.entry.dmeEnclosure, choice.entry.dmeSlot, &cap)
                 : OrvModifyPassthroughDisk(&cap);
    return ReportStatus(status);
}

// Delete takes exactly one word, drv=, and refuses any other count; the drive must be a
// pass-through disk.
int COrvlibCLI::Exe_Disk_Del_Cmd(int argc, char **argv)
{
    if (argc != 1) {
        return RefuseWithUsage(kDiskUsage);
    }
    int32_t number = 0;
    if (!ReadDriveNumber(argc, argv, number)) {
        return 1;
    }
    DriveChoice choice;
    if (const int result = LookUpDrive(*this, number, false, choice); result != 0) {
        return result;
    }
    if ((choice.entry.dmeDrive.gpdFlags & GUI_DRV_PASSTHROUGH) == 0) {
        ErrMsg("Drive %d Is Not A Passthrough Disk.", number);
        return 1;
    }
    // The non-SAS call names the disk by slot alone.
    const uint32_t status = ArrayCmd::IsSasController(*this)
                                ? OrvSASDelPassthroughDisk(choice.entry.dmeEnclosure, choice.entry.dmeSlot)
                                : OrvDelPassthroughDisk(choice.entry.dmeSlot);
    return ReportStatus(status);
}

// drv=0 is accepted here and stops identification; only a word count of 0 is refused, so extra
// words do not cause a refusal.
int COrvlibCLI::Exe_Disk_Identify_Cmd(int argc, char **argv)
{
    if (argc == 0) {
        return RefuseWithUsage(kDiskUsage);
    }
    int32_t number = 0;
    if (!ReadDriveNumber(argc, argv, number)) {
        return 1;
    }
    DriveChoice choice;
    if (const int result = LookUpDrive(*this, number, true, choice); result != 0) {
        return result;
    }
    uint32_t status;
    if (ArrayCmd::IsSasController(*this)) {
        // The stop request carries enclosure 0 and slot 0 because it names no drive; a nonzero
        // number identifies the entry's enclosure and slot.
        status = number == 0 ? OrvSASIdentifyDisk(IDENTIFY_STOP, 0, 0)
                             : OrvSASIdentifyDisk(IDENTIFY_ONE_DRIVE, choice.entry.dmeEnclosure, choice.entry.dmeSlot);
    } else {
        // Non-SAS controllers take a 32-bit mask with one bit per slot: slot 3 gives 0x8, and the
        // modulo keeps the shift under 32, so slot 35 gives 0x8 as well. drv=0 sends a mask of 0,
        // which stops identification.
        status = OrvIdentifyDisk(number == 0 ? 0u : 1u << (choice.entry.dmeSlot % 32));
    }
    return ReportStatus(status);
}

void COrvlibCLI::Display_Disk_CMD_Help()
{
    // Prints from the same table the dispatcher uses, so help lists exactly the words that
    // dispatch accepts.
    PrintSubCommandHelp("disk", DiskSubCommands(), 79, true);
}
