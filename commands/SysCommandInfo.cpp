// The sys screens: the system information and the system configuration.
#include <cstring>
#include <iterator>

#include "commands/COrvlibCLI.h"

namespace {

const char kInfoRule[] = "===========================================\n";              // 43
const char kConfigRule[] = "=====================================================\n";  // 53

// Each list is indexed by the raw value the controller reports, so a name's position is its value.
// For example, priority 2 shows "Medium(50%)" and spin-down 4 shows "10".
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

// A configuration value of 255 means the controller does not offer that setting, and its line is
// left out.
constexpr uint8_t kNotOffered = 255;
constexpr uint8_t kShowsDriveSettings = 2;  // the controller kind whose drive settings are shown

// The name of value in its list; a value past the list has none the screen could show.
template <size_t N> const char *NameOf(const char *const (&names)[N], unsigned int value)
{
    // The value is unsigned, so only a value of N or more falls outside the list. For example,
    // truncation 3 shows "Unknown".
    return value < N ? names[value] : "Unknown";
}

// A fixed-size text field of the system information, ended where it ends.
template <size_t N> struct FieldText {
    // One byte longer than the field and zeroed, so a field that fills all N bytes still ends in a
    // terminator.
    char text[N + 1] = {};
    // Copies all N bytes; a shorter text stops at its own first zero.
    explicit FieldText(const char (&field)[N]) { std::memcpy(text, field, N); }
};

}  // namespace

int COrvlibCLI::Exe_Sys_Info_Cmd(int, char **)
{
    // Uses the cached information without a new query. This screen therefore always reports
    // success.
    const sSYSTEM_INFO &info = GetCachedSysInfo();
    Output("The System Information\n");
    Output("%s", kInfoRule);
    Output("Main Processor     : %dMHz\n", static_cast<int>(info.gsiCpuSpeed));
    // The cache sizes are divided by 1024 with integer division, so 32768 shows as 32KB and 1500
    // as 1KB.
    Output("CPU ICache Size    : %dKB\n", static_cast<int>(info.gsiICacheSize / 1024));
    Output("CPU DCache Size    : %dKB\n", static_cast<int>(info.gsiDCacheSize / 1024));
    Output("CPU SCache Size    : %dKB\n", static_cast<int>(info.gsiSCacheSize / 1024));
    // A memory without ECC shows nothing after the last slash.
    Output("System Memory      : %dMB/%dMHz/%s\n", static_cast<int>(info.gsiMemorySize),
           static_cast<int>(info.gsiMemorySpeed), info.gsiEccMemory != 0 ? "ECC" : "");
    // Each FieldText temporary lives until the end of the full expression, so its text stays valid
    // through the Output call.
    Output("Firmware Version   : %s\n", FieldText(info.gsiFirmwareVersion).text);
    Output("BOOT ROM Version   : %s\n", FieldText(info.gsiBootRomVersion).text);
    Output("Serial Number      : %s\n", FieldText(info.gsiSerialNumber).text);
    Output("Controller Name    : %s\n", FieldText(info.gsiControllerName).text);
    // The address line is printed only for a controller with a network interface, one decimal byte
    // per part.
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
    // Zeroed before the query, so a field the controller leaves unfilled reads as 0 rather than
    // leftover memory.
    std::memset(&config, 0, sizeof(config));
    const uint32_t status = OrvGetSystemConfigInfo(&config);
    // On failure nothing is printed and the status alone is reported.
    if (status == ORV_SUCCESS) {
        const sSYSTEM_INFO &info = GetCachedSysInfo();
        // The drive-only lines below appear just for one controller type.
        const bool driveSettings = info.gsiControllerType == kShowsDriveSettings;
        // The auto& parameter binds to the whole array, so NameOf still learns each list's length.
        // The padded labels keep the colons in one column.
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
            // Taken from the cached system information rather than the configuration, and not
            // filtered by the 255 rule.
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
