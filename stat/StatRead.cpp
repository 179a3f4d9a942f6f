// Reading one controller's health through the library. Every read is an
// information, monitor or event read: nothing here changes the controller
// (not even its clock, which "event info" sets).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <strings.h>

#include "lib/COrvlib.h"
#include "lib/COrvlibSMART.h"
#include "lib/OrvEventText.h"
#include "lib/OrvHealth.h"
#include "lib/OrvSmart.h"
#include "stat/StatHealth.h"
#include "stat/StatText.h"
#include "stat/StatWords.h"

namespace {

// Sizes from the library are counted in sectors, and multiplying by this gives bytes. For example,
// a drive of 2,000,000 sectors reports 1,024,000,000 bytes.
constexpr uint64_t kSectorBytes = 512;
// ReadChannelMonitor zero-fills a buffer of this size for the identify string, then reads the
// model name and the model number at the two offsets below.
constexpr int kIdentifyBufferSize = 64;
constexpr int kModelNameOffset = 20;
constexpr int kModelNumberOffset = 24;
// Temperature an enclosure reports for a sensor it cannot read.
constexpr int32_t kEnclosureTempNotAvailable = -20;

// Names of the newer monitor's voltage sensors, in reply order.
const char *const kVoltageNames[] = {"Power +12V",  "Power +5V", "Power +3.3V", "SATA PHY +2.5V", "DDR-II +1.8V",
                                     "PCI-E +1.8V", "CPU +1.8V", "CPU +1.2V",   "DDR-II +0.9V"};

// A status that says the controller could not be reached, as opposed to one
// the controller gave for a thing it does not have.
bool IsTransportFailure(uint32_t status)
{
    // Success, any status at or above GUI_OK, and ORV_NO_SUCH_DEVICE are not transport failures;
    // every other status is. Callers end the whole read on a transport failure but only skip a
    // part on any other non-success status.
    return status != ORV_SUCCESS && status < GUI_OK && status != ORV_NO_SUCH_DEVICE;
}

// Turns a fixed-width field that may lack a terminator into text. It stops at the first NUL within
// width, trims trailing spaces, skips leading spaces, and hands the rest to StatText. For example,
// an 8-byte field "  AB    " becomes "AB" before StatText.
std::string FieldText(const char *field, size_t width)
{
    std::string text(field, strnlen(field, width));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.pop_back();
    }
    size_t start = 0;
    while (start < text.size() && text[start] == ' ') {
        ++start;
    }
    return StatText(std::string_view(text).substr(start));
}

// Builds the error line of a failed step as "what: message (0xNN)". The two timeout statuses get
// their own wording instead of the library's error string, and the 160-byte buffer cuts off
// anything longer.
std::string Failure(const char *what, uint32_t status)
{
    const char *message = GetErrorString(status);
    if (status == ORV_SEND_TIMEOUT) {
        message = "the request could not be sent in time.";
    } else if (status == ORV_REPLY_TIMEOUT) {
        message = "no reply in time.";
    }
    char text[160];
    std::snprintf(text, sizeof text, "%s: %s (0x%02X)", what, message, static_cast<unsigned>(status));
    return text;
}

// Spanning volume sets are checked first, so a spanning RAID5 reports "raid50" even in JBOD mode.
// Next, JBOD mode overrides the level. Otherwise gvsRaidLevel indexes the ordinary table: 3 gives
// "raid5", and 6 or more gives "unknown".
std::string VolumeLevel(const sGUI_VOLUMESET &volume, bool jbod)
{
    static const char *const ordinary[] = {"raid0", "raid10", "raid3", "raid5", "raid6", "pass_through"};
    const uint8_t level = volume.gvsRaidLevel;
    if (volume.gvsFlags & GUI_VOL_SPANNING) {
        switch (level) {
        case GUI_LEVEL_RAID3:
            return "raid30";
        case GUI_LEVEL_RAID5:
            return "raid50";
        case GUI_LEVEL_RAID6:
            return "raid60";
        default:
            return "unknown";
        }
    }
    if (jbod) {
        return "jbod";
    }
    return level < std::size(ordinary) ? ordinary[level] : "unknown";
}

