// The sys screens: the system information, the system configuration and the help text.
#include <cstring>
#include <iterator>

#include "commands/COrvlibCLI.h"

namespace {

const char kInfoRule[] = "===========================================\n";                                      // 43
const char kConfigRule[] = "=====================================================\n";                          // 53
const char kHelpRule[] = "===============================================================================\n";  // 79

const char *const kEnabledNames[] = {"Disabled", "Enabled"};
const char *const kPriorityNames[] = {"Ultra Low(5%)", "Low(20%)", "Medium(50%)", "High(80%)"};
const char *const kHostModeNames[] = {"RAID", "JBOD"};
const char *const kReadAheadNames[] = {"Enabled", "Disabled Maxtor", "Disabled"};
const char *const kStaggerNames[] = {"0.4", "0.7", "1.0", "1.5", "2.0", "2.5", "3.0",
                                     "3.5", "4.0", "4.5", "5.0", "5.5", "6.0"};
const char *const kSpinDownNames[] = {"Disabled", "1", "3", "5", "10", "15", "20", "30", "40", "60"};
const char *const kSlotLedNames[] = {"ON", "OFF"};
const char *const kWriteCacheNames[] = {"Auto", "Enabled", "Disabled"};
const char *const kTruncationNames[] = {"Multiples Of 10G", "Multiples Of 1G", "No Truncation"};
const char *const kSataModeNames[] = {"SATA150", "SATA150+NCQ", "SATA300", "SATA300+NCQ"};

constexpr uint8_t kNotOffered = 255;
constexpr uint8_t kShowsDriveSettings = 2;  // the controller kind whose drive settings are shown

// The name of value in its list; a value past the list has none the screen could show.
template <size_t N> const char *NameOf(const char *const (&names)[N], unsigned int value)
{
    return value < N ? names[value] : "Unknown";
}

// A fixed-size text field of the system information, ended where it ends.
template <size_t N> struct FieldText {
    char text[N + 1] = {};
    explicit FieldText(const char (&field)[N]) { std::memcpy(text, field, N); }
};

}  // namespace

int COrvlibCLI::Exe_Sys_Info_Cmd(int, char **)
{
    const sSYSTEM_INFO &info = GetCachedSysInfo();
    Output("The System Information\n");
    Output("%s", kInfoRule);
    Output("Main Processor     : %dMHz\n", static_cast<int>(info.gsiCpuSpeed));
    Output("CPU ICache Size    : %dKB\n", static_cast<int>(info.gsiICacheSize / 1024));
    Output("CPU DCache Size    : %dKB\n", static_cast<int>(info.gsiDCacheSize / 1024));
    Output("CPU SCache Size    : %dKB\n", static_cast<int>(info.gsiSCacheSize / 1024));
    Output("System Memory      : %dMB/%dMHz/%s\n", static_cast<int>(info.gsiMemorySize),
           static_cast<int>(info.gsiMemorySpeed), info.gsiEccMemory != 0 ? "ECC" : "");
    Output("Firmware Version   : %s\n", FieldText(info.gsiFirmwareVersion).text);
    Output("BOOT ROM Version   : %s\n", FieldText(info.gsiBootRomVersion).text);
    Output("Serial Number      : %s\n", FieldText(info.gsiSerialNumber).text);
    Output("Controller Name    : %s\n", FieldText(info.gsiControllerName).text);
    if (info.gsiHasNetwork != 0) {
        Output("Current IP Address : %d.%d.%d.%d\n", info.gsiIpAddress[0], info.gsiIpAddress[1], info.gsiIpAddress[2],
               info.gsiIpAddress[3]);
    }
    Output("%s", kInfoRule);
    return ReportStatus(ORV_SUCCESS);
}

int COrvlibCLI::Exe_Sys_ShowCFG_Cmd(int, char **)
{
    _SYS_CONFIG_INFO config;
    std::memset(&config, 0, sizeof(config));
    const uint32_t status = OrvGetSystemConfigInfo(&config);
    if (status == ORV_SUCCESS) {
        const sSYSTEM_INFO &info = GetCachedSysInfo();
        const bool driveSettings = info.gsiControllerType == kShowsDriveSettings;
        auto line = [](const char *label, uint8_t value, auto &names) {
            if (value != kNotOffered) {
                Output("%s: %s\n", label, NameOf(names, value));
            }
        };
        Output("The System Configuration\n");
        Output("%s", kConfigRule);
        line("System Beeper Setting         ", config.sciBeeper, kEnabledNames);
        line("Background Task Priority      ", config.sciBackgroundPriority, kPriorityNames);
        line("JBOD/RAID Configuration       ", config.sciJbodRaid, kHostModeNames);
        if (driveSettings) {
            Output("Max SATA Mode Supported       : %s\n", NameOf(kSataModeNames, info.gsiMaxSataMode));
        }
        line("HDD Read Ahead Cache          ", config.sciHddReadAhead, kReadAheadNames);
        line("Stagger Power On Control      ", config.sciStaggerPowerOn, kStaggerNames);
        if (driveSettings) {
            line("Spin Down Idle HDD (Minutes)  ", config.sciSpinDownIdleHdd, kSpinDownNames);
            line("Empty HDD Slot LED            ", config.sciEmptySlotLed, kSlotLedNames);
            line("HDD SMART Status Polling      ", config.sciSmartPolling, kEnabledNames);
        }
        line("Auto Activate Incomplete Raid ", config.sciAutoActivate, kEnabledNames);
        line("Disk Write Cache Mode         ", config.sciDiskWriteCache, kWriteCacheNames);
        line("Disk Capacity Truncation Mode ", config.sciTruncateMode, kTruncationNames);
        Output("%s", kConfigRule);
    }
    return ReportStatus(status);
}

