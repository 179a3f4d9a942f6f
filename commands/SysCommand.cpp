// The sys command word: controller-wide settings (beeper, password, host mode,
// background priority, drive speed, unit serial number, the system
// configuration settings) and firmware loading.
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "commands/COrvlibCLI.h"

namespace {

// The refusal text of every handler here whose value is missing, not a number, or outside its
// range.
constexpr const char *kInvalidParameter = "Invalid Parameter.";
// The unitserial buffer is this long plus one byte, which keeps a terminator after the longest
// serial.
constexpr size_t kMaxUnitSerialLength = 255;

// The "p=" value of the only word after a sub-command, within [low, high].
bool ReadOnlyValue(int argc, char **argv, int low, int high, uint8_t &value)
{
    int32_t number = 0;
    // Refuses unless there is exactly one word, it carries p= with an integer, and the integer
    // lies in the inclusive range. For example, with low 0 and high 2, "p=3" and "p=-1" fail and
    // "p=2" passes.
    if (argc != 1 || !CUtility::GetArgIntValue(argc, argv, "p=", number) || number < low || number > high) {
        return false;
    }
    // Every caller here passes a high of at most 3, so the narrowing to a byte keeps the value
    // unchanged.
    value = static_cast<uint8_t>(number);
    return true;
}

bool IsHelpWord(const char *word)
{
    // The comparison ignores case, so "-H" and "-HELP" are accepted as well.
    return strcasecmp(word, "-h") == 0 || strcasecmp(word, "-help") == 0;
}

// Progress of a firmware load on standard error, redrawn in place.
void ShowFirmwareProgress(int sent, int total)
{
    // The carriage return moves back to the start of the line, so each call overwrites the last
    // count. A zero total shows 100% instead of dividing by zero. For example, 30 of 120 blocks
    // prints "Sent 30/120 Blocks (25%)".
    std::fprintf(stderr, "\rSent %d/%d Blocks (%d%%)", sent, total, total > 0 ? sent * 100 / total : 100);
    // After the last block the line is ended, so any later message starts on a fresh line instead
    // of overwriting the count.
    if (sent == total) {
        std::fputc('\n', stderr);
    }
    // The flush makes each redraw appear at once, while the load is still running.
    std::fflush(stderr);
}

}  // namespace