// Usage and state as "disk info" classifies them (lib/OrvHealth.h).
void DescribeDrive(const sGUI_PHY_DRV &drive, bool sasController, CStatDrive &out)
{
    // An empty slot gets only its usage and state words; the identity, error counts and
    // temperature below are filled only for present drives.
    const OrvDriveUsage usage = OrvDriveUsageOf(drive);
    out.present = usage != OrvDriveUsage::Empty;
    out.usage = StatDriveUsageWord(usage);
    out.state = StatDriveStateWord(usage);
    if (!out.present) {
        return;
    }
    out.model = FieldText(drive.gpdModelName, sizeof drive.gpdModelName);
    out.serial = FieldText(drive.gpdSerialNumber, sizeof drive.gpdSerialNumber);
    out.firmware = FieldText(drive.gpdFirmwareRev, sizeof drive.gpdFirmwareRev);
    out.capacityBytes = drive.gpdCapacity * kSectorBytes;
    out.mediaErrors = drive.gpdMediaErrors;
    out.timeouts = drive.gpdTimeouts;
    const uint16_t flags = drive.gpdFlags;
    // Temperature comes from the ATA part of the record on channel controllers and for SATA drives
    // on a SAS controller. For other drives on a SAS controller it comes from the SAS part.
    const bool ataDrive = !sasController || (flags & GUI_DRV_SATA_ON_SAS) != 0;
    out.temperature = ataDrive ? drive.gpdAta.adTemperature : drive.gpdSas.sdTemperature;
}

// State defaults to "ok", so callers pass a state only for a reading that is missing or bad.
CStatSensor Sensor(const char *kind, std::string name, std::optional<double> value, const char *state = "ok")
{
    CStatSensor sensor;
    sensor.kind = kind;
    sensor.name = std::move(name);
    sensor.value = value;
    sensor.state = state;
    return sensor;
}

CStatSensor Fan(std::string name, int rpm)
{
    // The not-available marker gives no value at all, so it is never mistaken for a stopped fan
    // reading 0 rpm.
    if (rpm == HWMON_FAN_NOT_AVAILABLE) {
        return Sensor("fan", std::move(name), std::nullopt, "not_available");
    }
    // A fan that reports no speed has stopped.
    return Sensor("fan", std::move(name), rpm, rpm == 0 ? "failed" : "ok");
}

// Converts millivolts to volts. A nominal of 0 or less means none is known and leaves nominal
// unset; enclosure voltages pass 0 for this reason. For example, nominal 12000 and measured 11904
// give 12.0 and 11.904.
CStatSensor Voltage(std::string name, double nominalMv, double measuredMv)
{
    CStatSensor sensor = Sensor("voltage", std::move(name), measuredMv / 1000.0);
    if (nominalMv > 0) {
        sensor.nominal = nominalMv / 1000.0;
    }
    return sensor;
}

// Two marker values stand for a missing or a failed battery and carry no reading. Any other value
// is divided by 100, so 87 becomes 0.87.
CStatSensor Battery(std::string name, int value)
{
    if (value == HWMON_BATTERY_NOT_INSTALLED) {
        return Sensor("battery", std::move(name), std::nullopt, "not_installed");
    }
    if (value == HWMON_BATTERY_FAILED) {
        return Sensor("battery", std::move(name), std::nullopt, "failed");
    }
    return Sensor("battery", std::move(name), value / 100.0);
}

int HwCount(const _HWMON_INFO &info)
{
    // The count the monitor reports is clamped to the array size, so loops bounded by it never
    // index past hmiValues.
    return std::min<int>(info.hmiCount, HWMON_MAX_VALUES);
}

int HwValue(const _HWMON_INFO &info, int i)
{
    // An index outside the array yields 0 instead of reading past hmiValues.
    return i >= 0 && i < HWMON_MAX_VALUES ? info.hmiValues[i] : 0;
}

