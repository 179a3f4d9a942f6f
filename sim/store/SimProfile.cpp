/*
 * Finds a profile file and fills a controller model from it, one section at a time. Each later
 * stage runs only while the reader still reports Ok, so the first failure stops everything after
 * it. The stages run in a fixed order. The controller section comes first because it reads the
 * board type and volume-set count that choose the setup layout, then calls Configure before setup
 * fields are sized. Raid sets come before volumes, which receive the map of raid-set sections.
 * Answer times can also be read alone, for a model restored from a state file.
 */
#include "sim/store/SimProfile.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "sim/store/SimProfileReader.h"
#include "wire/records/InfoRecords.h"
#include "wire/records/MonitorRecords.h"

namespace fs = std::filesystem;

std::string SimFindProfile(const std::string &nameOrFile)
{
    // A name holding a slash or ending in .ini is taken as a path and returned only if it exists.
    // No folder search is made for it.
    if (nameOrFile.find('/') != std::string::npos || fs::path(nameOrFile).extension() == ".ini") {
        return fs::exists(nameOrFile) ? nameOrFile : "";
    }
    fs::path folder;
    if (const char *env = getenv("ORVSIM_PROFILES"); env != nullptr && *env != '\0') {
        folder = env;
    } else {
        // Installed, the programs sit in bin/ and the profiles in share/orvcli/profiles; the
        // build tree copies them to the same place relative to its programs.
        char self[PATH_MAX];
        // readlink does not terminate the result, so the string is built from the returned length
        // n.
        ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
        if (n <= 0) {
            return "";
        }
        // With the program at /opt/x/bin/orvsim this gives /opt/x/share/orvcli/profiles.
        folder = fs::path(std::string(self, static_cast<size_t>(n))).parent_path().parent_path() / "share" / "orvcli" /
                 "profiles";
    }
    // Here the name is bare, so "demo" becomes demo.ini in that folder.
    fs::path candidate = folder / (nameOrFile + ".ini");
    if (fs::exists(candidate)) {
        return candidate.string();
    }
    return "";
}

namespace {
const char *CONTROLLER = "controller";

uint8_t Byte(CSimProfileReader &reader, const char *key, uint8_t fallback, uint8_t maximum = 255)
{
    // The maximum is handed to reader.Number as its upper bound. Callers pass 1 for on/off flags.
    return static_cast<uint8_t>(reader.Number(CONTROLLER, key, fallback, maximum));
}

uint32_t Word(CSimProfileReader &reader, const char *key, uint32_t fallback = 0)
{
    return static_cast<uint32_t>(reader.Number(CONTROLLER, key, fallback, UINT32_MAX));
}

void ReadMac(CSimProfileReader &reader, CSimIdentity &id)
{
    std::optional<std::string> text = reader.Get(CONTROLLER, "mac");
    if (!text) {
        return;
    }
    std::vector<std::string> parts = SimSplit(*text, ':');
    // The loop runs only for exactly six colon-separated parts. Any bad part breaks out to the
    // failure below. Parts before it have already been stored in id.mac.
    for (size_t i = 0; parts.size() == 6 && i < 6; i++) {
        char *end = nullptr;
        unsigned long part = strtoul(parts[i].c_str(), &end, 16);
        if (parts[i].empty() || *end != '\0' || part > 255) {
            break;
        }
        id.mac[i] = static_cast<uint8_t>(part);
        // Reaching the sixth good part is the only way to return without failing.
        if (i == 5) {
            return;
        }
    }
    reader.Fail(CONTROLLER, "mac=" + *text + " is not a MAC address");
}

void CheckIdentity(CSimProfileReader &reader, const CSimIdentity &id)
{
    // Each check records its own failure, so one profile can report several problems.
    if (id.model.empty() || id.model.size() > 8) {
        reader.Fail(CONTROLLER, "model must have 1 to 8 characters");
    }
    if (id.controllerType < 1 || id.controllerType > 3) {
        reader.Fail(CONTROLLER, "kind must be 1, 2 or 3");
    }
    // A kind 3 controller is not checked for channel count.
    if (id.controllerType != 3 && (id.channels < 1 || id.channels > 32)) {
        reader.Fail(CONTROLLER, "channels must be 1 to 32");
    }
    if (id.eventCount < EVENTS_PER_PAGE || id.eventCount > 4096 || id.eventCount % EVENTS_PER_PAGE != 0) {
        reader.Fail(CONTROLLER, "event_count must be a multiple of 16 from 16 to 4096");
    }
    if (id.maxRaidSets < 1 || id.maxRaidSets > 128 || id.maxVolumeSets < 1) {
        reader.Fail(CONTROLLER, "max_raid_sets must be 1 to 128, max_volume_sets at least 1");
    }
    if (id.product != "Orvan RAID Subsystem" && id.product != "Orvan JBOD Subsystem") {
        reader.Fail(CONTROLLER, "product must be \"Orvan RAID Subsystem\" or \"Orvan JBOD Subsystem\"");
    }
}
}  // namespace

