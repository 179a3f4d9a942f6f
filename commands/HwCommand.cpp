// The hw command word: the hardware monitor of a channel controller (older and
// newer layouts), of the external enclosure models, and of a SAS controller
// with its enclosures.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "commands/COrvlibCLI.h"

namespace {

// Prints the hardware monitor in one of four shapes, chosen from controller data. Exe_Hw_Info_Cmd
// hands SAS controllers to Exe_SAS_Hw_Info_Cmd. Otherwise it reads the identify string to learn
// the model, fetches either the enclosure-model record or separate fan, temperature, voltage and
// battery records, and prints them in the older or newer layout by board type. The SAS path lists
// the controller's named sensor groups, then each present enclosure's. Count, Value, GroupCount
// and SensorName keep every read inside the records' arrays and every printed name terminated and
// masked.
const char kHwRule[] = "===========================================\n";               // 43
const char kSasHwRule[] = "=====================================================\n";  // 53

// These nine names label, in order, the measured value of each voltage pair in the newer layout;
// pairs beyond the ninth are left out.
const char *const voltageStr[] = {"Power +12V",  "Power +5V", "Power +3.3V", "SATA PHY +2.5V", "DDR-II +1.8V",
                                  "PCI-E +1.8V", "CPU +1.8V", "CPU +1.2V",   "DDR-II +0.9V"};

constexpr int kIdentifyBufferSize = 64;
// The name compare covers bytes 20 to 27, and the model number is parsed from byte 24, inside that
// span: for the name "ORV-7105", atoi reads "7105", stops at the first non-digit after it and
// gives 7105.
constexpr int kModelNameOffset = 20;
constexpr int kModelNameLength = 8;
constexpr int kModelNumberOffset = 24;
// Temperature value an enclosure reports for a sensor it cannot read.
constexpr int32_t kEnclosureTempNotAvailable = -20;

bool IsNewerMonitorLayout(uint8_t boardType)
{
    return boardType == 1 || boardType == 2;
}

bool IsEnclosureModel(const char *identify)
{
    const char *name = identify + kModelNameOffset;
    return strncasecmp(name, "ORV-7105", kModelNameLength) == 0 || strncasecmp(name, "ORV-7106", kModelNameLength) == 0;
}

// Models whose newer-layout monitor starts with the CPU and controller temperatures and lists voltages.
bool ShowsControllerSensors(int model)
{
    return model == 7141 || model == 7151 || model == 7153 || model == 7144;
}

int Count(const _HWMON_INFO &info)
{
    // Clamping the reported count means a loop bounded by it cannot index past hmiValues, even if
    // hmiCount exceeds HWMON_MAX_VALUES.
    return std::min<int>(info.hmiCount, HWMON_MAX_VALUES);
}

// A value of the record; past the values it holds, 0 like the cleared record.
int Value(const _HWMON_INFO &info, int i)
{
    return i >= 0 && i < HWMON_MAX_VALUES ? info.hmiValues[i] : 0;
}

// A sensor group's count, held to the names and values the record has room for.
int GroupCount(const _SENSOR_GROUP &group)
{
    return std::min<int>(group.sgCount, ENC_MAX_ELEMENTS);
}

// A name entry need not be terminated within its 24 bytes.
struct SensorName {
    // The array is one byte longer than a name and zero-filled, so copying ENC_NAME_SIZE bytes
    // always leaves a terminator. Each object is a temporary built inside an Output call and lives
    // until that full expression ends, so .text stays valid while it is printed.
    char text[ENC_NAME_SIZE + 1] = {};
    explicit SensorName(const char *name)
    {
        std::memcpy(text, name, ENC_NAME_SIZE);
        CUtility::MaskControls(text);
    }
};

}  // namespace

std::span<const COrvlibCLI::SubCommand> COrvlibCLI::HwSubCommands()
{
    static const SubCommand subCommands[] = {
        {
            .word = "info",
            .handler = &COrvlibCLI::Exe_Hw_Info_Cmd,
            .parameters = "",
            .manual = "Show temperatures, voltages, fans and battery, and those of the enclosures.",
            .help = "info        Parameter: None.\n"
                    "            Fn: Display Hardware Monitor Information.\n"
                    "            Command: hw info [Enter]\n",
        },
    };
    return subCommands;
}