std::string Numbered(const char *format, int number)
{
    // The format must take exactly one int, as in "Fan#%d", which gives "Fan#2" for 2.
    char text[48];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

// Numbers the sensors of each kind of a group from 1, in the order read.
void NumberByKind(CStatSensorGroup &group)
{
    // Each kind keeps its own counter, so the kinds fan, fan, voltage get indices 1, 2, 1.
    std::map<std::string, int> counts;
    for (CStatSensor &sensor : group.sensors) {
        sensor.index = ++counts[sensor.kind];
    }
}

// Whether the drive slot (from 1) of a channel controller is known to be empty.
bool EmptySlot(const std::vector<CStatDrive> &drives, int slot)
{
    // A slot counts as empty only when a drive record for it exists and is not present; a slot
    // with no record at all is not treated as empty. where.slot is numbered from 1, as ReadArrays
    // sets it.
    return std::any_of(drives.begin(), drives.end(),
                       [slot](const CStatDrive &d) { return d.where.slot == slot && !d.present; });
}

// The monitor of a channel controller, named as "hw info" names its lines.
// The temperature of an empty drive slot, which the controller gives as 0, is
// left out as a sensor that is not there.
uint32_t ReadChannelMonitor(COrvlib &lib, const std::vector<CStatDrive> &drives, CStatSensorGroup &group)
{
    char identify[kIdentifyBufferSize] = {};
    // The identify string is read first because its model name decides which monitor call applies.
    uint32_t status = lib.OrvGetIdentifyString(identify);
    if (status != ORV_SUCCESS) {
        return status;
    }
    const char *modelName = identify + kModelNameOffset;
    // These two models use a monitor record of their own, with fixed names and exactly four
    // voltages. Every other model goes through the per-type reads below.
    if (strncasecmp(modelName, "ORV-7105", 8) == 0 || strncasecmp(modelName, "ORV-7106", 8) == 0) {
        _HWMON_7105 hw{};
        status = lib.OrvGetHWMon7105(&hw);
        if (status != ORV_SUCCESS) {
            return status;
        }
        static const char *const names[] = {"Power +12.00V", "Power +5.00V", "Power +3.30V", "Power +1.50V"};
        group.sensors.push_back(Sensor("temperature", "Controller Temp", hw.hm7ControllerTemp));
        group.sensors.push_back(Sensor("temperature", "BackPlane Temp", hw.hm7BackplaneTemp));
        group.sensors.push_back(Fan("Fan", hw.hm7FanSpeed));
        for (int i = 0; i < 4; ++i) {
            group.sensors.push_back(Voltage(names[i], hw.hm7Voltages[i].hmvNominal, hw.hm7Voltages[i].hmvMeasured));
        }
        NumberByKind(group);
        return ORV_SUCCESS;
    }
    _HWMON_INFO fans{}, temps{}, volts{}, powers{}, battery{};
    // All five types are read before any sensor is added, so a failure in any of them returns with
    // the group still empty.
    for (auto [type, info] :
         {std::pair{HWMON_FANS, &fans}, std::pair{HWMON_TEMPS, &temps}, std::pair{HWMON_VOLTAGES, &volts},
          std::pair{HWMON_POWERS, &powers}, std::pair{HWMON_BATTERY, &battery}}) {
        status = lib.OrvGetHWMon(type, info);
        if (status != ORV_SUCCESS) {
            return status;
        }
    }
    const uint8_t board = lib.GetCachedSysInfo().gsiBoardType;
    // A model number that does not parse gives 0, which matches none of the models listed below.
    const int model = std::atoi(identify + kModelNumberOffset);
    const bool newer = board == 1 || board == 2;
    // Only the newer monitor on these four models gets the named voltage list and the CPU and
    // controller temperature pair.
    const bool controllerSensors = newer && (model == 7141 || model == 7151 || model == 7153 || model == 7144);
    for (int i = 0; i < HwCount(fans); ++i) {
        group.sensors.push_back(Fan(Numbered("Fan#%d", i + 1), HwValue(fans, i)));
    }
    // Voltage values come as nominal/measured pairs, so an odd trailing value is dropped. For
    // example, a count of 7 gives three sensors, built from values 0 to 5.
    const int pairs = HwCount(volts) / 2;
    for (int j = 0; j < pairs; ++j) {
        const int nominal = HwValue(volts, 2 * j);
        std::string name;
        // Past the nine named entries, or on any other model, the name is built from the nominal:
        // 3300 mV gives "Power +3.30V".
        if (controllerSensors && j < static_cast<int>(std::size(kVoltageNames))) {
            name = kVoltageNames[j];
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "Power +%.2fV", nominal / 1000.0);
            name = text;
        }
        group.sensors.push_back(Voltage(name, nominal, HwValue(volts, 2 * j + 1)));
    }
    // This is the index of the first drive temperature among the temperature values. It is 2 after
    // the CPU and controller pair, 1 after an older monitor's single controller temperature, and
    // otherwise 0, where every temperature belongs to a drive slot.
    int firstDriveTemp = 0;
    if (controllerSensors) {
        group.sensors.push_back(Sensor("temperature", "CPU Temperature", HwValue(temps, 0)));
        group.sensors.push_back(Sensor("temperature", "Ctrl Temperature", HwValue(temps, 1)));
        firstDriveTemp = 2;
    } else if (!newer && HwCount(temps) > 0) {
        group.sensors.push_back(Sensor("temperature", "Controller Temp", HwValue(temps, 0)));
        firstDriveTemp = 1;
    }
    std::vector<size_t> emptySlots;  // positions in group.sensors
    for (int k = firstDriveTemp; k < HwCount(temps); ++k) {
        // Slots are numbered from 1. With firstDriveTemp at 2, value 2 is "HDD #1" and value 3 is
        // "HDD #2".
        const int slot = k - firstDriveTemp + 1;
        if (EmptySlot(drives, slot)) {
            // The position is taken before the push, so it is the index the sensor about to be
            // added will have.
            emptySlots.push_back(group.sensors.size());
        }
        group.sensors.push_back(Sensor("temperature", Numbered("HDD #%d Temp.", slot), HwValue(temps, k)));
    }
    for (int i = 0; i < HwCount(powers); ++i) {
        // A power supply value of 0 reads as failed; any other value reads as ok.
        const bool ok = HwValue(powers, i) != 0;
        group.sensors.push_back(
            Sensor("power_supply", Numbered("Power#%d", i + 1), std::nullopt, ok ? "ok" : "failed"));
    }
    for (int i = 0; i < HwCount(battery); ++i) {
        group.sensors.push_back(Battery("Battery Status", HwValue(battery, i)));
    }
    // Numbering runs before the empty-slot temperatures are erased, so the remaining temperatures
    // keep the indices they had with those sensors in place.
    NumberByKind(group);
    // Erasing from the last position back keeps the earlier recorded positions valid. Erasing
    // forward would shift every later position by one after each erase.
    for (auto at = emptySlots.rbegin(); at != emptySlots.rend(); ++at) {
        group.sensors.erase(group.sensors.begin() + static_cast<std::ptrdiff_t>(*at));
    }
    return ORV_SUCCESS;
}