void SimReadControllerSection(CSimProfileReader &reader, CSimController &model)
{
    if (!reader.HasSection(CONTROLLER)) {
        // With no controller section, nothing else in the model is read.
        return reader.Fail(CONTROLLER, "section missing");
    }
    CSimIdentity &id = model.identity;
    // product falls back to the model's current value. The other text fields fall back to whatever
    // reader.Text gives for an absent key.
    id.product = reader.Text(CONTROLLER, "product", id.product);
    id.model = reader.Text(CONTROLLER, "model");
    id.serial = reader.Text(CONTROLLER, "serial");
    id.firmware = reader.Text(CONTROLLER, "firmware");
    id.bootRom = reader.Text(CONTROLLER, "bootrom");
    id.controllerType = Byte(reader, "kind", 0);
    id.boardType = Byte(reader, "board_type", 0);
    id.channels = Byte(reader, "channels", 0);
    id.maxRaidSets = Byte(reader, "max_raid_sets", 16);
    id.maxVolumeSets = Byte(reader, "max_volume_sets", 16);
    id.hasNetwork = Byte(reader, "network", 0, 1);
    id.raid6 = Byte(reader, "raid6", 0, 1);
    id.raid50 = Byte(reader, "raid50", 0, 1);
    id.scsiHost = Byte(reader, "scsi_host", 0, 1);
    id.jbodMode = Byte(reader, "jbod_mode", 0, 1);
    id.maxSataMode = Byte(reader, "max_sata_mode", 0);
    id.eccMemory = Byte(reader, "ecc_memory", 0, 1);
    id.cpuMhz = Word(reader, "cpu_mhz");
    id.iCache = Word(reader, "icache");
    id.dCache = Word(reader, "dcache");
    id.sCache = Word(reader, "scache");
    id.memoryMb = Word(reader, "memory_mb");
    id.memoryMhz = Word(reader, "memory_mhz");
    id.eventCount = Word(reader, "event_count", 256);
    ReadMac(reader, id);
    CheckIdentity(reader, id);
    int layout = SimLayoutFor(model.ModelNumber(), id.boardType, id.maxVolumeSets);
    // Layout -1 defaults to 0 pages, layout 0 to 2, and layouts 1 and 2 to ORV_SETUP_MAX_PAGES. A
    // board type 8 with 128 volume sets, for example, gets layout 2 and all pages.
    int defaultPages = layout < 0 ? 0 : (layout == 0 ? 2 : ORV_SETUP_MAX_PAGES);
    id.setupPages =
        static_cast<int>(reader.Number(CONTROLLER, "setup_pages", uint64_t(defaultPages), ORV_SETUP_MAX_PAGES));
    // Configure runs after setupPages is set and before the password is stored.
    model.Configure();
    std::string password = reader.Text(CONTROLLER, "password");
    if (password.size() > 15) {
        // The failure is recorded, yet the password is still stored below.
        reader.Fail(CONTROLLER, "password has more than 15 characters");
    }
    model.setup.SetPassword(password);
}

// [setup] holds fieldN=value items for setup field N of the controller's
// layout: sizes 1 and 2 are numbers, size 4 an IP address or a number, longer
// fields text.
void SimReadSetupSection(CSimProfileReader &reader, CSimController &model)
{
    for (int field = 0; field < ORV_SETUP_FIELD_LIMIT; field++) {
        std::string key = "field" + std::to_string(field);
        std::optional<std::string> value = reader.Get("setup", key);
        if (!value) {
            continue;
        }
        // The field's current bytes give its width in the layout. An empty result means the layout
        // lacks the field. That case falls to the text branch, where SetFieldText fails and the
        // key is reported.
        std::vector<uint8_t> current = model.setup.Field(field);
        uint8_t ip[4];
        uint64_t number = 0;
        bool ok;
        // A 4-byte field tries an IP address first. A value that does not parse as one is then
        // tried as a number.
        if (current.size() == 4 && SimParseIp(*value, ip)) {
            ok = model.setup.SetFieldIp(field, ip);
        } else if (!current.empty() && current.size() <= 4) {
            // Sizes 1 to 3 are range-checked, so a 2-byte field takes values below 65536.
            ok = SimParseNumber(*value, number) && (current.size() == 4 || number < (1ull << (8 * current.size()))) &&
                 model.setup.SetFieldNumber(field, static_cast<uint32_t>(number));
        } else {
            ok = model.setup.SetFieldText(field, *value);
        }
        if (!ok) {
            reader.Fail("setup", key + "=" + *value + " does not fit the field in this layout");
        }
    }
}