int COrvlibCLI::ExeHWCmd(int argc, char **argv)
{
    const CommandDispatch dispatch{"hw", DispatchVariant::SingleWord, HwSubCommands(),
                                   &COrvlibCLI::Display_Hw_CMD_Help};
    return RunCommandDispatch(dispatch, argc, argv);
}

int COrvlibCLI::Exe_Hw_Info_Cmd(int argc, char **argv)
{
    const sSYSTEM_INFO &sysInfo = GetCachedSysInfo();
    // SAS controllers take a separate path and never read the identify string.
    if (sysInfo.gsiControllerType == ORV_CONTROLLER_SAS) {
        return Exe_SAS_Hw_Info_Cmd(argc, argv);
    }
    char identify[kIdentifyBufferSize] = {};
    uint32_t status = OrvGetIdentifyString(identify);
    if (status != ORV_SUCCESS) {
        return ReportStatus(status);
    }
    const int model = std::atoi(identify + kModelNumberOffset);
    const bool newer = IsNewerMonitorLayout(sysInfo.gsiBoardType);
    const bool enclosureModel = IsEnclosureModel(identify);

    // The records start zeroed. All four channel records are fetched whichever layout then prints,
    // and the first failure ends the command before any output, with that status reported.
    _HWMON_7105 hw7105{};
    _HWMON_INFO fans{};
    _HWMON_INFO temps{};
    _HWMON_INFO volts{};
    _HWMON_INFO battery{};
    if (enclosureModel) {
        status = OrvGetHWMon7105(&hw7105);
    } else {
        status = OrvGetHWMon(HWMON_FANS, &fans);
        if (status == ORV_SUCCESS) {
            status = OrvGetHWMon(HWMON_TEMPS, &temps);
        }
        if (status == ORV_SUCCESS) {
            status = OrvGetHWMon(HWMON_VOLTAGES, &volts);
        }
        if (status == ORV_SUCCESS) {
            status = OrvGetHWMon(HWMON_BATTERY, &battery);
        }
    }
    if (status != ORV_SUCCESS) {
        return ReportStatus(status);
    }

    Output("The Hardware Monitor Information\n");
    Output("%s", kHwRule);
    if (enclosureModel) {
        Output("Controller Temp : %d\n", hw7105.hm7ControllerTemp);
        Output("BackPlane Temp  : %d\n", hw7105.hm7BackplaneTemp);
        // The fan speed is cast so it matches the %d conversion whatever the field's own type is.
        Output("Fan Speed (RPM) : %d\n", static_cast<int>(hw7105.hm7FanSpeed));
        // Each voltage is divided by 1000 for display, so 12050 prints as 12.050.
        Output("Power +12.00V   : %2.3lf\n", hw7105.hm7Voltages[0].hmvMeasured / 1000.0);
        Output("Power +5.00V    : %2.3lf\n", hw7105.hm7Voltages[1].hmvMeasured / 1000.0);
        Output("Power +3.30V    : %2.3lf\n", hw7105.hm7Voltages[2].hmvMeasured / 1000.0);
        Output("Power +1.50V    : %2.3lf\n", hw7105.hm7Voltages[3].hmvMeasured / 1000.0);
    } else if (newer) {
        for (int i = 0; i < Count(fans); ++i) {
            // A fan slot holding HWMON_FAN_NOT_AVAILABLE prints N.A. instead of its number.
            if (Value(fans, i) == HWMON_FAN_NOT_AVAILABLE) {
                Output("Fan#%d Speed (RPM)   : N.A.\n", i + 1);
            } else {
                Output("Fan#%d Speed (RPM)   : %d\n", i + 1, Value(fans, i));
            }
        }
        for (int i = 0; i < Count(battery); ++i) {
            const int value = Value(battery, i);
            if (value == HWMON_BATTERY_NOT_INSTALLED) {
                Output("Battery Status      : Not Installed\n");
            } else if (value == HWMON_BATTERY_FAILED) {
                Output("Battery Status      : Failed\n");
            } else {
                Output("Battery Status      : %d%%\n", value);
            }
        }
        // Controller-sensor models keep the CPU and controller temperatures in temps slots 0 and
        // 1, so their drive numbering starts at slot 2. Because Value returns 0 past the record, a
        // record with one value shows the controller as 0. Other newer models number drives from
        // slot 0.
        if (ShowsControllerSensors(model)) {
            Output("%-20.20s: %d\n", "CPU Temperature", Value(temps, 0));
            Output("%-20.20s: %d\n", "Ctrl Temperature", Value(temps, 1));
            // Voltages past the named ones have no name to show them by.
            const int pairs = std::min<int>(Count(volts) / 2, static_cast<int>(std::size(voltageStr)));
            for (int j = 0; j < pairs; ++j) {
                // Each voltage takes two slots, and only the odd one is printed. With Count 20 the
                // pairs are min(10, 9) = 9, so slots 1, 3 through 17 print.
                Output("%-20.20s: %2.3lf\n", voltageStr[j], Value(volts, 2 * j + 1) / 1000.0);
            }
            // With fewer than two temperatures the bound is negative, and no drive line prints.
            for (int k = 0; k < Count(temps) - 2; ++k) {
                Output("HDD #%-2d Temp.       : %d\n", k + 1, Value(temps, k + 2));
            }
        } else {
            for (int k = 0; k < Count(temps); ++k) {
                Output("HDD #%-2d Temp.       : %d\n", k + 1, Value(temps, k));
            }
        }
    } else {
        for (int j = 0; j < Count(volts) / 2; ++j) {
            // In the older layout the even slot supplies the label and the odd slot the reading:
            // slots 12000 and 11904 print "Power +12.00V       : 11.904".
            Output("Power +%-5.2lfV       : %2.3lf\n", Value(volts, 2 * j) / 1000.0, Value(volts, 2 * j + 1) / 1000.0);
        }
        for (int i = 0; i < Count(fans); ++i) {
            if (Value(fans, i) == HWMON_FAN_NOT_AVAILABLE) {
                Output("Fan#%d Speed (RPM)  : N.A.\n", i + 1);
            } else {
                Output("Fan#%d Speed (RPM)  : %d\n", i + 1, Value(fans, i));
            }
        }
        // Slot 0 is the controller here, so each drive number equals its slot index; slot 1 prints
        // as HDD #1.
        Output("Controller Temp     : %d\n", Value(temps, 0));
        for (int k = 1; k < Count(temps); ++k) {
            Output("HDD #%-2d Temp.       : %d\n", k, Value(temps, k));
        }
    }
    Output("%s", kHwRule);
    return ReportStatus(ORV_SUCCESS);
}