// The table is built once, on the first call, and every later call returns a view of the same
// array. The dispatcher and the help printer both read it, so each word's handler, parameters and
// help text come from one row.
std::span<const COrvlibCLI::SubCommand> COrvlibCLI::SysSubCommands()
{
    // Rows without .help, such as unitserial and cpufan, leave that member value-initialised. Only
    // changepwd sets secretKeys, naming its p= key.
    static const SubCommand subCommands[] = {
        {
            .word = "beeper",
            .handler = &COrvlibCLI::Exe_Sys_Beeper_Cmd,
            .parameters = "p=N",
            .manual = "Beeper: 0 mute, 1 disabled, 2 enabled.",
            .help = "beeper      Parameter: <p=<0(mute)|1(disabled)|2(enabled)>>\n"
                    "            Fn: Beeper Settings.\n"
                    "            Ex: Mute Beeper.\n"
                    "            Command: sys beeper p=0 [Enter]\n",
        },
        {
            .word = "changepwd",
            .handler = &COrvlibCLI::Exe_Sys_ChangePwd_Cmd,
            .parameters = "p=text",
            .secretKeys = "p=",
            .manual = "Change the controller's password (letters and digits).",
            .help = "changepwd   Parameter: <p=xxx>\n"
                    "            Fn: Change Password. The Valid Characters [0-9][A-Z][a-z].\n"
                    "            Ex: Change Password To 1234.\n"
                    "            Command: sys changepwd p=1234 [Enter]\n",
        },
        {
            .word = "mode",
            .handler = &COrvlibCLI::Exe_Sys_Mode_Cmd,
            .parameters = "p=N",
            .manual = "Operation mode: 0 RAID, 1 JBOD (only without raid sets).",
            .help = "mode        Parameter: <p=<0(RAID)|1(JBOD)>>\n"
                    "            Fn: Change The Operation Mode Of The Controller.\n"
                    "            Ex: Change The Mode To JBOD.\n"
                    "            Command: sys mode p=1 [Enter]\n"
                    "            Note: All RaidSet Must Be Deleted Before Changing To JBOD.\n",
        },
        {
            .word = "changept",
            .handler = &COrvlibCLI::Exe_Sys_ChangePt_Cmd,
            .parameters = "p=N",
            .manual = "Background task priority: 0 ultra low, 1 low, 2 medium, 3 high.",
            .help = "changept    Parameter: <p=<0(ULow)|1(Low)|2(Medium)|3(High)>>\n"
                    "            Fn: Change The Background Task Priority.\n"
                    "            Ex: Change The Priority To Medium.\n"
                    "            Command: sys changept p=2 [Enter]\n",
        },
        {
            .word = "maxspeed",
            .handler = &COrvlibCLI::Exe_Sys_MaxSpeed_Cmd,
            .parameters = "p=N",
            .manual = "Maximum transfer mode of the drives, 0 to 3 (SATA150 to SATA300+NCQ, or ATA33 to ATA133).",
            .help = "maxspeed    Parameter: <p=<3(SATA300+NCQ)|2(SATA300)|\n"
                    "                           1(SATA150+NCQ)|0(SATA150)>> (For SATA)\n"
                    "            Parameter: <p=<3(ATA133)|2(ATA100)|1(ATA66)|0(ATA33)>> (For PATA)\n"
                    "            Fn: Change The Maximum Transfer Mode Of The Disks.\n"
                    "            Ex: Change The Mode To SATA300+NCQ.\n"
                    "            Command: sys maxspeed p=3 [Enter]\n",
        },
        {
            .word = "updatefw",
            .handler = &COrvlibCLI::Exe_Sys_Updatefw_Cmd,
            .parameters = "path=file",
            .manual = "Load a firmware image into the controller; it takes effect after a restart.\n"
                      "A path that is not a regular file (a folder, a FIFO, a device) gives status 7,\n"
                      "and an image larger than 16 MiB (16777216 bytes, the most a load can number)\n"
                      "status 6, before anything is sent.",
            .help = "updatefw    Parameter: <path=<PATH_OF_FIRMWARE_FILE>>\n"
                    "            Fn: Update The Firmware Of The Controller.\n"
                    "            Ex: Update Firmware And File Path Is In [C:\\FW\\ORV7120FIRM.BIN].\n"
                    "            Command: sys updatefw path=c:\\fw\\orv7120firm.bin [Enter]\n",
        },
        {
            .word = "unitserial",
            .handler = &COrvlibCLI::Exe_Sys_UnitSerial_Cmd,
            .parameters = "p=text",
            .manual = "Set the unit serial number (at most 255 characters).",
        },
        {
            .word = "diskcache",
            .handler = &COrvlibCLI::Exe_Sys_DiskCache_Cmd,
            .parameters = "p=N",
            .manual = "Drive write cache: 0 auto, 1 enabled, 2 disabled.",
            .help = "diskcache   Parameter: <p=<0(auto)|1(enabled)|2(disabled)>>\n"
                    "            Fn: Change The Disk Write Cache Mode.\n"
                    "            Ex: Enable The Disk Write Cache.\n"
                    "            Command: sys diskcache p=1 [Enter]\n",
        },
        {
            .word = "readahead",
            .handler = &COrvlibCLI::Exe_Sys_HDDReadAhead_Cmd,
            .parameters = "p=N",
            .manual = "Drive read-ahead cache: 0 enabled, 1 disabled for some drives, 2 disabled.",
            .help = "readahead   Parameter: <p=<0(enabled)|1(disabled-MAXTOR)|2(disabled)>>\n"
                    "            Fn: Change The HDD Read Ahead Cache Setting.\n"
                    "            Ex: Disable The HDD Read Ahead Cache.\n"
                    "            Command: sys readahead p=2 [Enter]\n",
        },
        {
            .word = "spoweron",
            .handler = &COrvlibCLI::Exe_Sys_StaggerPowerOn_Cmd,
            .parameters = "p=N",
            .manual = "Stagger power-on interval: 0 to 12 (0.4 to 6.0 seconds).",
            .help = "spoweron    Parameter: <p=<0(0.4)|1(0.7)|2(1.0)|3(1.5)|4(2.0)|5(2.5)|\n"
                    "                        6(3.0)|7(3.5)|8(4.0)|9(4.5)|10(5.0)|11(5.5)|\n"
                    "                        12(6.0)>>\n"
                    "            Fn: Change The Stagger Power On Interval (Seconds).\n"
                    "            Ex: Power On The Disks 1.0 Second Apart.\n"
                    "            Command: sys spoweron p=2 [Enter]\n",
        },
        {
            .word = "truncation",
            .handler = &COrvlibCLI::Exe_Sys_TruncateMode_Cmd,
            .parameters = "p=N",
            .manual = "Drive capacity truncation: 0 to multiples of 10 GB, 1 of 1 GB, 2 none.",
            .help = "truncation  Parameter: <p=<0(10G)|1(1G)|2(disabled)>>\n"
                    "            Fn: Change The Disk Capacity Truncation Mode.\n"
                    "            Ex: Truncate Capacities To Multiples Of 1G.\n"
                    "            Command: sys truncation p=1 [Enter]\n",
        },
        {
            .word = "autoact",
            .handler = &COrvlibCLI::Exe_Sys_AutoActivate_Cmd,
            .parameters = "p=N",
            .manual = "Activate incomplete raid sets automatically: 0 disabled, 1 enabled.",
            .help = "autoact     Parameter: <p=<0(disabled)|1(enabled)>>\n"
                    "            Fn: Auto Activate Incomplete Raid.\n"
                    "            Ex: Enable Auto Activate Incomplete Raid.\n"
                    "            Command: sys autoact p=1 [Enter]\n",
        },
        {
            .word = "smartpoll",
            .handler = &COrvlibCLI::Exe_Sys_SmartHddPoll_Cmd,
            .parameters = "p=N",
            .manual = "S.M.A.R.T. status polling: 0 disabled, 1 enabled.",
            .help = "smartpoll   Parameter: <p=<0(disabled)|1(enabled)>>\n"
                    "            Fn: HDD SMART Status Polling.\n"
                    "            Ex: Enable HDD SMART Status Polling.\n"
                    "            Command: sys smartpoll p=1 [Enter]\n",
        },
        {
            .word = "spindown",
            .handler = &COrvlibCLI::Exe_Sys_SpinDownHdd_Cmd,
            .parameters = "p=N",
            .manual = "Spin down idle drives: 0 never, 1 to 9 after 1 to 60 minutes.",
            .help = "spindown    Parameter: <p=<0(disabled)|1(1min)|2(3min)|3(5min)|4(10min)|\n"
                    "                        5(15min)|6(20min)|7(30min)|8(40min)|9(60min)>>\n"
                    "            Fn: Spin Down Idle HDD.\n"
                    "            Ex: Spin Down A Disk Idle For 10 Minutes.\n"
                    "            Command: sys spindown p=4 [Enter]\n",
        },
        {
            .word = "hddled",
            .handler = &COrvlibCLI::Exe_Sys_EmptyHddLED_Cmd,
            .parameters = "p=N",
            .manual = "LED of empty slots: 0 on, 1 off.",
            .help = "hddled      Parameter: <p=<0(on)|1(off)>>\n"
                    "            Fn: Empty HDD Slot LED.\n"
                    "            Ex: Turn Off The LED Of Empty Slots.\n"
                    "            Command: sys hddled p=1 [Enter]\n",
        },
        {
            .word = "cpufan",
            .handler = &COrvlibCLI::Exe_Sys_CPUFanDetect_Cmd,
            .parameters = "p=N",
            .manual = "Controller fan detection: 0 disabled, 1 enabled.",
        },
        {
            .word = "showcfg",
            .handler = &COrvlibCLI::Exe_Sys_ShowCFG_Cmd,
            .parameters = "",
            .manual = "Show the system configuration.",
            .help = "showcfg     Parameter: None.\n"
                    "            Fn: Display The System Configuration.\n"
                    "            Command: sys showcfg [Enter]\n",
        },
        {
            .word = "info",
            .handler = &COrvlibCLI::Exe_Sys_Info_Cmd,
            .parameters = "",
            .manual = "Show the controller's model, firmware and memory.",
            .help = "info        Parameter: None.\n"
                    "            Fn: Display The System Information.\n"
                    "            Command: sys info [Enter]\n",
        },
    };
    // The array has static storage, so the returned span stays valid for the whole run.
    return subCommands;
}

