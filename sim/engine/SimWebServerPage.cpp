// The status page of the controller's web server, in plain HTML.
#include <cstdio>
#include <string>

#include "sim/engine/SimWebServer.h"
#include "wire/records/InfoRecords.h"

namespace {

std::string Escape(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
        }
    }
    return out;
}

std::string Gigabytes(uint64_t sectors)
{
    char text[32];
    snprintf(text, sizeof(text), "%.1f", static_cast<double>(sectors) * 512 / 1e9);
    return text;
}

std::string Row(std::initializer_list<std::string> cells, const char *tag = "td")
{
    std::string row = "<tr>";
    for (const std::string &cell : cells) {
        row += std::string("<") + tag + ">" + Escape(cell) + "</" + tag + ">";
    }
    return row + "</tr>\n";
}

std::string LevelName(const CSimVolume &volume)
{
    const bool spanning = (volume.flags & GUI_VOL_SPANNING) != 0;
    switch (volume.level) {
    case GUI_LEVEL_RAID0:
        return "Raid0";
    case GUI_LEVEL_RAID10:
        return "Raid1+0";
    case GUI_LEVEL_RAID3:
        return spanning ? "Raid30" : "Raid3";
    case GUI_LEVEL_RAID5:
        return spanning ? "Raid50" : "Raid5";
    case GUI_LEVEL_RAID6:
        return spanning ? "Raid60" : "Raid6";
    case GUI_LEVEL_PASSTHROUGH:
        return "Pass Through";
    default:
        return "Unknown";
    }
}

std::string VolumeState(const CSimVolume &volume)
{
    struct Bit {
        uint32_t mask;
        const char *name;
    };
    static const Bit bits[] = {
        {GUI_VOL_FAILED, "Failed"},
        {GUI_VOL_INITIALIZING, "Initializing"},
        {GUI_VOL_MIGRATING, "Migrating"},
        {GUI_VOL_REBUILDING, "Rebuilding"},
        {GUI_VOL_CHECKING, "Checking"},
        {GUI_VOL_NEED_INIT, "Need Init"},
        {GUI_VOL_NEED_MIGRATE, "Need Migrate"},
        {GUI_VOL_NEED_REBUILD, "Need Rebuild"},
        {GUI_VOL_NEED_CHECK, "Need Check"},
    };
    for (const Bit &bit : bits) {
        if (volume.state & bit.mask) {
            return bit.name;
        }
    }
    return "Normal";
}

bool InProgress(const CSimVolume &volume)
{
    return (volume.state & (GUI_VOL_INITIALIZING | GUI_VOL_MIGRATING | GUI_VOL_REBUILDING | GUI_VOL_CHECKING)) != 0;
}

std::string Progress(uint32_t tenths)
{
    char text[16];
    snprintf(text, sizeof(text), "%u.%u%%", tenths / 10, tenths % 10);
    return text;
}

std::string RaidSetState(const CSimRaidSet &set)
{
    if (!set.complete) {
        return "Incomplete";
    }
    return set.degraded ? "Degraded" : "Normal";
}

std::string DriveUsage(const CSimController &model, const CSimDrive &drive)
{
    if (drive.failed) {
        return "Failed";
    }
    if (drive.hotSpare) {
        return "Hot Spare";
    }
    const int set = model.RaidSetOf(drive.addr);
    if (set < 0) {
        return "Free";
    }
    if (model.raidSets[static_cast<size_t>(set)].passThrough) {
        return "Pass Through";
    }
    return model.raidSets[static_cast<size_t>(set)].name;
}

