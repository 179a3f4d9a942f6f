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

constexpr const char *kInvalidParameter = "Invalid Parameter.";
constexpr size_t kMaxUnitSerialLength = 255;

// The "p=" value of the only word after a sub-command, within [low, high].
bool ReadOnlyValue(int argc, char **argv, int low, int high, uint8_t &value)
{
    int32_t number = 0;
    if (argc != 1 || !CUtility::GetArgIntValue(argc, argv, "p=", number) || number < low || number > high) {
        return false;
    }
    value = static_cast<uint8_t>(number);
    return true;
}

bool IsHelpWord(const char *word)
{
    return strcasecmp(word, "-h") == 0 || strcasecmp(word, "-help") == 0;
}

// Progress of a firmware load on standard error, redrawn in place.
void ShowFirmwareProgress(int sent, int total)
{
    std::fprintf(stderr, "\rSent %d/%d Blocks (%d%%)", sent, total, total > 0 ? sent * 100 / total : 100);
    if (sent == total) {
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
}

}  // namespace

std::span<const COrvlibCLI::SubCommand> COrvlibCLI::SysSubCommands()
{
    static const SubCommand subCommands[] = {
        {"beeper", &COrvlibCLI::Exe_Sys_Beeper_Cmd},
        {"changepwd", &COrvlibCLI::Exe_Sys_ChangePwd_Cmd},
        {"mode", &COrvlibCLI::Exe_Sys_Mode_Cmd},
        {"changept", &COrvlibCLI::Exe_Sys_ChangePt_Cmd},
        {"maxspeed", &COrvlibCLI::Exe_Sys_MaxSpeed_Cmd},
        {"updatefw", &COrvlibCLI::Exe_Sys_Updatefw_Cmd},
        {"unitserial", &COrvlibCLI::Exe_Sys_UnitSerial_Cmd},
        {"diskcache", &COrvlibCLI::Exe_Sys_DiskCache_Cmd},
        {"readahead", &COrvlibCLI::Exe_Sys_HDDReadAhead_Cmd},
        {"spoweron", &COrvlibCLI::Exe_Sys_StaggerPowerOn_Cmd},
        {"truncation", &COrvlibCLI::Exe_Sys_TruncateMode_Cmd},
        {"smartpoll", &COrvlibCLI::Exe_Sys_SmartHddPoll_Cmd},
        {"autoact", &COrvlibCLI::Exe_Sys_AutoActivate_Cmd},
        {"spindown", &COrvlibCLI::Exe_Sys_SpinDownHdd_Cmd},
        {"hddled", &COrvlibCLI::Exe_Sys_EmptyHddLED_Cmd},
        {"cpufan", &COrvlibCLI::Exe_Sys_CPUFanDetect_Cmd},
        {"showcfg", &COrvlibCLI::Exe_Sys_ShowCFG_Cmd},
        {"info", &COrvlibCLI::Exe_Sys_Info_Cmd},
    };
    return subCommands;
}

int COrvlibCLI::ExeSYSCmd(int argc, char **argv)
{
    CommandDispatch dispatch{"sys", DispatchVariant::Standard, SysSubCommands(), &COrvlibCLI::Display_Sys_CMD_Help};
    dispatch.reportsSysInfoFailure = true;
    return RunCommandDispatch(dispatch, argc, argv);
}