int COrvlibCLI::ExeSYSCmd(int argc, char **argv)
{
    // This dispatch is not const because the flag below is set after it is built. The vsf dispatch
    // leaves that flag at its default.
    CommandDispatch dispatch{"sys", DispatchVariant::Standard, SysSubCommands(), &COrvlibCLI::Display_Sys_CMD_Help};
    dispatch.reportsSysInfoFailure = true;
    return RunCommandDispatch(dispatch, argc, argv);
}

void COrvlibCLI::Display_Sys_CMD_Help()
{
    // Reads the same table as the dispatcher. The vsf help passes true as the last argument where
    // this passes false.
    PrintSubCommandHelp("sys", SysSubCommands(), 79, false);
}

int COrvlibCLI::Exe_Sys_Beeper_Cmd(int argc, char **argv)
{
    uint8_t choice = 0;
    if (!ReadOnlyValue(argc, argv, 0, 2, choice)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    // p=0 calls the separate mute function. p=1 (disabled) and p=2 (enabled) both call
    // OrvSetBeeper, with 1 mapped to 0 and 2 mapped to 1.
    const uint32_t status = choice == 0 ? OrvMuteBeeper() : OrvSetBeeper(choice == 2 ? 1 : 0);
    return ReportStatus(status);
}

int COrvlibCLI::Exe_Sys_ChangePwd_Cmd(int argc, char **argv)
{
    // Zero-initialised, so the value always ends in a terminator within the buffer.
    char password[kMaxValueLength + 1] = {};
    // Exactly one word carrying p= is required. The characters of the password are not tested
    // here, so the controller's answer decides.
    if (argc != 1 || !GetArgStringValue(argc, argv, "p=", password)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    return ReportStatus(OrvSetPassword(password));
}

int COrvlibCLI::Exe_Sys_Mode_Cmd(int argc, char **argv)
{
    uint8_t mode = 0;
    if (!ReadOnlyValue(argc, argv, 0, 1, mode)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    // Only a switch to JBOD needs the raid set check; a switch to RAID (0) goes straight to the
    // controller.
    if (mode == 1) {
        // A controller in JBOD mode shows its drives one by one: no raid set may remain.
        int existing = 0;
        // Probes every raid set slot up to the cached maximum. A slot answering ORV_NO_SUCH_DEVICE
        // is empty and is skipped. Any other failure returns that status before the mode is
        // touched.
        for (int j = 0; j < GetCachedSysInfo().gsiMaxRaidSets; ++j) {
            sGUI_RAIDSET raidSet{};
            const uint32_t status = OrvGetRaidSetInfo(static_cast<unsigned char>(j), &raidSet);
            if (status == ORV_SUCCESS) {
                ++existing;
            } else if (status != ORV_NO_SUCH_DEVICE) {
                return ReportStatus(status);
            }
        }
        // One remaining raid set is enough to refuse; the host mode is then never changed.
        if (existing > 0) {
            return RefuseWithUsage("All RaidSet Must Be Deleted In Order To Be Configured As JBOD");
        }
    }
    return ReportStatus(OrvSetHostMode(mode));
}

int COrvlibCLI::Exe_Sys_ChangePt_Cmd(int argc, char **argv)
{
    uint8_t priority = 0;
    if (!ReadOnlyValue(argc, argv, 0, 3, priority)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    // The values 0 to 3 go to the controller as given: 0 is ultra low, 3 is high.
    return ReportStatus(OrvSetRebuildPriority(priority));
}

int COrvlibCLI::Exe_Sys_MaxSpeed_Cmd(int argc, char **argv)
{
    uint8_t mode = 0;
    // The same 0 to 3 range serves SATA and PATA drives, whose transfer modes differ per value.
    // Which one applies is left to the controller.
    if (!ReadOnlyValue(argc, argv, 0, 3, mode)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    return ReportStatus(OrvSetMaxAtaMode(mode));
}

int COrvlibCLI::Exe_Sys_Updatefw_Cmd(int argc, char **argv)
{
    char path[kMaxValueLength + 1] = {};
    // Only the path= value is looked up here.
    if (!GetArgStringValue(argc, argv, "path=", path)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    std::vector<char> image;
    // The whole image is read into memory before any contact with the controller. Any failure here
    // skips the load and falls through to the status report below.
    uint32_t status = OrvReadImageFile(path, image);
    if (status == ORV_SUCCESS) {
        Msg("Updating...Please Wait, It May Takes 1 To 5 Minutes");
        // Progress goes to a terminal only, so scripts see exactly the status lines.
        if (isatty(STDERR_FILENO) == 1) {
            // The member callback is installed only for the length of this one load.
            firmwareProgress = ShowFirmwareProgress;
        }
        status = OrvUpdateFirmware(image.data(), static_cast<int>(image.size()));
        // Cleared whatever the load returned, so a later load does not draw progress unless it
        // sets the callback again.
        firmwareProgress = nullptr;
        if (status == ORV_SUCCESS) {
            // Printed only when the load succeeded; the status line below follows either way.
            Msg("Please Restart Controller To Take Effect");
        }
    }
    // One report covers a failed read, a failed load and a success alike.
    return ReportStatus(status);
}

int COrvlibCLI::Exe_Sys_UnitSerial_Cmd(int argc, char **argv)
{
    // No words at all gets the sys usage text rather than the invalid-parameter one.
    if (argc == 0) {
        return RefuseWithUsage(UsageMessage("sys"));
    }
    // A lone "-h" or "-help" prints the whole sys help and returns 0 without calling the
    // controller.
    if (argc == 1 && IsHelpWord(argv[0])) {
        Display_Sys_CMD_Help();
        return 0;
    }
    char serial[kMaxUnitSerialLength + 1] = {};
    // More than one word, or a word without p=, is refused.
    if (argc != 1 || !GetArgStringValue(argc, argv, "p=", serial)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    // The length comes from strlen, so the terminator is not counted. For example, p=AB123 sends 5
    // bytes.
    return ReportStatus(OrvSetUnitSerial(serial, static_cast<int>(strlen(serial))));
}

// Shared by the nine handlers below. Each passes a pointer to its own member setter, so only the
// controller call differs. The word-count, help and parsing rules are the same as in the
// unitserial handler.
int COrvlibCLI::RunSystemSetter(int argc, char **argv, uint32_t (COrvlibCLI::*setter)(unsigned char))
{
    if (argc == 0) {
        return RefuseWithUsage(UsageMessage("sys"));
    }
    if (argc == 1 && IsHelpWord(argv[0])) {
        Display_Sys_CMD_Help();
        return 0;
    }
    int32_t value = 0;
    // The parsed value is later cut to its low byte, so p=258 reaches the controller as 2 and p=-1
    // as 255.
    if (argc != 1 || !GetArgIntValue(argc, argv, "p=", value)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    // Unchecked here: the controller answers for values it does not offer.
    return ReportStatus((this->*setter)(static_cast<unsigned char>(value & 0xFF)));
}

int COrvlibCLI::Exe_Sys_DiskCache_Cmd(int argc, char **argv)
{
    // The table lists 0 as auto, 1 as enabled and 2 as disabled.
    return RunSystemSetter(argc, argv, &COrvlibCLI::OrvSetDiskCache);
}

int COrvlibCLI::Exe_Sys_HDDReadAhead_Cmd(int argc, char **argv)
{
    // The table lists 0 as enabled, 1 as disabled for some drives and 2 as disabled.
    return RunSystemSetter(argc, argv, &COrvlibCLI::OrvSetHddReadAhead);
}

int COrvlibCLI::Exe_Sys_StaggerPowerOn_Cmd(int argc, char **argv)
{
    // The values 0 to 12 select the intervals from 0.4 to 6.0 seconds listed in the table.
    return RunSystemSetter(argc, argv, &COrvlibCLI::OrvSetStaggerPowerOn);
}

int COrvlibCLI::Exe_Sys_TruncateMode_Cmd(int argc, char **argv)
{
    // 0 truncates to multiples of 10 GB, 1 to multiples of 1 GB, and 2 turns truncation off.
    return RunSystemSetter(argc, argv, &COrvlibCLI::OrvSetTruncateMode);
}

int COrvlibCLI::Exe_Sys_SmartHddPoll_Cmd(int argc, char **argv)
{
    return RunSystemSetter(argc, argv, &COrvlibCLI::OrvSetSMARTHddPoll);
}

int COrvlibCLI::Exe_Sys_AutoActivate_Cmd(int argc, char **argv)
{
    return RunSystemSetter(argc, argv, &COrvlibCLI::OrvSetAutoActivate);
}

int COrvlibCLI::Exe_Sys_SpinDownHdd_Cmd(int argc, char **argv)
{
    // 0 never spins drives down; 1 to 9 pick the idle times listed in the table's help.
    return RunSystemSetter(argc, argv, &COrvlibCLI::OrvSetHddSpinDownMode);
}

int COrvlibCLI::Exe_Sys_EmptyHddLED_Cmd(int argc, char **argv)
{
    return RunSystemSetter(argc, argv, &COrvlibCLI::OrvSetEmptyHddSlotLed);
}

int COrvlibCLI::Exe_Sys_CPUFanDetect_Cmd(int argc, char **argv)
{
    // This row has no .help text in the table, only its manual line.
    return RunSystemSetter(argc, argv, &COrvlibCLI::OrvSetCpuFanDetection);
}
