/*
 * Builds the byte replies of the hardware monitor command from the model's sensor lists.
 * SimMonitorReply serialises the controller's own monitor as counts followed by fans, voltages,
 * temperatures, power supplies and a battery or UPS tail. The enclosure functions build one
 * enclosure's property record, per-kind name lists and value blocks, with SensorsOfType mapping a
 * kind to its sensor list for both the name and value builders. Multi-byte values are written
 * little-endian.
 */
#include "sim/engine/SimMonitorReplies.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sim/model/SimRecords.h"

namespace {
void Put16(std::vector<uint8_t> &out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t> &out, uint32_t value)
{
    for (int i = 0; i < 4; i++) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

uint8_t TemperatureByte(int32_t celsius)
{
    // Out-of-range readings are pinned: -5 gives 0 and 130 gives 127.
    return static_cast<uint8_t>(std::clamp(celsius, 0, 127));
}
}  // namespace

std::vector<uint8_t> SimMonitorReply(const CSimController &model)
{
    const CSimMonitor &mon = model.controllerUnit.monitor;
    std::vector<uint8_t> temps;
    for (const CSimSensor &t : mon.temps) {
        temps.push_back(TemperatureByte(t.value));
    }
    // Drive temperatures are read at enclosure 0, one per channel; a channel with no drive reports
    // 0 but still takes its byte, so the count byte matches.
    for (int c = 0; mon.driveTemps && c < model.identity.channels; c++) {
        const CSimDrive *drive = model.FindDrive({0, static_cast<uint8_t>(c)});
        temps.push_back(drive ? TemperatureByte(drive->temperature) : 0);
    }
    std::vector<uint8_t> out{static_cast<uint8_t>(mon.fans.size()), static_cast<uint8_t>(mon.voltages.size()),
                             static_cast<uint8_t>(temps.size()), static_cast<uint8_t>(mon.powers.size())};
    for (const CSimSensor &fan : mon.fans) {
        // A negative fan value means no reading and is replaced by the not-available marker.
        Put16(out, fan.value < 0 ? HWMON_FAN_NOT_AVAILABLE : static_cast<uint32_t>(fan.value));
    }
    for (const CSimSensor &v : mon.voltages) {
        Put16(out, static_cast<uint32_t>(v.nominal));
        Put16(out, static_cast<uint32_t>(v.value));
    }
    out.insert(out.end(), temps.begin(), temps.end());
    if (!mon.powers.empty()) {
        uint8_t bits = 0;
        // Only the first eight supplies fit the bit byte, and a value of 1 sets a supply's bit:
        // values 1, 0, 1 give 5. The zero bytes after it make the section as long as the count
        // byte says.
        for (size_t i = 0; i < mon.powers.size() && i < 8; i++) {
            bits |= static_cast<uint8_t>((mon.powers[i].value == 1 ? 1u : 0u) << i);
        }
        out.push_back(bits);
        out.insert(out.end(), mon.powers.size() - 1, 0);
    }
    // A battery, when present, takes the place of the UPS byte; with neither, the reply ends after
    // the power section.
    if (mon.battery != SIM_NO_BATTERY_SUPPORT) {
        out.insert(out.end(), std::begin(HWMON_BATTERY_MARK), std::end(HWMON_BATTERY_MARK));
        out.push_back(static_cast<uint8_t>(mon.battery));
    } else if (mon.ups >= 0) {
        out.push_back(static_cast<uint8_t>(mon.ups));
    }
    return out;
}

sGUI_ENC_PROPERTY SimEnclosureProperty(const CSimEnclosure &unit)
{
    // Value-initialised, so fields not set here are zero; the element counts are cut to one byte.
    sGUI_ENC_PROPERTY property{};
    SimCopyText(property.gepVendor, sizeof(property.gepVendor), unit.vendor);
    SimCopyText(property.gepProduct, sizeof(property.gepProduct), unit.product);
    SimCopyText(property.gepRevision, sizeof(property.gepRevision), unit.revision);
    property.gepType = unit.type;
    property.gepSlots = unit.slots;
    property.gepVoltages = static_cast<uint8_t>(unit.monitor.voltages.size());
    property.gepFans = static_cast<uint8_t>(unit.monitor.fans.size());
    property.gepPowers = static_cast<uint8_t>(unit.monitor.powers.size());
    property.gepTemps = static_cast<uint8_t>(unit.monitor.temps.size());
    return property;
}

namespace {
void PutName(std::vector<uint8_t> &out, const std::string &name)
{
    char entry[ENC_NAME_SIZE];
    SimCopyText(entry, sizeof(entry), name, '\0');
    out.insert(out.end(), entry, entry + sizeof(entry));
}

const std::vector<CSimSensor> *SensorsOfType(const CSimMonitor &mon, uint8_t type)
{
    switch (type) {
    case ENC_DESC_VOLTAGES:
        return &mon.voltages;
    case ENC_DESC_FANS:
        return &mon.fans;
    case ENC_DESC_POWERS:
        return &mon.powers;
    case ENC_DESC_TEMPS:
        return &mon.temps;
    default:
        return nullptr;
    }
}
}  // namespace

std::vector<uint8_t> SimEnclosureDescriptor(const CSimEnclosure &unit, uint8_t type)
{
    std::vector<uint8_t> out;
    if (type == ENC_DESC_SLOTS) {
        for (int s = 0; s < unit.slots && s < ENC_MAX_ELEMENTS; s++) {
            char fallback[ENC_NAME_SIZE];
            // Slots without a configured name get a numbered one from 1: slot index 0 is SLOT 01.
            snprintf(fallback, sizeof(fallback), "SLOT %02d", s + 1);
            PutName(out, static_cast<size_t>(s) < unit.slotNames.size() ? unit.slotNames[s] : fallback);
        }
        return out;
    }
    const std::vector<CSimSensor> *sensors = SensorsOfType(unit.monitor, type);
    for (size_t i = 0; sensors && i < sensors->size() && i < ENC_MAX_ELEMENTS; i++) {
        PutName(out, (*sensors)[i].name);
    }
    return out;
}

std::vector<uint8_t> SimEnclosureValues(const CSimEnclosure &unit)
{
    std::vector<uint8_t> out;
    for (uint8_t type = ENC_DESC_VOLTAGES; type <= ENC_DESC_TEMPS; type++) {
        const std::vector<CSimSensor> &sensors = *SensorsOfType(unit.monitor, type);
        for (const CSimSensor &sensor : sensors) {
            Put32(out, static_cast<uint32_t>(sensor.value));
        }
        // A kind's padding follows all of its values rather than each one: n sensors give n 4-byte
        // values, then n times ENC_VALUE_BLOCK minus 4 zero bytes.
        out.insert(out.end(), sensors.size() * (ENC_VALUE_BLOCK - 4), 0);
    }
    return out;
}