namespace {
bool ParseSigned(const std::string &text, int32_t &value)
{
    // "n/a" is accepted and stored as -1.
    if (text == "n/a") {
        value = -1;
        return true;
    }
    char *end = nullptr;
    long parsed = strtol(text.c_str(), &end, 10);
    // The whole text must be a decimal number inside the int32_t range.
    if (text.empty() || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) {
        return false;
    }
    value = static_cast<int32_t>(parsed);
    return true;
}

// kindN=name,value (voltages: name,nominal,measured), N from 1 up.
void ReadSensors(CSimProfileReader &reader, const std::string &section, const char *kind, bool voltage,
                 std::vector<CSimSensor> &out)
{
    // Reading stops at the first missing number. fan1 and fan3 without fan2 would give only fan1.
    for (int n = 1; n <= ENC_MAX_ELEMENTS; n++) {
        std::optional<std::string> text = reader.Get(section, kind + std::to_string(n));
        if (!text) {
            break;
        }
        std::vector<std::string> parts = SimSplit(*text, ',');
        CSimSensor sensor;
        // For a voltage, "5V,5000,4980" gives name 5V, nominal 5000 and value 4980. The value is
        // always the last part.
        bool ok = parts.size() == (voltage ? 3u : 2u) && parts[0].size() <= static_cast<size_t>(ENC_NAME_SIZE);
        if (ok) {
            sensor.name = parts[0];
            ok = ParseSigned(parts.back(), sensor.value) && (!voltage || ParseSigned(parts[1], sensor.nominal));
        }
        if (!ok) {
            return reader.Fail(section, kind + std::to_string(n) + "=" + *text + " is not a sensor");
        }
        out.push_back(sensor);
    }
}

int ReadBattery(CSimProfileReader &reader, const std::string &section)
{
    std::string text = reader.Text(section, "battery", "none");
    if (text == "none") {
        return SIM_NO_BATTERY_SUPPORT;
    }
    if (text == "not-installed") {
        return HWMON_BATTERY_NOT_INSTALLED;
    }
    if (text == "failed") {
        return HWMON_BATTERY_FAILED;
    }
    // Any other text is read from the same key as a number from 0 to 100.
    return static_cast<int>(reader.Number(section, "battery", 0, 100));
}

void ReadUnit(CSimProfileReader &reader, const std::string &section, CSimEnclosure &unit)
{
    unit.vendor = reader.Text(section, "vendor", unit.vendor);
    unit.product = reader.Text(section, "product", unit.product);
    unit.revision = reader.Text(section, "revision", unit.revision);
    unit.type = static_cast<uint8_t>(reader.Number(section, "type", unit.type, 255));
    // Each field falls back to the unit's current value, so callers preset defaults before
    // calling.
    unit.slots = static_cast<uint8_t>(reader.Number(section, "slots", unit.slots, ENC_MAX_ELEMENTS));
    unit.slotNames.clear();
    for (int s = 1; s <= unit.slots; s++) {
        char fallback[16];
        // Unnamed slots get "SLOT 01", "SLOT 02" and so on.
        snprintf(fallback, sizeof(fallback), "SLOT %02d", s);
        unit.slotNames.push_back(reader.Text(section, "slot" + std::to_string(s), fallback));
    }
    CSimMonitor &mon = unit.monitor;
    ReadSensors(reader, section, "voltage", true, mon.voltages);
    ReadSensors(reader, section, "fan", false, mon.fans);
    ReadSensors(reader, section, "power", false, mon.powers);
    ReadSensors(reader, section, "temp", false, mon.temps);
    mon.battery = ReadBattery(reader, section);
    // A unit without a ups key gets -1.
    mon.ups = reader.Get(section, "ups") ? static_cast<int>(reader.Number(section, "ups", 0, 255)) : -1;
    mon.driveTemps = reader.Number(section, "drive_temps", 0, 1) != 0;
}
}  // namespace