std::string Sensors(const std::string &unit, const CSimMonitor &monitor)
{
    std::string rows;
    for (const CSimSensor &s : monitor.voltages) {
        rows += Row({unit, s.name, std::to_string(s.value) + " mV"});
    }
    for (const CSimSensor &s : monitor.fans) {
        rows += Row({unit, s.name, std::to_string(s.value) + " RPM"});
    }
    for (const CSimSensor &s : monitor.temps) {
        rows += Row({unit, s.name, std::to_string(s.value) + " C"});
    }
    for (const CSimSensor &s : monitor.powers) {
        rows += Row({unit, s.name, s.value == 1 ? "OK" : "Failed"});
    }
    if (monitor.battery >= 0 && monitor.battery <= 100) {
        rows += Row({unit, "Battery", std::to_string(monitor.battery) + "%"});
    }
    return rows;
}

}  // namespace

std::string SimStatusPage(CSimController &model)
{
    const CSimIdentity &id = model.identity;
    std::string page = "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>" + Escape(id.model) + " " +
                       Escape(id.serial) + "</title></head>\n<body>\n<h1>" + Escape(id.product) + " " +
                       Escape(id.model) + "</h1>\n<table>\n";
    page += Row({"Model", id.model}) + Row({"Firmware", id.firmware}) + Row({"Boot ROM", id.bootRom}) +
            Row({"Serial Number", id.serial}) + "</table>\n";

    page += "<h2>Raid Sets</h2>\n<table>\n" + Row({"#", "Name", "Members", "Capacity (GB)", "State"}, "th");
    int number = 0;
    for (const CSimRaidSet &set : model.raidSets) {
        if (!set.exists || set.passThrough) {
            continue;
        }
        std::string members;
        for (const CSimMember &member : set.members) {
            members += (members.empty() ? "" : ", ") +
                       (member.missing ? std::string("Missing") : model.DriveName(member.addr));
        }
        const size_t index = static_cast<size_t>(&set - model.raidSets.data());
        page +=
            Row({std::to_string(++number), set.name, members,
                 Gigabytes(model.MinMemberSectors(static_cast<int>(index)) * set.members.size()), RaidSetState(set)});
    }
    page += "</table>\n";

    page += "<h2>Volume Sets</h2>\n<table>\n" +
            Row({"#", "Name", "Raid Set", "Level", "Capacity (GB)", "Ch/Id/Lun", "State", "Progress"}, "th");
    number = 0;
    for (const CSimVolume &volume : model.volumes) {
        const bool part = (volume.flags & (GUI_VOL_SPAN_PART | GUI_VOL_SPANNING)) == GUI_VOL_SPAN_PART;
        if (!volume.exists || part || volume.level == GUI_LEVEL_PASSTHROUGH) {
            continue;
        }
        const std::string raidSet = volume.raidSet >= 0 && static_cast<size_t>(volume.raidSet) < model.raidSets.size()
                                        ? model.raidSets[static_cast<size_t>(volume.raidSet)].name
                                        : "";
        page +=
            Row({std::to_string(++number), volume.name, raidSet, LevelName(volume), Gigabytes(volume.capacity),
                 std::to_string(volume.channel) + "/" + std::to_string(volume.id) + "/" + std::to_string(volume.lun),
                 VolumeState(volume), InProgress(volume) ? Progress(volume.progress) : ""});
    }
    page += "</table>\n";

    page += "<h2>Drives</h2>\n<table>\n" +
            Row({"Slot", "Model", "Serial", "Capacity (GB)", "Usage", "Temperature (C)"}, "th");
    for (const CSimDrive &drive : model.drives) {
        page += Row({model.DriveName(drive.addr), drive.model, drive.serial, Gigabytes(drive.sectors),
                     DriveUsage(model, drive), std::to_string(drive.temperature)});
    }
    page += "</table>\n";

    page += "<h2>Sensors</h2>\n<table>\n" + Row({"Unit", "Sensor", "Reading"}, "th");
    page += Sensors("Controller", model.controllerUnit.monitor);
    for (size_t e = 0; e < model.enclosures.size(); ++e) {
        page += Sensors("Enclosure " + std::to_string(e + 1), model.enclosures[e].monitor);
    }
    page += "</table>\n</body>\n</html>\n";
    return page;
}