std::string SensorName(const char *name)
{
    return FieldText(name, ENC_NAME_SIZE);
}

void AddEnclosureSensors(const sSENSORS &s, CStatSensorGroup &group)
{
    // Each group's count is clamped to ENC_MAX_ELEMENTS, so names and values are never read past
    // their arrays.
    auto count = [](const _SENSOR_GROUP &g) { return std::min<int>(g.sgCount, ENC_MAX_ELEMENTS); };
    for (int i = 0; i < count(s.ssTemps); ++i) {
        const int32_t value = s.ssTemps.sgValues[i];
        // The marker gives a sensor with no value, rather than a reading of -20 degrees.
        if (value == kEnclosureTempNotAvailable) {
            group.sensors.push_back(
                Sensor("temperature", SensorName(s.ssTemps.sgNames[i]), std::nullopt, "not_available"));
        } else {
            group.sensors.push_back(Sensor("temperature", SensorName(s.ssTemps.sgNames[i]), value));
        }
    }
    for (int i = 0; i < count(s.ssFans); ++i) {
        group.sensors.push_back(Fan(SensorName(s.ssFans.sgNames[i]), s.ssFans.sgValues[i]));
    }
    for (int i = 0; i < count(s.ssVoltages); ++i) {
        group.sensors.push_back(Voltage(SensorName(s.ssVoltages.sgNames[i]), 0, s.ssVoltages.sgValues[i]));
    }
    for (int i = 0; i < count(s.ssPowers); ++i) {
        // Only a value of 1 reads as ok; any other value, including 0, reads as failed.
        group.sensors.push_back(Sensor("power_supply", SensorName(s.ssPowers.sgNames[i]), std::nullopt,
                                       s.ssPowers.sgValues[i] == 1 ? "ok" : "failed"));
    }
    for (int i = 0; i < count(s.ssBattery); ++i) {
        group.sensors.push_back(Battery(SensorName(s.ssBattery.sgNames[i]), s.ssBattery.sgValues[i]));
    }
    NumberByKind(group);
}

// The controller's own monitor and every enclosure of a SAS controller.
uint32_t ReadSasMonitor(COrvlib &lib, std::vector<CStatSensorGroup> &groups)
{
    // The library's enclosure calls take indices from 0. The controller's own monitor is requested
    // with the enclosure count as its index, one past the last enclosure.
    const uint8_t enclosures = lib.GetCachedSysInfo().gsiEnclosures;
    // One heap buffer is reused for every monitor read. Each successful read is turned into
    // sensors before the next read overwrites the buffer.
    auto sensors = std::make_unique<sSENSORS>();
    CStatSensorGroup controller;
    controller.name = "Controller";
    uint32_t status = lib.OrvGetEnclosureHwMonitor(enclosures, sensors.get());
    // A refusal that is not a transport failure means there is no monitor. The controller group is
    // still added, with no sensors.
    if (IsTransportFailure(status)) {
        return status;
    }
    if (status == ORV_SUCCESS) {
        AddEnclosureSensors(*sensors, controller);
    }
    groups.push_back(std::move(controller));
    for (int e = 0; e < enclosures; ++e) {
        sGUI_ENC_PROPERTY property{};
        status = lib.OrvGetEnclosureProperty(static_cast<unsigned char>(e), &property);
        if (IsTransportFailure(status)) {
            return status;
        }
        // An enclosure whose property read is refused, or whose type is 0, gets no group at all.
        if (status != ORV_SUCCESS || property.gepType == 0) {
            continue;
        }
        CStatSensorGroup group;
        // Output enclosure numbers start at 1, while the library calls above and below use e,
        // which starts at 0.
        group.enclosure = e + 1;
        group.name = FieldText(property.gepVendor, sizeof property.gepVendor) + " " +
                     FieldText(property.gepProduct, sizeof property.gepProduct);
        status = lib.OrvGetEnclosureHwMonitor(static_cast<unsigned char>(e), sensors.get());
        if (IsTransportFailure(status)) {
            return status;
        }
        if (status == ORV_SUCCESS) {
            AddEnclosureSensors(*sensors, group);
        }
        groups.push_back(std::move(group));
    }
    return ORV_SUCCESS;
}

