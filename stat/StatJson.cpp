// orvstat json: one document for all controllers.
#include <cmath>
#include <cstdio>
#include <string>

#include "stat/StatOutput.h"
#include "stat/StatText.h"

namespace {

class CJsonWriter {
public:
    std::string text;

    // Texts follow StatText's rule, so the document is valid UTF-8 whatever
    // bytes a record held; JSON then needs only quotes and backslashes escaped.
    void String(const std::string &value)
    {
        text += '"';
        for (char c : StatText(value)) {
            switch (c) {
            case '"':
                text += "\\\"";
                break;
            case '\\':
                text += "\\\\";
                break;
            default:
                text += c;
            }
        }
        text += '"';
    }
    void Number(double value)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.6g", std::isfinite(value) ? value : 0.0);
        text += buffer;
    }
    void Integer(long long value) { text += std::to_string(value); }
    void Unsigned(unsigned long long value) { text += std::to_string(value); }
    void Bool(bool value) { text += value ? "true" : "false"; }
    void Null() { text += "null"; }

    void Open(char bracket)
    {
        text += bracket;
        first = true;
    }
    void Close(char bracket)
    {
        text += bracket;
        first = false;
    }
    // Starts a member of an object.
    void Key(const char *name)
    {
        Comma();
        String(name);
        text += ':';
    }
    // Starts an element of an array.
    void Item() { Comma(); }

private:
    void Comma()
    {
        if (!first) {
            text += ',';
        }
        first = false;
    }
    bool first = true;
};

void Slot(CJsonWriter &w, const CStatSlot &where)
{
    if (where.enclosure > 0) {
        w.Key("enclosure");
        w.Integer(where.enclosure);
    }
    w.Key("slot");
    w.Integer(where.slot);
}

void RaidSets(CJsonWriter &w, const std::vector<CStatRaidSet> &raidSets)
{
    w.Open('[');
    for (const CStatRaidSet &r : raidSets) {
        w.Item();
        w.Open('{');
        w.Key("number");
        w.Integer(r.number);
        w.Key("name");
        w.String(r.name);
        w.Key("state");
        w.String(r.state);
        w.Key("members");
        w.Open('[');
        for (const CStatMember &m : r.members) {
            w.Item();
            w.Open('{');
            w.Key("missing");
            w.Bool(m.missing);
            if (!m.missing) {
                Slot(w, m.where);
            }
            w.Close('}');
        }
        w.Close(']');
        w.Key("capacity_bytes");
        w.Unsigned(r.capacityBytes);
        w.Key("free_bytes");
        w.Unsigned(r.freeBytes);
        w.Close('}');
    }
    w.Close(']');
}

void Volumes(CJsonWriter &w, const std::vector<CStatVolume> &volumes)
{
    w.Open('[');
    for (const CStatVolume &v : volumes) {
        w.Item();
        w.Open('{');
        w.Key("number");
        w.Integer(v.number);
        w.Key("name");
        w.String(v.name);
        w.Key("raid_sets");
        w.Open('[');
        for (int r : v.raidSets) {
            w.Item();
            w.Integer(r);
        }
        w.Close(']');
        w.Key("level");
        w.String(v.level);
        w.Key("capacity_bytes");
        w.Unsigned(v.capacityBytes);
        w.Key("stripe_bytes");
        if (v.stripeBytes) {
            w.Unsigned(*v.stripeBytes);
        } else {
            w.Null();
        }
        w.Key("state");
        w.String(v.state);
        w.Key("work");
        w.String(v.work);
        w.Key("progress_ratio");
        w.Number(v.progress);
        w.Key("scsi");
        w.Open('{');
        w.Key("channel");
        w.Integer(v.channel);
        w.Key("id");
        w.Integer(v.id);
        w.Key("lun");
        w.Integer(v.lun);
        w.Close('}');
        w.Close('}');
    }
    w.Close(']');
}

void Smart(CJsonWriter &w, const CStatSmart &smart)
{
    w.Open('{');
    w.Key("self_test_running");
    w.Bool(smart.selfTestRunning);
    w.Key("failing_attributes");
    w.Integer(smart.failing);
    w.Key("attributes");
    w.Open('[');
    for (const CStatSmartAttribute &a : smart.attributes) {
        w.Item();
        w.Open('{');
        w.Key("id");
        w.Integer(a.id);
        w.Key("name");
        w.String(a.name);
        w.Key("flags");
        w.Integer(a.flags);
        w.Key("value");
        w.Integer(a.value);
        w.Key("worst");
        w.Integer(a.worst);
        w.Key("threshold");
        w.Integer(a.threshold);
        w.Key("raw");
        w.Unsigned(a.raw);
        w.Key("failing");
        w.Bool(a.failing);
        w.Close('}');
    }
    w.Close(']');
    w.Close('}');
}