void SimReadMonitors(CSimProfileReader &reader, CSimController &model)
{
    CSimEnclosure &unit = model.controllerUnit;
    // These defaults hold unless the monitor section overrides them. The revision is the first
    // four characters of the firmware text.
    unit.vendor = "Orvan";
    unit.product = model.identity.model;
    unit.revision = model.identity.firmware.substr(0, 4);
    unit.type = 0;
    ReadUnit(reader, "monitor", unit);
    // A controller that is not SAS reads only the monitor section. Enclosure sections are read
    // only for SAS.
    if (!model.IsSas()) {
        // Board types other than 1 and 2 select the older monitor layout: one
        // controller temperature, then one per channel. A second controller
        // temperature there would be read as the first drive's.
        const bool newerLayout = model.identity.boardType == 1 || model.identity.boardType == 2;
        if (unit.monitor.driveTemps && !newerLayout && unit.monitor.temps.size() != 1) {
            reader.Fail("monitor", "the older monitor layout (board types other than 1 and 2) has one controller "
                                   "temperature ahead of the drive temperatures");
        }
        return;
    }
    // Enclosures are numbered from 1 and must be contiguous. The first missing number ends the
    // list.
    for (int e = 1; reader.HasSection("enclosure" + std::to_string(e)); e++) {
        CSimEnclosure enclosure;
        ReadUnit(reader, "enclosure" + std::to_string(e), enclosure);
        model.enclosures.push_back(enclosure);
    }
    int slots = 0;
    for (const CSimEnclosure &enclosure : model.enclosures) {
        slots += enclosure.slots;
    }
    // The slots of all enclosures together must fit GUI_MAP_ENTRIES.
    if (model.enclosures.empty() || slots > GUI_MAP_ENTRIES) {
        reader.Fail("enclosure1", "a SAS controller needs 1 or more enclosures with at most 128 slots in all");
    }
}

void SimReadAnswerSection(CSimProfileReader &reader, sSimAnswerTimes &answers)
{
    const char *section = "answer";
    // Without an answer section, the times passed in stay unchanged.
    if (!reader.HasSection(section)) {
        return;
    }
    answers.infoUs = static_cast<uint32_t>(reader.Number(section, "info_us", answers.infoUs, SIM_ANSWER_US_MAX));
    answers.smartUs = static_cast<uint32_t>(reader.Number(section, "smart_us", answers.smartUs, SIM_ANSWER_US_MAX));
    answers.changeUs = static_cast<uint32_t>(reader.Number(section, "change_us", answers.changeUs, SIM_ANSWER_US_MAX));
}

bool SimLoadProfile(const std::string &path, CSimController &model, std::string &error, sSimAnswerTimes *answers)
{
    CSimProfileReader reader;
    if (!reader.Open(path)) {
        error = reader.Error();
        return false;
    }
    SimReadControllerSection(reader, model);
    if (reader.Ok()) {
        SimReadSetupSection(reader, model);
    }
    if (reader.Ok()) {
        SimReadMonitors(reader, model);
    }
    if (reader.Ok()) {
        SimReadDrives(reader, model);
    }
    std::map<int, int> raidSections;
    if (reader.Ok()) {
        raidSections = SimReadRaidSets(reader, model);
    }
    if (reader.Ok()) {
        SimReadVolumes(reader, model, raidSections);
    }
    // Times go to a local and are copied out only on full success. A failed load leaves the
    // caller's answers untouched.
    sSimAnswerTimes times;
    if (reader.Ok()) {
        SimReadAnswerSection(reader, times);
    }
    if (reader.Ok()) {
        // This runs last, after every section has taken its keys.
        reader.RefuseUnread();
    }
    // Errors from the reader are prefixed with the profile's path.
    error = reader.Error().empty() ? "" : path + ": " + reader.Error();
    if (reader.Ok() && answers != nullptr) {
        *answers = times;
    }
    return reader.Ok();
}

bool SimLoadAnswerTimes(const std::string &path, sSimAnswerTimes &answers, std::string &error)
{
    CSimProfileReader reader;
    if (!reader.Open(path)) {
        error = reader.Error();
        return false;
    }
    sSimAnswerTimes times;
    // Only the answer section is read here. Other sections are not checked.
    SimReadAnswerSection(reader, times);
    if (!reader.Ok()) {
        error = path + ": " + reader.Error();
        return false;
    }
    answers = times;
    return true;
}