const char *CategoryWord(int category)
{
    static const char *const words[] = {"none", "raid_set",         "volume_set", "device",
                                        "host", "hardware_monitor", "general"};
    // Categories outside 0 to 6 give "unknown" instead of reading past the table.
    return category >= 0 && category < static_cast<int>(std::size(words)) ? words[category] : "unknown";
}

CStatEvent DescribeEvent(const sEVET_DATA &event, const char *name, bool sas)
{
    CStatEvent out;
    out.category = CategoryWord(event.evCategory);
    char device[64];
    // The device text goes into a 64-byte buffer, which FieldText then trims like any other fixed
    // field.
    OrvEventDevice(event, sas, device, sizeof device);
    out.device = FieldText(device, sizeof device);
    out.text = FieldText(name, std::strlen(name));
    const uint32_t time = event.evTime;
    // With the calendar flag set, the fields are unpacked from fixed bit ranges. The year, added
    // to 2000, is bits 22–26; month is bits 27–30; day is bits 17–21; hour is bits 12–16; minute
    // is bits 6–11; second is bits 0–5.
    if (time & EVT_TIME_CALENDAR) {
        char iso[32];
        std::snprintf(iso, sizeof iso, "%04u-%02u-%02uT%02u:%02u:%02u", 2000 + ((time >> 22) & 0x1F),
                      (time >> 27) & 0xF, (time >> 17) & 0x1F, (time >> 12) & 0x1F, (time >> 6) & 0x3F, time & 0x3F);
        out.time = iso;
    } else {
        // Bit 30 is the sign of the low 31 bits.
        const uint32_t low = time & 0x7FFFFFFFu;
        // Sign-extends from 31 bits: 0x7FFFFFFF gives -1, 0x40000000 gives -1073741824, and 5
        // stays 5.
        out.rawTime = (low & 0x40000000u) ? static_cast<int64_t>(low) - 0x80000000LL : static_cast<int64_t>(low);
    }
    return out;
}

uint32_t ReadEvents(COrvlib &lib, int wanted, std::vector<CStatEvent> &events)
{
    // Asking for no events returns success without a single request to the controller.
    if (wanted <= 0) {
        return ORV_SUCCESS;
    }
    int count = 0;
    // The page request reports how many records there are. The records are then fetched one at a
    // time by index.
    const uint32_t status = lib.OrvGetReqEventPage(0, &count);
    if (status != ORV_SUCCESS) {
        return status;
    }
    const sSYSTEM_INFO &info = lib.GetCachedSysInfo();
    const bool sas = info.gsiControllerType == ORV_CONTROLLER_SAS;
    // Record 0 is the newest.
    for (int i = 0; i < count && static_cast<int>(events.size()) < wanted; ++i) {
        sEVET_DATA event;
        // A record that cannot be fetched, or that has no name, is skipped without failing and
        // does not count toward wanted. Events already in the vector do count toward wanted.
        if (!lib.OrvGetEventObject(i, &event)) {
            continue;
        }
        const char *name = OrvEventName(event, info.gsiScsiHost != 0);
        if (name == nullptr) {
            continue;
        }
        events.push_back(DescribeEvent(event, name, sas));
    }
    return ORV_SUCCESS;
}