int COrvlibCLI::Exe_Sys_Beeper_Cmd(int argc, char **argv)
{
    uint8_t choice = 0;
    if (!ReadOnlyValue(argc, argv, 0, 2, choice)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    const uint32_t status = choice == 0 ? OrvMuteBeeper() : OrvSetBeeper(choice == 2 ? 1 : 0);
    return ReportStatus(status);
}

int COrvlibCLI::Exe_Sys_ChangePwd_Cmd(int argc, char **argv)
{
    char password[kMaxValueLength + 1] = {};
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
    if (mode == 1) {
        // A controller in JBOD mode shows its drives one by one: no raid set may remain.
        int existing = 0;
        for (int j = 0; j < GetCachedSysInfo().gsiMaxRaidSets; ++j) {
            sGUI_RAIDSET raidSet{};
            const uint32_t status = OrvGetRaidSetInfo(static_cast<unsigned char>(j), &raidSet);
            if (status == ORV_SUCCESS) {
                ++existing;
            } else if (status != ORV_NO_SUCH_DEVICE) {
                return ReportStatus(status);
            }
        }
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
    return ReportStatus(OrvSetRebuildPriority(priority));
}

int COrvlibCLI::Exe_Sys_MaxSpeed_Cmd(int argc, char **argv)
{
    uint8_t mode = 0;
    if (!ReadOnlyValue(argc, argv, 0, 3, mode)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    return ReportStatus(OrvSetMaxAtaMode(mode));
}

int COrvlibCLI::Exe_Sys_Updatefw_Cmd(int argc, char **argv)
{
    char path[kMaxValueLength + 1] = {};
    if (!GetArgStringValue(argc, argv, "path=", path)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    std::vector<char> image;
    uint32_t status = OrvReadImageFile(path, image);
    if (status == ORV_SUCCESS) {
        Msg("Updating...Please Wait, It May Takes 1 To 5 Minutes");
        // Progress goes to a terminal only, so scripts see exactly the status lines.
        if (isatty(STDERR_FILENO) == 1) {
            firmwareProgress = ShowFirmwareProgress;
        }
        status = OrvUpdateFirmware(image.data(), static_cast<int>(image.size()));
        firmwareProgress = nullptr;
        if (status == ORV_SUCCESS) {
            Msg("Please Restart Controller To Take Effect");
        }
    }
    return ReportStatus(status);
}

int COrvlibCLI::Exe_Sys_UnitSerial_Cmd(int argc, char **argv)
{
    if (argc == 0) {
        return RefuseWithUsage(UsageMessage("sys"));
    }
    if (argc == 1 && IsHelpWord(argv[0])) {
        Display_Sys_CMD_Help();
        return 0;
    }
    char serial[kMaxUnitSerialLength + 1] = {};
    if (argc != 1 || !GetArgStringValue(argc, argv, "p=", serial)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    return ReportStatus(OrvSetUnitSerial(serial, static_cast<int>(strlen(serial))));
}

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
    if (argc != 1 || !GetArgIntValue(argc, argv, "p=", value)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    // Unchecked here: the controller answers for values it does not offer.
    return ReportStatus((this->*setter)(static_cast<unsigned char>(value & 0xFF)));
}

int COrvlibCLI::Exe_Sys_DiskCache_Cmd(int argc, char **argv)
{
    return RunSystemSetter(argc, argv, &COrvlibCLI::OrvSetDiskCache);
}

int COrvlibCLI::Exe_Sys_HDDReadAhead_Cmd(int argc, char **argv)
{
    return RunSystemSetter(argc, argv, &COrvlibCLI::OrvSetHddReadAhead);
}

int COrvlibCLI::Exe_Sys_StaggerPowerOn_Cmd(int argc, char **argv)
{
    return RunSystemSetter(argc, argv, &COrvlibCLI::OrvSetStaggerPowerOn);
}

int COrvlibCLI::Exe_Sys_TruncateMode_Cmd(int argc, char **argv)
{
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
    return RunSystemSetter(argc, argv, &COrvlibCLI::OrvSetHddSpinDownMode);
}

int COrvlibCLI::Exe_Sys_EmptyHddLED_Cmd(int argc, char **argv)
{
    return RunSystemSetter(argc, argv, &COrvlibCLI::OrvSetEmptyHddSlotLed);
}

int COrvlibCLI::Exe_Sys_CPUFanDetect_Cmd(int argc, char **argv)
{
    return RunSystemSetter(argc, argv, &COrvlibCLI::OrvSetCpuFanDetection);
}