int COrvlibCLI::Exe_SAS_Hw_Info_Cmd(int, char **)
{
    // gsiEnclosures serves both as the loop bound and as the index passed for the controller's own
    // sensors, which is one past the last index the enclosure loop uses.
    const uint8_t enclosures = GetCachedSysInfo().gsiEnclosures;
    Output("The Hardware Monitor Information\n");
    Output("%s", kSasHwRule);
    Output("[Controller H/W Monitor]\n");

    // A single sensor record is allocated and reused for the controller and for every enclosure.
    auto sensors = std::make_unique<sSENSORS>();
    uint32_t status = OrvGetEnclosureHwMonitor(enclosures, sensors.get());
    if (status == ORV_SUCCESS) {
        const sSENSORS &s = *sensors;
        for (int i = 0; i < GroupCount(s.ssTemps); ++i) {
            Output("  %-16s : %ld C\n", SensorName(s.ssTemps.sgNames[i]).text,
                   static_cast<long>(s.ssTemps.sgValues[i]));
        }
        for (int i = 0; i < GroupCount(s.ssFans); ++i) {
            Output("  %-16s : %ld RPM\n", SensorName(s.ssFans.sgNames[i]).text,
                   static_cast<long>(s.ssFans.sgValues[i]));
        }
        for (int i = 0; i < GroupCount(s.ssVoltages); ++i) {
            Output("  %-16s : %2.3lf V\n", SensorName(s.ssVoltages.sgNames[i]).text, s.ssVoltages.sgValues[i] / 1000.0);
        }
        // A power supply reports 1 when it works: its state, as in the enclosure section,
        // not a charge ("PSU A : 1%" would read as a nearly empty battery).
        for (int i = 0; i < GroupCount(s.ssPowers); ++i) {
            Output("  %-16s : %s\n", SensorName(s.ssPowers.sgNames[i]).text,
                   s.ssPowers.sgValues[i] == 1 ? "OK" : "FAILED");
        }
        for (int i = 0; i < GroupCount(s.ssBattery); ++i) {
            const SensorName name(s.ssBattery.sgNames[i]);
            const int32_t value = s.ssBattery.sgValues[i];
            if (value == HWMON_BATTERY_NOT_INSTALLED) {
                Output("  %-16s : Not Installed\n", name.text);
            } else if (value == HWMON_BATTERY_FAILED) {
                Output("  %-16s : Failed\n", name.text);
            } else {
                Output("  %-16s : %d%%\n", name.text, static_cast<int>(value));
            }
        }
    }

    for (int e = 0; e < enclosures; ++e) {
        sGUI_ENC_PROPERTY property{};
        status = OrvGetEnclosureProperty(static_cast<unsigned char>(e), &property);
        // An enclosure whose property read fails, or whose type is 0, is skipped without a
        // heading, but that call's status still remains in status.
        if (status != ORV_SUCCESS || property.gepType == 0) {
            continue;
        }
        // Vendor, product and revision are fixed-size fields copied into buffers one byte longer,
        // so each is terminated; they are then printed back to back with no separator.
        char vendor[sizeof(property.gepVendor) + 1] = {};
        char product[sizeof(property.gepProduct) + 1] = {};
        char revision[sizeof(property.gepRevision) + 1] = {};
        std::memcpy(vendor, property.gepVendor, sizeof(property.gepVendor));
        std::memcpy(product, property.gepProduct, sizeof(property.gepProduct));
        std::memcpy(revision, property.gepRevision, sizeof(property.gepRevision));
        MaskControls(vendor);
        MaskControls(product);
        MaskControls(revision);
        Output("[Enclosure#%d : %s%s%s]\n", e + 1, vendor, product, revision);
        // A failed sensor read leaves the enclosure heading printed with no sensor lines under it.
        status = OrvGetEnclosureHwMonitor(static_cast<unsigned char>(e), sensors.get());
        if (status != ORV_SUCCESS) {
            continue;
        }
        const sSENSORS &s = *sensors;
        for (int i = 0; i < GroupCount(s.ssVoltages); ++i) {
            Output("  %-16s : %2.3lf V\n", SensorName(s.ssVoltages.sgNames[i]).text, s.ssVoltages.sgValues[i] / 1000.0);
        }
        for (int i = 0; i < GroupCount(s.ssFans); ++i) {
            Output("  %-16s : %ld RPM\n", SensorName(s.ssFans.sgNames[i]).text,
                   static_cast<long>(s.ssFans.sgValues[i]));
        }
        for (int i = 0; i < GroupCount(s.ssPowers); ++i) {
            Output("  %-16s : %s\n", SensorName(s.ssPowers.sgNames[i]).text,
                   s.ssPowers.sgValues[i] == 1 ? "OK" : "FAILED");
        }
        for (int i = 0; i < GroupCount(s.ssTemps); ++i) {
            const SensorName name(s.ssTemps.sgNames[i]);
            // Only the enclosure temperatures are compared with kEnclosureTempNotAvailable; the
            // controller section prints its temperatures as read.
            if (s.ssTemps.sgValues[i] == kEnclosureTempNotAvailable) {
                Output("  %-16s : %s\n", name.text, "N.A.");
            } else {
                Output("  %-16s : %ld C\n", name.text, static_cast<long>(s.ssTemps.sgValues[i]));
            }
        }
    }
    Output("%s", kSasHwRule);
    // The result is the status of the last library call made. With no enclosures it is the
    // controller monitor read; otherwise it is the last enclosure's property or sensor read.
    return ReportStatus(status);
}

void COrvlibCLI::Display_Hw_CMD_Help()
{
    PrintSubCommandHelp("hw", HwSubCommands(), 60, false);
}