uint32_t ReadArrays(COrvlib &lib, CStatController &out)
{
    const sSYSTEM_INFO &info = lib.GetCachedSysInfo();
    const bool sas = info.gsiControllerType == ORV_CONTROLLER_SAS;
    auto raidMap = std::make_unique<_RAID_MAP>();
    auto volMap = std::make_unique<_VOL_MAP>();
    auto drvMap = std::make_unique<_DRV_MAP>();
    // The three maps are built in order, and the first failure returns before anything is added to
    // out.
    uint32_t status = lib.OrvHelpBuildRaidSetMap(raidMap.get());
    if (status == ORV_SUCCESS) {
        status = lib.OrvHelpBuildVolumeSetMap(volMap.get());
    }
    if (status == ORV_SUCCESS) {
        status = lib.OrvHelpBuildDeviceMap(drvMap.get());
    }
    if (status != ORV_SUCCESS) {
        return status;
    }
    // Map counts are clamped to GUI_MAP_ENTRIES, so the entry arrays are never read past their
    // end.
    const uint32_t raidCount = std::min<uint32_t>(raidMap->rmCount, GUI_MAP_ENTRIES);
    const uint32_t volCount = std::min<uint32_t>(volMap->vmCount, GUI_MAP_ENTRIES);
    const uint32_t drvCount = std::min<uint32_t>(drvMap->dmCount, GUI_MAP_ENTRIES);

    // Raid sets are numbered by map position from 1, so controller indices with gaps still give
    // dense numbers. For example, indices 0 and 3 become 1 and 2.
    std::map<uint32_t, int> raidNumber;  // controller index -> position from 1
    for (uint32_t i = 0; i < raidCount; ++i) {
        raidNumber[raidMap->rmEntries[i].rmeRaidSet] = static_cast<int>(i) + 1;
    }
    std::map<uint32_t, const sGUI_VOLUMESET *> volumeByIndex;
    for (uint32_t i = 0; i < volCount; ++i) {
        // The pointers point into volMap, which lives until the function returns, so they stay
        // valid for the raid set loop below.
        volumeByIndex[volMap->vmEntries[i].vmeVolumeSet] = &volMap->vmEntries[i].vmeRecord;
    }

    // Drives are built before raid sets because SAS raid set members are found by scanning
    // out.drives.
    for (uint32_t i = 0; i < drvCount; ++i) {
        const _DRV_MAP_ENTRY &entry = drvMap->dmEntries[i];
        CStatDrive drive;
        // On a channel controller the enclosure is 0; on SAS it is the library's enclosure plus 1.
        // Slots are numbered from 1.
        drive.where = {sas ? entry.dmeEnclosure + 1 : 0, entry.dmeSlot + 1};
        DescribeDrive(entry.dmeDrive, sas, drive);
        // Only raid set and pass-through drives get a raid set number. An index missing from
        // raidNumber gives 0, which matches no raid set.
        if (drive.usage == "raid_set" || drive.usage == "pass_through") {
            auto found = raidNumber.find(entry.dmeDrive.gpdRaidSet);
            drive.raidSet = found == raidNumber.end() ? 0 : found->second;
        }
        out.drives.push_back(std::move(drive));
    }

    // Volume lists of every raid set: which raid sets a volume lives on.
    std::map<uint32_t, std::vector<int>> raidSetsOfVolume;
    for (uint32_t i = 0; i < raidCount; ++i) {
        const _RAID_MAP_ENTRY &entry = raidMap->rmEntries[i];
        const sGUI_RAIDSET &record = entry.rmeRecord;
        CStatRaidSet raidSet;
        raidSet.number = static_cast<int>(i) + 1;
        raidSet.name = FieldText(record.grsName, sizeof record.grsName);
        const int members = std::min<int>(record.grsMemberCount, GUI_MAX_RAID_MEMBERS);
        // Capacity is the smallest member size times the unclamped member count times 512. For
        // example, 3 members of 1,000,000 sectors give 1,536,000,000 bytes.
        raidSet.capacityBytes = record.grsMinDiskSize * static_cast<uint64_t>(record.grsMemberCount) * kSectorBytes;
        uint32_t largest = record.grsFreeSegments[0];
        for (int s = 1; s < std::min<int>(record.grsFreeSegmentCount, GUI_MAX_FREE_SEGMENTS); ++s) {
            largest = std::max(largest, record.grsFreeSegments[s]);
        }
        // Free space is the largest free segment, scaled by the member count,
        // GUI_FREE_SEGMENT_UNIT and the sector size.
        raidSet.freeBytes = static_cast<uint64_t>(largest) * static_cast<uint64_t>(record.grsMemberCount) *
                            GUI_FREE_SEGMENT_UNIT * kSectorBytes;
        if (sas) {
            // Members of a SAS raid set are known by the drives that name it.
            for (const CStatDrive &drive : out.drives) {
                if (drive.raidSet == raidSet.number) {
                    raidSet.members.push_back({drive.where, false});
                }
            }
            for (int m = 0; m < members; ++m) {
                if (record.grsMembers[m] == GUI_MISSING_MEMBER) {
                    raidSet.members.push_back({{}, true});
                }
            }
        } else {
            for (int m = 0; m < members; ++m) {
                const uint8_t channel = record.grsMembers[m];
                // A channel member's slot is its channel plus 1. A missing member is flagged and
                // has its location cleared.
                raidSet.members.push_back({{0, channel + 1}, channel == GUI_MISSING_MEMBER});
                if (channel == GUI_MISSING_MEMBER) {
                    raidSet.members.back().where = {};
                }
            }
        }
        OrvRaidSetVolumes states;
        const int volumes = std::min<int>(record.grsVolumeCount, GUI_FIRST_VOLUMES + sizeof record.grsVolumes2);
        for (int v = 0; v < volumes; ++v) {
            const uint8_t index = RaidSetVolumeAt(record, v);
            // This records which raid sets each volume index lives on; the volume loop further
            // down reads it back.
            raidSetsOfVolume[index].push_back(raidSet.number);
            sGUI_VOLUMESET read{};
            const sGUI_VOLUMESET *volume = nullptr;
            // A volume that is not in the map is read on its own, and a failed read aborts the
            // whole arrays step.
            if (auto found = volumeByIndex.find(index); found != volumeByIndex.end()) {
                volume = found->second;
            } else {
                status = lib.OrvGetVolSetInfo(index, &read);
                if (status != ORV_SUCCESS) {
                    return status;
                }
                volume = &read;
            }
            states.Add(volume->gvsState);
        }
        // The raid set's state depends on both its own record and the states of every volume it
        // holds.
        raidSet.state = StatRaidSetWord(OrvRaidSetStateOf(record, states));
        out.raidSets.push_back(std::move(raidSet));
    }

    const bool jbod = info.gsiJbodMode == 1;
    for (uint32_t i = 0; i < volCount; ++i) {
        const _VOL_MAP_ENTRY &entry = volMap->vmEntries[i];
        const sGUI_VOLUMESET &record = entry.vmeRecord;
        CStatVolume volume;
        volume.number = static_cast<int>(i) + 1;
        volume.name = FieldText(record.gvsName, sizeof record.gvsName);
        volume.level = VolumeLevel(record, jbod);
        volume.capacityBytes = record.gvsCapacity * kSectorBytes;
        // Stripe size is given only for levels other than RAID3 and pass-through, and only when
        // non-zero. It counts sectors, so 128 gives 65536 bytes.
        if (record.gvsRaidLevel != GUI_LEVEL_RAID3 && record.gvsRaidLevel != GUI_LEVEL_PASSTHROUGH &&
            record.gvsStripeSize != 0) {
            volume.stripeBytes = record.gvsStripeSize * static_cast<uint32_t>(kSectorBytes);
        }
        const OrvVolumeState state = OrvVolumeStateOf(record);
        volume.state = StatVolumeWord(state);
        volume.work = StatVolumeWorkWord(state);
        if (OrvVolumeStateRunning(state)) {
            // Progress is set only while work is running. It is divided by 1000 and capped at 1.0,
            // so 455 gives 0.455 and 1200 gives 1.0.
            volume.progress = std::min(1.0, record.gvsProgress / 1000.0);
        }
        volume.channel = record.gvsChannel;
        volume.id = record.gvsId;
        volume.lun = record.gvsLun;
        // Raid sets taken from the raid sets' volume lists come first. Otherwise the volume's own
        // raid set field is used, if it is known; otherwise the list stays empty.
        if (auto found = raidSetsOfVolume.find(entry.vmeVolumeSet); found != raidSetsOfVolume.end()) {
            volume.raidSets = found->second;
        } else if (auto own = raidNumber.find(record.gvsRaidSet); own != raidNumber.end()) {
            volume.raidSets.push_back(own->second);
        }
        out.volumes.push_back(std::move(volume));
    }
    // A Raid30/50/60 volume set lives on the raid sets of its parts: the part
    // volume sets that answer under its name at its address.
    for (uint32_t i = 0; i < volCount; ++i) {
        const sGUI_VOLUMESET &spanning = volMap->vmEntries[i].vmeRecord;
        if ((spanning.gvsFlags & GUI_VOL_SPANNING) == 0) {
            continue;
        }
        std::vector<int> raidSets;
        for (uint32_t k = 0; k < volCount; ++k) {
            const sGUI_VOLUMESET &part = volMap->vmEntries[k].vmeRecord;
            // A part has the part flag without the spanning flag, so a spanning volume never
            // matches itself.
            const bool isPart = (part.gvsFlags & (GUI_VOL_SPAN_PART | GUI_VOL_SPANNING)) == GUI_VOL_SPAN_PART;
            // The name is compared byte for byte over the whole field, together with channel, id
            // and lun.
            if (isPart && std::memcmp(part.gvsName, spanning.gvsName, sizeof part.gvsName) == 0 &&
                part.gvsChannel == spanning.gvsChannel && part.gvsId == spanning.gvsId &&
                part.gvsLun == spanning.gvsLun) {
                // out.volumes[k] matches vmEntries[k] because both were filled in the same order.
                // Raid sets are merged in the order found, without duplicates.
                for (int r : out.volumes[k].raidSets) {
                    if (std::find(raidSets.begin(), raidSets.end(), r) == raidSets.end()) {
                        raidSets.push_back(r);
                    }
                }
            }
        }
        // When no part matches, the spanning volume keeps the raid sets found in the loop above.
        if (!raidSets.empty()) {
            out.volumes[i].raidSets = raidSets;
        }
    }
    return ORV_SUCCESS;
}