void Drives(CJsonWriter &w, const std::vector<CStatDrive> &drives)
{
    w.Open('[');
    for (const CStatDrive &d : drives) {
        w.Item();
        w.Open('{');
        Slot(w, d.where);
        w.Key("present");
        w.Bool(d.present);
        w.Key("state");
        w.String(d.state);
        w.Key("usage");
        w.String(d.usage);
        if (d.present) {
            w.Key("model");
            w.String(d.model);
            w.Key("serial");
            w.String(d.serial);
            w.Key("firmware");
            w.String(d.firmware);
            w.Key("capacity_bytes");
            w.Unsigned(d.capacityBytes);
            w.Key("raid_set");
            if (d.raidSet > 0) {
                w.Integer(d.raidSet);
            } else {
                w.Null();
            }
            w.Key("temperature_celsius");
            if (d.temperature) {
                w.Integer(*d.temperature);
            } else {
                w.Null();
            }
            w.Key("media_errors");
            w.Unsigned(d.mediaErrors);
            w.Key("timeouts");
            w.Unsigned(d.timeouts);
            if (d.smart) {
                w.Key("smart");
                Smart(w, *d.smart);
            }
        }
        w.Close('}');
    }
    w.Close(']');
}

void Sensors(CJsonWriter &w, const std::vector<CStatSensorGroup> &groups)
{
    w.Open('[');
    for (const CStatSensorGroup &g : groups) {
        w.Item();
        w.Open('{');
        w.Key("source");
        w.String(g.enclosure == 0 ? "controller" : "enclosure");
        if (g.enclosure > 0) {
            w.Key("enclosure");
            w.Integer(g.enclosure);
        }
        w.Key("name");
        w.String(g.name);
        w.Key("readings");
        w.Open('[');
        for (const CStatSensor &s : g.sensors) {
            w.Item();
            w.Open('{');
            w.Key("kind");
            w.String(s.kind);
            w.Key("index");
            w.Integer(s.index);
            w.Key("name");
            w.String(s.name);
            w.Key("state");
            w.String(s.state);
            w.Key("value");
            if (s.value) {
                w.Number(*s.value);
            } else {
                w.Null();
            }
            if (s.nominal) {
                w.Key("nominal");
                w.Number(*s.nominal);
            }
            w.Close('}');
        }
        w.Close(']');
        w.Close('}');
    }
    w.Close(']');
}

void Events(CJsonWriter &w, const std::vector<CStatEvent> &events)
{
    w.Open('[');
    for (const CStatEvent &e : events) {
        w.Item();
        w.Open('{');
        w.Key("time");
        if (e.time) {
            w.String(*e.time);
        } else {
            w.Null();
        }
        if (e.rawTime) {
            w.Key("raw_time");
            w.Integer(*e.rawTime);
        }
        w.Key("category");
        w.String(e.category);
        w.Key("device");
        w.String(e.device);
        w.Key("event");
        w.String(e.text);
        w.Close('}');
    }
    w.Close(']');
}

}  // namespace

std::string StatJson(const std::vector<CStatController> &controllers, const std::string &generatedAt)
{
    CJsonWriter w;
    w.Open('{');
    w.Key("schema_version");
    w.Integer(STAT_SCHEMA_VERSION);
    w.Key("generated");
    w.String(generatedAt);
    w.Key("controllers");
    w.Open('[');
    for (const CStatController &c : controllers) {
        w.Item();
        w.Open('{');
        w.Key("number");
        w.Integer(c.number);
        w.Key("reached");
        w.String(c.reached);
        if (!c.address.empty()) {
            w.Key("address");
            w.String(c.address);
        }
        w.Key("up");
        w.Bool(c.up);
        w.Key("error");
        if (c.up) {
            w.Null();
        } else {
            w.String(c.error);
        }
        w.Key("read_seconds");
        w.Number(c.readSeconds);
        if (!c.model.empty() || c.up) {
            w.Key("model");
            w.String(c.model);
            w.Key("firmware");
            w.String(c.firmware);
            w.Key("boot_rom");
            w.String(c.bootRom);
            w.Key("serial");
            w.String(c.serial);
            w.Key("memory_bytes");
            w.Unsigned(c.memoryBytes);
            w.Key("kind");
            w.String(c.kind);
        }
        if (c.up) {
            w.Key("raid_sets");
            RaidSets(w, c.raidSets);
            w.Key("volume_sets");
            Volumes(w, c.volumes);
            w.Key("drives");
            Drives(w, c.drives);
            w.Key("sensors");
            Sensors(w, c.sensors);
            w.Key("events");
            Events(w, c.events);
        }
        w.Close('}');
    }
    w.Close(']');
    w.Close('}');
    return w.text + "\n";
}
