// orvstat prometheus: the Prometheus text exposition format, one family of
// samples after its HELP and TYPE lines.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "stat/StatOutput.h"
#include "stat/StatText.h"

namespace {

using Labels = std::vector<std::pair<std::string, std::string>>;

// One metric family. help and type are string literals from DeclareFamilies, and samples holds
// finished sample lines without their line ends.
struct CFamily {
    const char *help;
    const char *type;
    std::vector<std::string> samples;
};

// Label values follow StatText's rule (the text format must be UTF-8), then
// the format's own escapes.
std::string Escape(const std::string &value)
{
    std::string out;
    for (char c : StatText(value)) {
        // Only backslash, double quote and line feed are escaped, so a value a"b is written a\"b.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Value(double value)
{
    // NaN never compares equal to itself, so the read-back test below could never stop on it. It
    // is written as NaN instead.
    if (std::isnan(value)) {
        return "NaN";
    }
    // The shortest form that reads back as the same number (1.808, not 1.8080000000000001).
    char text[32];
    // Tries 15, 16 and then 17 significant digits and stops at the first text that reads back
    // equal. 17 digits always round-trip a double, so the last try stands. Example: 0.1 + 0.2
    // prints 0.3 at 15 and 16 digits, which reads back as a different number, and
    // 0.30000000000000004 at 17.
    for (int precision = 15; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

// Collects samples by family and prints them grouped. Samples can be added in any order across
// families, and each family still prints together under one HELP and TYPE.
class CExposition {
public:
    // Families print in the order they are declared.
    void Declare(const std::string &name, const char *help, const char *type)
    {
        // order keeps the declaration order, which the map alone would replace with name order.
        order.push_back(name);
        families[name] = {help, type, {}};
    }
    // Builds a line of the form name{a="x",b="y"} value, with the labels in the order given; with
    // no labels the braces are left out. The family must be declared first, because at() throws
    // for an unknown name.
    void Add(const std::string &name, const Labels &labels, double value)
    {
        std::string sample = name;
        if (!labels.empty()) {
            sample += '{';
            for (size_t i = 0; i < labels.size(); ++i) {
                sample += (i ? "," : "") + labels[i].first + "=\"" + Escape(labels[i].second) + "\"";
            }
            sample += '}';
        }
        families.at(name).samples.push_back(sample + " " + Value(value));
    }
    std::string Text() const
    {
        std::string text;
        for (const std::string &name : order) {
            const CFamily &family = families.at(name);
            // A family with no samples prints nothing, not even its HELP and TYPE lines. A host
            // without batteries, for example, shows no battery families.
            if (family.samples.empty()) {
                continue;
            }
            text += "# HELP " + name + " " + family.help + "\n";
            text += "# TYPE " + name + " " + family.type + "\n";
            for (const std::string &sample : family.samples) {
                text += sample + "\n";
            }
        }
        return text;
    }

private:
    std::vector<std::string> order;
    std::map<std::string, CFamily> families;
};

// Only the slot number goes here; the enclosure has its own label.
std::string SlotText(const CStatSlot &slot)
{
    return std::to_string(slot.slot);
}

// The order of the declarations here is the order of the families in the output, and every name
// passed to Add must appear here.
void DeclareFamilies(CExposition &e)
{
    e.Declare("orv_up", "1 when the controller could be read, else 0.", "gauge");
    e.Declare("orv_controller_info", "The controller's identity; always 1.", "gauge");
    e.Declare("orv_controller_memory_bytes", "Memory of the controller.", "gauge");
    e.Declare("orv_controller_read_duration_seconds", "Time taken to read the controller.", "gauge");
    e.Declare("orv_raid_set_info", "A raid set and its state word; always 1.", "gauge");
    e.Declare("orv_raid_set_healthy", "1 when the raid set is complete and not degraded or failed, else 0.", "gauge");
    e.Declare("orv_raid_set_members", "Member drives of the raid set, missing ones included.", "gauge");
    e.Declare("orv_raid_set_missing_members", "Missing member drives of the raid set.", "gauge");
    e.Declare("orv_raid_set_capacity_bytes", "Raw capacity of the raid set.", "gauge");
    e.Declare("orv_raid_set_free_bytes", "Largest free space of the raid set over all members.", "gauge");
    e.Declare("orv_volume_info", "A volume set, its level and state word; always 1.", "gauge");
    e.Declare("orv_volume_healthy", "1 when the volume set is neither failed nor degraded, else 0.", "gauge");
    e.Declare("orv_volume_capacity_bytes", "Capacity of the volume set.", "gauge");
    e.Declare("orv_volume_work_progress_ratio",
              "Progress of the running initialisation, migration, rebuild or check, 0 to 1.", "gauge");
    e.Declare("orv_drive_info", "A drive, its usage and state; always 1.", "gauge");
    e.Declare("orv_drive_failed", "1 when the drive has failed, else 0.", "gauge");
    e.Declare("orv_drive_capacity_bytes", "Capacity of the drive.", "gauge");
    e.Declare("orv_drive_temperature_celsius", "Temperature of the drive.", "gauge");
    e.Declare("orv_drive_media_errors", "Media errors the drive has counted.", "gauge");
    e.Declare("orv_drive_timeouts", "Time-outs the drive has counted.", "gauge");
    e.Declare("orv_drive_smart_self_test_running",
              "1 when a S.M.A.R.T. self-test runs on the drive (its attributes are not read then), else 0.", "gauge");
    e.Declare("orv_drive_smart_failing_attributes",
              "S.M.A.R.T. attributes of the drive whose value is not above their threshold.", "gauge");
    e.Declare("orv_drive_smart_attribute_value", "Normalised value of a S.M.A.R.T. attribute.", "gauge");
    e.Declare("orv_drive_smart_attribute_worst", "Worst normalised value of a S.M.A.R.T. attribute.", "gauge");
    e.Declare("orv_drive_smart_attribute_threshold", "Failure threshold of a S.M.A.R.T. attribute.", "gauge");
    e.Declare("orv_drive_smart_attribute_raw", "Raw value of a S.M.A.R.T. attribute.", "gauge");
    e.Declare("orv_fan_speed_rpm", "Speed of a fan.", "gauge");
    e.Declare("orv_fan_ok", "1 when the fan turns, else 0.", "gauge");
    e.Declare("orv_voltage_volts", "Measured voltage.", "gauge");
    e.Declare("orv_voltage_nominal_volts", "Nominal value of a voltage sensor.", "gauge");
    e.Declare("orv_temperature_celsius", "Temperature sensor reading.", "gauge");
    e.Declare("orv_power_supply_ok", "1 when the power supply works, else 0.", "gauge");
    e.Declare("orv_battery_charge_ratio", "Charge of the backup battery, 0 to 1.", "gauge");
    e.Declare("orv_battery_ok", "1 when the backup battery is installed and has not failed, else 0.", "gauge");
    e.Declare("orv_battery_installed", "1 when a backup battery is installed, else 0.", "gauge");
    e.Declare("orv_scrape_duration_seconds", "Time taken to read every controller.", "gauge");
}

void AddController(CExposition &e, const CStatController &c)
{
    // orv_up and the read time are written for every controller, and everything else only for a
    // controller that was read. A controller that could not be read therefore has just these two
    // series.
    const std::string ctrl = std::to_string(c.number);
    e.Add("orv_up", {{"controller", ctrl}}, c.up ? 1 : 0);
    e.Add("orv_controller_read_duration_seconds", {{"controller", ctrl}}, c.readSeconds);
    if (!c.up) {
        return;
    }
    // The identity is carried as labels on a sample whose value is always 1.
    e.Add("orv_controller_info",
          {{"controller", ctrl},
           {"model", c.model},
           {"firmware", c.firmware},
           {"boot_rom", c.bootRom},
           {"serial", c.serial},
           {"kind", c.kind},
           {"reached", c.reached}},
          1);
    e.Add("orv_controller_memory_bytes", {{"controller", ctrl}}, static_cast<double>(c.memoryBytes));
    for (const CStatRaidSet &r : c.raidSets) {
        const Labels l = {{"controller", ctrl}, {"raid_set", std::to_string(r.number)}};
        int missing = 0;
        for (const CStatMember &m : r.members) {
            missing += m.missing ? 1 : 0;
        }
        Labels info = l;
        info.emplace_back("name", r.name);
        info.emplace_back("state", r.state);
        e.Add("orv_raid_set_info", info, 1);
        // Healthy needs no missing member and none of the states degraded, failed or incomplete.
        // Example: 4 members with one missing give members 4, missing 1 and healthy 0, whatever
        // the state word.
        const bool healthy = missing == 0 && r.state != "degraded" && r.state != "failed" && r.state != "incomplete";
        e.Add("orv_raid_set_healthy", l, healthy ? 1 : 0);
        e.Add("orv_raid_set_members", l, static_cast<double>(r.members.size()));
        e.Add("orv_raid_set_missing_members", l, missing);
        e.Add("orv_raid_set_capacity_bytes", l, static_cast<double>(r.capacityBytes));
        e.Add("orv_raid_set_free_bytes", l, static_cast<double>(r.freeBytes));
    }
    for (const CStatVolume &v : c.volumes) {
        const Labels l = {{"controller", ctrl}, {"volume", std::to_string(v.number)}};
        Labels info = l;
        info.emplace_back("name", v.name);
        info.emplace_back("level", v.level);
        info.emplace_back("state", v.state);
        e.Add("orv_volume_info", info, 1);
        // A volume is healthy unless its state is failed, degraded or need_rebuild; any other
        // word, unknown ones included, counts as healthy.
        const bool healthy = v.state != "failed" && v.state != "degraded" && v.state != "need_rebuild";
        e.Add("orv_volume_healthy", l, healthy ? 1 : 0);
        e.Add("orv_volume_capacity_bytes", l, static_cast<double>(v.capacityBytes));
        // Progress is written only while some work runs. The work word is an extra label, so each
        // kind of work is its own series.
        if (v.work != "none") {
            Labels work = l;
            work.emplace_back("work", v.work);
            e.Add("orv_volume_work_progress_ratio", work, v.progress);
        }
    }
    for (const CStatDrive &d : c.drives) {
        // Empty slots get no series at all, while the JSON output still lists them.
        if (!d.present) {
            continue;
        }
        // The enclosure label is always present, 0 included, so every drive series carries the
        // same label names.
        const Labels l = {
            {"controller", ctrl}, {"enclosure", std::to_string(d.where.enclosure)}, {"slot", SlotText(d.where)}};
        Labels info = l;
        info.emplace_back("model", d.model);
        info.emplace_back("serial", d.serial);
        info.emplace_back("usage", d.usage);
        info.emplace_back("state", d.state);
        e.Add("orv_drive_info", info, 1);
        e.Add("orv_drive_failed", l, d.state == "failed" ? 1 : 0);
        e.Add("orv_drive_capacity_bytes", l, static_cast<double>(d.capacityBytes));
        if (d.temperature) {
            e.Add("orv_drive_temperature_celsius", l, *d.temperature);
        }
        e.Add("orv_drive_media_errors", l, d.mediaErrors);
        e.Add("orv_drive_timeouts", l, d.timeouts);
        if (d.smart) {
            e.Add("orv_drive_smart_self_test_running", l, d.smart->selfTestRunning ? 1 : 0);
            // While a self-test runs, the failing count is left out; only the running flag and any
            // listed attributes are written.
            if (!d.smart->selfTestRunning) {
                e.Add("orv_drive_smart_failing_attributes", l, d.smart->failing);
            }
            for (const CStatSmartAttribute &a : d.smart->attributes) {
                Labels attribute = l;
                attribute.emplace_back("attribute", std::to_string(a.id));
                attribute.emplace_back("name", a.name);
                e.Add("orv_drive_smart_attribute_value", attribute, a.value);
                e.Add("orv_drive_smart_attribute_worst", attribute, a.worst);
                e.Add("orv_drive_smart_attribute_threshold", attribute, a.threshold);
                e.Add("orv_drive_smart_attribute_raw", attribute, static_cast<double>(a.raw));
            }
        }
    }
    for (const CStatSensorGroup &g : c.sensors) {
        for (const CStatSensor &s : g.sensors) {
            // The name says which sensor it is; the index keeps apart sensors of one name.
            const Labels l = {{"controller", ctrl},
                              {"enclosure", std::to_string(g.enclosure)},
                              {"sensor", s.name},
                              {"index", std::to_string(s.index)}};
            // Each sensor kind maps to its own families, and a kind not named below produces no
            // sample.
            if (s.kind == "fan") {
                if (s.value) {
                    e.Add("orv_fan_speed_rpm", l, *s.value);
                }
                // A fan whose state is not_available gets no ok sample, only a speed when it has
                // one.
                if (s.state != "not_available") {
                    e.Add("orv_fan_ok", l, s.state == "ok" ? 1 : 0);
                }
            } else if (s.kind == "voltage") {
                // A voltage sensor always gets a sample, and it is NaN when there is no reading,
                // so the series stays present.
                e.Add("orv_voltage_volts", l, s.value.value_or(NAN));
                if (s.nominal) {
                    e.Add("orv_voltage_nominal_volts", l, *s.nominal);
                }
            } else if (s.kind == "temperature") {
                if (s.value) {
                    e.Add("orv_temperature_celsius", l, *s.value);
                }
            } else if (s.kind == "power_supply") {
                e.Add("orv_power_supply_ok", l, s.state == "ok" ? 1 : 0);
            } else if (s.kind == "battery") {
                if (s.value) {
                    e.Add("orv_battery_charge_ratio", l, *s.value);
                }
                e.Add("orv_battery_ok", l, s.state == "ok" ? 1 : 0);
                // installed is 0 only for the state not_installed; every other state, unknown ones
                // included, counts as installed.
                e.Add("orv_battery_installed", l, s.state == "not_installed" ? 0 : 1);
            }
        }
    }
}

}  // namespace

// Declares every family, adds each controller's samples in the order given, then adds the one
// unlabelled scrape duration. That sample prints last because its family is declared last.
std::string StatPrometheus(const std::vector<CStatController> &controllers, double scrapeSeconds)
{
    CExposition e;
    DeclareFamilies(e);
    for (const CStatController &c : controllers) {
        AddController(e, c);
    }
    e.Add("orv_scrape_duration_seconds", {}, scrapeSeconds);
    return e.Text();
}