// The S.M.A.R.T. data of every drive of a channel controller, as "disk
// smart" reads it: the attribute page, then (unless a self-test is running)
// the threshold page. A drive that refuses leaves its data out; a controller
// that stopped answering ends the read.
uint32_t ReadSmart(COrvlibSMART &lib, std::vector<CStatDrive> &drives)
{
    for (CStatDrive &drive : drives) {
        // Only present drives in slots 1 to 32 are asked; channel is the slot minus 1.
        if (!drive.present || drive.where.slot < 1 || drive.where.slot > 32) {
            continue;
        }
        const auto channel = static_cast<unsigned char>(drive.where.slot - 1);
        uint8_t data[SMART_REPLY_SIZE] = {};
        uint8_t thresholds[SMART_REPLY_SIZE] = {};
        uint32_t status = lib.OrvExeSMART(SMART_READ_DATA, channel, 0, data);
        if (status != ORV_SUCCESS) {
            // A refusal skips the drive and leaves drive.smart unset. A transport failure returns
            // at once, and drives already read keep their data.
            if (IsTransportFailure(status)) {
                return status;
            }
            continue;
        }
        CStatSmart smart;
        smart.selfTestRunning = OrvSmartSelfTestRunning(data);
        // While a self-test runs, neither thresholds nor attributes are read. The drive gets a
        // record with only selfTestRunning set.
        if (!smart.selfTestRunning) {
            status = lib.OrvExeSMART(SMART_READ_THRESHOLDS, channel, 0, thresholds);
            if (status != ORV_SUCCESS) {
                if (IsTransportFailure(status)) {
                    return status;
                }
                continue;
            }
            bool seen[256] = {};
            for (const OrvSmartAttribute &read : OrvSmartAttributes(data, thresholds)) {
                // One series per attribute number: a page that lists one twice gives its first.
                if (seen[read.id]) {
                    continue;
                }
                seen[read.id] = true;
                CStatSmartAttribute attribute;
                attribute.id = read.id;
                attribute.name = read.name;
                attribute.flags = read.flags;
                attribute.value = read.value;
                attribute.worst = read.worst;
                attribute.threshold = read.threshold;
                attribute.raw = read.raw;
                attribute.failing = OrvSmartAttributeFailing(read);
                // failing counts the attributes kept after duplicates are dropped, not every line
                // of the page.
                smart.failing += attribute.failing ? 1 : 0;
                smart.attributes.push_back(std::move(attribute));
            }
        }
        // smart is stored only after every read it needs has succeeded.
        drive.smart = std::move(smart);
    }
    return ORV_SUCCESS;
}

}  // namespace