void COrvlibCLI::Display_Sys_CMD_Help()
{
    static const char *const lines[] = {
        "\n",
        "Sub-Command & Parameters Of [ sys ]\n",
        "Sub-Command Description\n",
        kHelpRule,
        "beeper      Parameter: <p=<0(mute)|1(disabled)|2(enabled)>>\n",
        "            Fn: Beeper Settings.\n",
        "            Ex: Mute Beeper.\n",
        "            Command: sys beeper p=0 [Enter]\n",
        "\n",
        "changepwd   Parameter: <p=xxx>\n",
        "            Fn: Change Password. The Valid Characters [0-9][A-Z][a-z].\n",
        "            Ex: Change Password To 1234.\n",
        "            Command: sys changepwd p=1234 [Enter]\n",
        "\n",
        "mode        Parameter: <p=<0(RAID)|1(JBOD)>>\n",
        "            Fn: Change The Operation Mode Of The Controller.\n",
        "            Ex: Change The Mode To JBOD.\n",
        "            Command: sys mode p=1 [Enter]\n",
        "            Note: All RaidSet Must Be Deleted Before Changing To JBOD.\n",
        "\n",
        "changept    Parameter: <p=<0(ULow)|1(Low)|2(Medium)|3(High)>>\n",
        "            Fn: Change The Background Task Priority.\n",
        "            Ex: Change The Priority To Medium.\n",
        "            Command: sys changept p=2 [Enter]\n",
        "\n",
        "maxspeed    Parameter: <p=<3(SATA300+NCQ)|2(SATA300)|\n",
        "                           1(SATA150+NCQ)|0(SATA150)>> (For SATA)\n",
        "            Parameter: <p=<3(ATA133)|2(ATA100)|1(ATA66)|0(ATA33)>> (For PATA)\n",
        "            Fn: Change The Maximum Transfer Mode Of The Disks.\n",
        "            Ex: Change The Mode To SATA300+NCQ.\n",
        "            Command: sys maxspeed p=3 [Enter]\n",
        "\n",
        "updatefw    Parameter: <path=<PATH_OF_FIRMWARE_FILE>>\n",
        "            Fn: Update The Firmware Of The Controller.\n",
        "            Ex: Update Firmware And File Path Is In [C:\\FW\\ORV7120FIRM.BIN].\n",
        "            Command: sys updatefw path=c:\\fw\\orv7120firm.bin [Enter]\n",
        "\n",
        "diskcache   Parameter: <p=<0(auto)|1(enabled)|2(disabled)>>\n",
        "            Fn: Change The Disk Write Cache Mode.\n",
        "            Ex: Enable The Disk Write Cache.\n",
        "            Command: sys diskcache p=1 [Enter]\n",
        "\n",
        "readahead   Parameter: <p=<0(enabled)|1(disabled-MAXTOR)|2(disabled)>>\n",
        "            Fn: Change The HDD Read Ahead Cache Setting.\n",
        "            Ex: Disable The HDD Read Ahead Cache.\n",
        "            Command: sys readahead p=2 [Enter]\n",
        "\n",
        "spoweron    Parameter: <p=<0(0.4)|1(0.7)|2(1.0)|3(1.5)|4(2.0)|5(2.5)|\n",
        "                        6(3.0)|7(3.5)|8(4.0)|9(4.5)|10(5.0)|11(5.5)|\n",
        "                        12(6.0)>>\n",
        "            Fn: Change The Stagger Power On Interval (Seconds).\n",
        "            Ex: Power On The Disks 1.0 Second Apart.\n",
        "            Command: sys spoweron p=2 [Enter]\n",
        "\n",
        "truncation  Parameter: <p=<0(10G)|1(1G)|2(disabled)>>\n",
        "            Fn: Change The Disk Capacity Truncation Mode.\n",
        "            Ex: Truncate Capacities To Multiples Of 1G.\n",
        "            Command: sys truncation p=1 [Enter]\n",
        "\n",
        "autoact     Parameter: <p=<0(disabled)|1(enabled)>>\n",
        "            Fn: Auto Activate Incomplete Raid.\n",
        "            Ex: Enable Auto Activate Incomplete Raid.\n",
        "            Command: sys autoact p=1 [Enter]\n",
        "\n",
        "smartpoll   Parameter: <p=<0(disabled)|1(enabled)>>\n",
        "            Fn: HDD SMART Status Polling.\n",
        "            Ex: Enable HDD SMART Status Polling.\n",
        "            Command: sys smartpoll p=1 [Enter]\n",
        "\n",
        "spindown    Parameter: <p=<0(disabled)|1(1min)|2(3min)|3(5min)|4(10min)|\n",
        "                        5(15min)|6(20min)|7(30min)|8(40min)|9(60min)>>\n",
        "            Fn: Spin Down Idle HDD.\n",
        "            Ex: Spin Down A Disk Idle For 10 Minutes.\n",
        "            Command: sys spindown p=4 [Enter]\n",
        "\n",
        "hddled      Parameter: <p=<0(on)|1(off)>>\n",
        "            Fn: Empty HDD Slot LED.\n",
        "            Ex: Turn Off The LED Of Empty Slots.\n",
        "            Command: sys hddled p=1 [Enter]\n",
        "\n",
        "showcfg     Parameter: None.\n",
        "            Fn: Display The System Configuration.\n",
        "            Command: sys showcfg [Enter]\n",
        "\n",
        "info        Parameter: None.\n",
        "            Fn: Display The System Information.\n",
        "            Command: sys info [Enter]\n",
        kHelpRule,
    };
    for (const char *line : lines) {
        Output("%s", line);
    }
}
