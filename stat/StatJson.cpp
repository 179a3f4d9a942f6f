// orvstat json: one document for all controllers.
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "stat/StatOutput.h"
#include "stat/StatText.h"

namespace {

// Members keep the order they are written in, so the document reads in the
// same order as the screens and stays the same from one run to the next.
using Json = nlohmann::ordered_json;

// Texts follow StatText's rule, so the document is valid UTF-8 whatever bytes
// a record held.
Json Text(const std::string &value)
{
    // Text follows StatText's rule, so every string in the document comes out as valid UTF-8.
    return StatText(value);
}

// A reading that could not be computed is 0 rather than JSON's missing NaN.
Json Number(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// An empty optional becomes JSON null, so the key is always present and a reader can tell an
// unknown value from a real one: a drive with no temperature reading gets "temperature_celsius":
// null.
template <typename T> Json OrNull(const std::optional<T> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

// Writes the position into an object that already exists. The enclosure key is added only when the
// enclosure number is above 0; the slot key is always added.
void Slot(Json &into, const CStatSlot &where)
{
    if (where.enclosure > 0) {
        into["enclosure"] = where.enclosure;
    }
    into["slot"] = where.slot;
}

// Builds one object per raid set, in the order given. A missing member is written as just
// {"missing": true}; a present member also gets its enclosure and slot.
Json RaidSets(const std::vector<CStatRaidSet> &raidSets)
{
    Json list = Json::array();
    for (const CStatRaidSet &r : raidSets) {
        Json members = Json::array();
        for (const CStatMember &m : r.members) {
            Json member = {{"missing", m.missing}};
            if (!m.missing) {
                Slot(member, m.where);
            }
            members.push_back(std::move(member));
        }
        list.push_back({{"number", r.number},
                        {"name", Text(r.name)},
                        {"state", Text(r.state)},
                        {"members", std::move(members)},
                        {"capacity_bytes", r.capacityBytes},
                        {"free_bytes", r.freeBytes}});
    }
    return list;
}

Json Volumes(const std::vector<CStatVolume> &volumes)
{
    Json list = Json::array();
    for (const CStatVolume &v : volumes) {
        // The stripe size is null when unknown. Progress passes through Number, so a NaN progress
        // reads 0. Channel, id and lun are grouped under one scsi object.
        list.push_back({{"number", v.number},
                        {"name", Text(v.name)},
                        {"raid_sets", v.raidSets},
                        {"level", Text(v.level)},
                        {"capacity_bytes", v.capacityBytes},
                        {"stripe_bytes", OrNull(v.stripeBytes)},
                        {"state", Text(v.state)},
                        {"work", Text(v.work)},
                        {"progress_ratio", Number(v.progress)},
                        {"scsi", {{"channel", v.channel}, {"id", v.id}, {"lun", v.lun}}}});
    }
    return list;
}

Json Smart(const CStatSmart &smart)
{
    Json attributes = Json::array();
    for (const CStatSmartAttribute &a : smart.attributes) {
        attributes.push_back({{"id", a.id},
                              {"name", Text(a.name)},
                              {"flags", a.flags},
                              {"value", a.value},
                              {"worst", a.worst},
                              {"threshold", a.threshold},
                              {"raw", a.raw},
                              {"failing", a.failing}});
    }
    // The attribute list is written even while a self-test runs. failing_attributes is the count
    // the record holds; it is not recounted from the failing flags here.
    return {{"self_test_running", smart.selfTestRunning},
            {"failing_attributes", smart.failing},
            {"attributes", std::move(attributes)}};
}

Json Drives(const std::vector<CStatDrive> &drives)
{
    Json list = Json::array();
    for (const CStatDrive &d : drives) {
        // Every drive, present or not, gets its position, present, state and usage. The rest is
        // added only for a present drive, so an empty slot is a short object.
        Json drive = Json::object();
        Slot(drive, d.where);
        drive["present"] = d.present;
        drive["state"] = Text(d.state);
        drive["usage"] = Text(d.usage);
        if (d.present) {
            drive["model"] = Text(d.model);
            drive["serial"] = Text(d.serial);
            drive["firmware"] = Text(d.firmware);
            drive["capacity_bytes"] = d.capacityBytes;
            // A raid set number of 0 or below is written as null.
            drive["raid_set"] = d.raidSet > 0 ? Json(d.raidSet) : Json(nullptr);
            drive["temperature_celsius"] = OrNull(d.temperature);
            drive["media_errors"] = d.mediaErrors;
            drive["timeouts"] = d.timeouts;
            // The smart key is left out entirely when the drive has no S.M.A.R.T. record, rather
            // than set to null.
            if (d.smart) {
                drive["smart"] = Smart(*d.smart);
            }
        }
        list.push_back(std::move(drive));
    }
    return list;
}

Json Sensors(const std::vector<CStatSensorGroup> &groups)
{
    Json list = Json::array();
    for (const CStatSensorGroup &g : groups) {
        // Enclosure 0 is tagged controller and every other group is tagged enclosure. The
        // enclosure number itself is written only when it is positive.
        Json group = {{"source", g.enclosure == 0 ? "controller" : "enclosure"}};
        if (g.enclosure > 0) {
            group["enclosure"] = g.enclosure;
        }
        group["name"] = Text(g.name);
        Json readings = Json::array();
        for (const CStatSensor &s : g.sensors) {
            // A missing value is null, while a present but non-finite value becomes 0 through
            // Number. The nominal key appears only when the sensor has one.
            Json reading = {{"kind", Text(s.kind)},
                            {"index", s.index},
                            {"name", Text(s.name)},
                            {"state", Text(s.state)},
                            {"value", s.value ? Number(*s.value) : Json(nullptr)}};
            if (s.nominal) {
                reading["nominal"] = Number(*s.nominal);
            }
            readings.push_back(std::move(reading));
        }
        group["readings"] = std::move(readings);
        list.push_back(std::move(group));
    }
    return list;
}

Json Events(const std::vector<CStatEvent> &events)
{
    Json list = Json::array();
    for (const CStatEvent &e : events) {
        // time is always present and is null when the event has no text time. raw_time is added
        // only when the record keeps one.
        Json event = {{"time", e.time ? Text(*e.time) : Json(nullptr)}};
        if (e.rawTime) {
            event["raw_time"] = *e.rawTime;
        }
        event["category"] = Text(e.category);
        event["device"] = Text(e.device);
        event["event"] = Text(e.text);
        list.push_back(std::move(event));
    }
    return list;
}

Json Controller(const CStatController &c)
{
    Json controller = {{"number", c.number}, {"reached", Text(c.reached)}};
    // An empty address leaves the key out.
    if (!c.address.empty()) {
        controller["address"] = Text(c.address);
    }
    controller["up"] = c.up;
    // error is null for a controller that was read and holds the error text otherwise, so a reader
    // can test either up or error.
    controller["error"] = c.up ? Json(nullptr) : Text(c.error);
    controller["read_seconds"] = Number(c.readSeconds);
    // Identity fields are written for a controller that was read. They are also written for one
    // that failed but still reported a model. The lists below need up.
    if (!c.model.empty() || c.up) {
        controller["model"] = Text(c.model);
        controller["firmware"] = Text(c.firmware);
        controller["boot_rom"] = Text(c.bootRom);
        controller["serial"] = Text(c.serial);
        controller["memory_bytes"] = c.memoryBytes;
        controller["kind"] = Text(c.kind);
    }
    if (c.up) {
        controller["raid_sets"] = RaidSets(c.raidSets);
        controller["volume_sets"] = Volumes(c.volumes);
        controller["drives"] = Drives(c.drives);
        controller["sensors"] = Sensors(c.sensors);
        controller["events"] = Events(c.events);
    }
    return controller;
}

}  // namespace

std::string StatJson(const std::vector<CStatController> &controllers, const std::string &generatedAt)
{
    Json list = Json::array();
    for (const CStatController &c : controllers) {
        list.push_back(Controller(c));
    }
    // dump() with no indent writes the whole document on one line. The trailing line end makes it
    // a complete text line on stdout.
    const Json document = {
        {"schema_version", STAT_SCHEMA_VERSION}, {"generated", Text(generatedAt)}, {"controllers", std::move(list)}};
    // StatText leaves only valid UTF-8, so the strict dump never throws on a text.
    return document.dump() + "\n";
}