void StatReadController(COrvlibSMART &lib, const CStatReadOptions &options, CStatController &out)
{
    const auto start = std::chrono::steady_clock::now();
    // Every return path calls finish exactly once. It sets up, the error text naming the failed
    // step, and the elapsed time measured from the start of this call.
    auto finish = [&](uint32_t status, const char *what) {
        out.up = status == ORV_SUCCESS;
        if (!out.up) {
            out.error = Failure(what, status);
        }
        out.readSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    if (!lib.IsValidHandle()) {
        finish(ORV_INVALID_HANDLE, "session");
        return;
    }
    sSYSTEM_INFO info{};
    uint32_t status = lib.OrvGetSysInfo(&info);
    if (status != ORV_SUCCESS) {
        finish(status, "system information");
        return;
    }
    out.model = FieldText(info.gsiControllerName, sizeof info.gsiControllerName);
    out.firmware = FieldText(info.gsiFirmwareVersion, sizeof info.gsiFirmwareVersion);
    out.bootRom = FieldText(info.gsiBootRomVersion, sizeof info.gsiBootRomVersion);
    out.serial = FieldText(info.gsiSerialNumber, sizeof info.gsiSerialNumber);
    // Memory size is scaled by 1024 × 1024, so 512 gives 536,870,912 bytes.
    out.memoryBytes = static_cast<uint64_t>(info.gsiMemorySize) * 1024 * 1024;
    const bool sas = info.gsiControllerType == ORV_CONTROLLER_SAS;
    out.kind = sas ? "sas" : "channel";

    // Arrays are read before S.M.A.R.T. data and the monitor because both use out.drives. Each
    // failed step returns with out keeping whatever the earlier steps filled.
    status = ReadArrays(lib, out);
    if (status != ORV_SUCCESS) {
        finish(status, "arrays");
        return;
    }
    // Controllers that address drives by the channel give S.M.A.R.T. data; SAS controllers refuse it.
    if (options.smart && !sas) {
        status = ReadSmart(lib, out.drives);
        if (status != ORV_SUCCESS) {
            finish(status, "S.M.A.R.T. data");
            return;
        }
    }
    if (sas) {
        status = ReadSasMonitor(lib, out.sensors);
    } else {
        CStatSensorGroup group;
        group.name = "Controller";
        // The group is pushed even when the monitor read fails, so a channel controller always
        // lists a "Controller" group, possibly with no sensors.
        status = ReadChannelMonitor(lib, out.drives, group);
        out.sensors.push_back(std::move(group));
    }
    // A controller without a monitor or an event log is still up; one that
    // stopped answering is not.
    if (IsTransportFailure(status)) {
        finish(status, "hardware monitor");
        return;
    }
    status = ReadEvents(lib, options.events, out.events);
    // Event log failures other than transport failures leave the controller up with no error text,
    // and possibly with no events.
    finish(IsTransportFailure(status) ? status : ORV_SUCCESS, "event log");
}
