// Hardware monitor of channel controllers and of the ORV-7105, and the SAS
// enclosures' property, descriptors, sensor values and battery (command 0x1B).
#include "lib/COrvlib.h"

#include <algorithm>
#include <cstring>

#include "lib/OrvReply.h"
#include "lib/OrvTrace.h"

namespace {

// Highest accepted type. For this type OrvGetHWMon only runs the exchange and returns its status,
// with the record left zeroed.
constexpr unsigned int HWMON_LAST_TYPE = 7;
// A controller with exactly this many channels in the cached SysInfo is taken as the ORV-7105.
constexpr uint8_t ORV_7105_CHANNELS = 5;
// The fixed part of the ORV-7105 reply: counts, fan, four voltage pairs, two temperatures.
constexpr int HWMON_7105_FIXED = offsetof(_HWMON_7105, hm7Reserved);
// Upper bound, in bytes, on the values one sensor group can hold; FillSensorGroups rejects a
// larger block.
constexpr int ENC_VALUE_AREA = sizeof(_SENSOR_GROUP::sgValues);
// Copied with sizeof, so the terminating zero goes into the battery's name as well.
constexpr char BATTERY_NAME[] = "Battery Status";

// Where each part of the channel controller's monitor reply starts; every
// offset has been checked against the reply length.
struct MonitorLayout {
    _HWMON_HEADER counts;
    // All offsets below are byte offsets into reply.bytes, each part following the one before.
    int fans;
    int voltages;
    int temps;
    int powers;
    int tail;  // X, the first byte after the power-supply states
};

bool ParseLayout(const OrvReplyBuffer &reply, MonitorLayout &layout)
{
    if (!reply.Has(sizeof(_HWMON_HEADER))) {
        return false;
    }
    std::memcpy(&layout.counts, reply.bytes, sizeof(layout.counts));
    layout.fans = sizeof(_HWMON_HEADER);
    // Each fan takes two bytes, so with 2 fans the voltages start 4 bytes after the header.
    layout.voltages = layout.fans + 2 * layout.counts.hmhFans;
    layout.temps = layout.voltages + static_cast<int>(sizeof(_HWMON_VOLTAGE)) * layout.counts.hmhVoltages;
    // Temperatures and power-supply states take one byte per count.
    layout.powers = layout.temps + layout.counts.hmhTemps;
    layout.tail = layout.powers + layout.counts.hmhPowers;
    // A reply shorter than the sum of all parts fails as a whole, and none of it is decoded.
    return reply.Has(layout.tail);
}

uint16_t Read16(const OrvReplyBuffer &reply, int offset)
{
    // Low byte first: bytes 0x34, 0x12 give 0x1234.
    return static_cast<uint16_t>(reply.bytes[offset] | (reply.bytes[offset + 1] << 8));
}

// Appends a value while the record has room; a controller reporting more
// sensors than the record holds is shown with the ones that fit.
void Put(_HWMON_INFO &info, uint16_t value)
{
    if (info.hmiCount < HWMON_MAX_VALUES) {
        info.hmiValues[info.hmiCount++] = value;
    }
}

void DecodeMonitor(unsigned int type, const OrvReplyBuffer &reply, const MonitorLayout &at, _HWMON_INFO &info)
{
    // Can be zero when the reply ends right after the power-supply states; the UPS and battery
    // cases then add nothing.
    const int tailLength = reply.length - at.tail;
    const unsigned char *tail = reply.bytes + at.tail;
    switch (type) {
    case HWMON_FANS:
        for (int i = 0; i < at.counts.hmhFans; ++i) {
            Put(info, Read16(reply, at.fans + 2 * i));
        }
        break;
    case HWMON_VOLTAGES:
        // Each voltage entry yields two 16-bit values, appended in reply order.
        for (int i = 0; i < 2 * at.counts.hmhVoltages; ++i) {
            Put(info, Read16(reply, at.voltages + 2 * i));
        }
        break;
    case HWMON_TEMPS:
        for (int i = 0; i < at.counts.hmhTemps; ++i) {
            const uint8_t celsius = reply.bytes[at.temps + i];
            // A byte with the high bit set is shown as 0, any other as its value: 0x2D gives 45,
            // 0x85 gives 0.
            Put(info, (celsius & 0x80) != 0 ? 0 : celsius);
        }
        break;
    case HWMON_POWERS:
        // Supply i is bit i of the first state byte.
        for (int i = 0; i < at.counts.hmhPowers; ++i) {
            // The value is the masked bit, not 0 or 1: supply 2 turned on gives 4. Supplies from
            // the ninth onward always read 0.
            Put(info, i < 8 ? reply.bytes[at.powers] & (1u << i) : 0);
        }
        break;
    case HWMON_UPS:
        // A UPS byte equal to HWMON_NO_UPS leaves hmiCount at 0.
        if (tailLength >= 1 && tail[0] != HWMON_NO_UPS) {
            Put(info, tail[0]);
        }
        break;
    case HWMON_BATTERY:
        // The battery byte follows the three mark bytes.
        if (tailLength >= static_cast<int>(sizeof(HWMON_BATTERY_MARK)) + 1 &&
            std::memcmp(tail, HWMON_BATTERY_MARK, sizeof(HWMON_BATTERY_MARK)) == 0) {
            Put(info, tail[sizeof(HWMON_BATTERY_MARK)]);
        }
        break;
    default:
        break;
    }
}

}  // namespace

uint32_t COrvlib::OrvGetHWMon(unsigned int type, _HWMON_INFO *info)
{
    DbgPrint("In COrvlib::OrvGetHWMon");
    if (SysInfo.gsiControllerType == ORV_CONTROLLER_SAS) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    if (info == nullptr || type < HWMON_FANS || type > HWMON_LAST_TYPE) {
        DbgPrint("OrvGetHWMon: ORV_PARAMETER_ERROR");
        return ORV_PARAMETER_ERROR;
    }
    std::memset(info, 0, sizeof(*info));
    OrvReplyBuffer reply;
    const uint32_t status = OrvReadReply(*this, ORV_CMD_HWMON, nullptr, 0, reply);
    if (status != ORV_SUCCESS || type == HWMON_LAST_TYPE) {
        return status;
    }
    MonitorLayout layout;
    // On a layout that does not fit, info stays as zeroed above.
    if (!ParseLayout(reply, layout)) {
        return ORV_INVALID_DATA;
    }
    DecodeMonitor(type, reply, layout, *info);
    return ORV_SUCCESS;
}

uint32_t COrvlib::OrvGetHWMon7105(_HWMON_7105 *info)
{
    DbgPrint("In COrvlib::OrvGetHWMon7105");
    if (info == nullptr) {
        DbgPrint("OrvGetHWMon7105: ORV_PARAMETER_ERROR(pHwMon == NULL)");
        return ORV_PARAMETER_ERROR;
    }
    // The model is told apart only by the cached channel count; any other count is rejected before
    // the exchange.
    if (SysInfo.gsiIdeChannels != ORV_7105_CHANNELS) {
        DbgPrint("OrvGetHWMon7105: ORV_PARAMETER_ERROR(sSysInfo.gsiIdeChannels != 5)");
        return ORV_PARAMETER_ERROR;
    }
    OrvReplyBuffer reply;
    const uint32_t status = OrvReadReply(*this, ORV_CMD_HWMON, nullptr, 0, reply);
    if (status != ORV_SUCCESS) {
        return status;
    }
    // The reply must cover at least the fixed part; a longer one is kept up to the record's size.
    if (!reply.Has(HWMON_7105_FIXED)) {
        return ORV_INVALID_DATA;
    }
    // The record has room for the longest reply the model sends; anything
    // beyond it is not interpreted.
    std::memset(info, 0, sizeof(*info));
    std::memcpy(info, reply.bytes, std::min<size_t>(reply.length, sizeof(*info)));
    return ORV_SUCCESS;
}

uint32_t COrvlib::OrvGetEnclosureProperty(unsigned char enclosure, sGUI_ENC_PROPERTY *property)
{
    DbgPrint("In COrvlib::OrvGetEnclosureProperty");
    if (property == nullptr) {
        // This group of enclosure methods reports bad arguments as GUI_INVALID_PARAMETER, while
        // the other readers use ORV_PARAMETER_ERROR.
        return GUI_INVALID_PARAMETER;
    }
    if (SysInfo.gsiControllerType != ORV_CONTROLLER_SAS) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    if (enclosure > SysInfo.gsiEnclosures) {
        return GUI_INVALID_PARAMETER;
    }
    std::memset(property, 0, sizeof(*property));
    // Two parameter bytes: the enclosure number and the property subfunction.
    const unsigned char params[] = {enclosure, ENC_PROPERTY};
    OrvReplyBuffer reply;
    const uint32_t status = OrvReadReply(*this, ORV_CMD_HWMON, params, sizeof(params), reply);
    if (status == ORV_SUCCESS) {
        // A short reply leaves the rest of the record zero, from the memset above.
        std::memcpy(property, reply.bytes, std::min<size_t>(reply.length, sizeof(*property)));
    }
    return status;
}

uint32_t COrvlib::OrvGetEnclosureDescriptor(unsigned char enclosure, unsigned char type, unsigned char *names, int size)
{
    DbgPrint("In COrvlib::OrvGetEnclosureDescriptor");
    // Type indexes the per-kind tables below, so it must stay under ENC_DESC_TYPES.
    if (names == nullptr || size <= 0 || type >= ENC_DESC_TYPES) {
        return GUI_INVALID_PARAMETER;
    }
    if (SysInfo.gsiControllerType != ORV_CONTROLLER_SAS) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    if (enclosure > SysInfo.gsiEnclosures) {
        return GUI_INVALID_PARAMETER;
    }
    std::memset(names, 0, static_cast<size_t>(size));
    sGUI_ENC_PROPERTY property;
    // Only the status is used. A failing property read ends the call before the descriptor is
    // requested.
    uint32_t status = OrvGetEnclosureProperty(enclosure, &property);
    if (status != ORV_SUCCESS) {
        return status;
    }
    // The exchange copies the body only when it fits the caller's buffer.
    const unsigned char params[] = {enclosure, ENC_DESCRIPTOR, type};
    int retLen = 0;
    // The reply goes straight into the caller's buffer, with the default timeout rather than the
    // per-command one.
    status = OrvCmdReadWrite(ORV_CMD_HWMON, const_cast<unsigned char *>(params), sizeof(params), names, size, retLen,
                             ORV_TIMEOUT_DEFAULT_MS);
    if (status == ORV_SUCCESS && retLen > size) {
        return ORV_BUFFER_TOO_SMALL;
    }
    return status;
}

namespace {

_SENSOR_GROUP *GroupOfKind(sSENSORS &sensors, int kind)
{
    switch (kind) {
    case ENC_DESC_VOLTAGES:
        return &sensors.ssVoltages;
    case ENC_DESC_FANS:
        return &sensors.ssFans;
    case ENC_DESC_POWERS:
        return &sensors.ssPowers;
    case ENC_DESC_TEMPS:
        return &sensors.ssTemps;
    default:
        return nullptr;
    }
}

// The property's element counts, in descriptor-type order.
uint8_t CountOfKind(const sGUI_ENC_PROPERTY &property, int kind)
{
    // Indexed by kind, so kind must be below ENC_DESC_TYPES. The order is slots, voltages, fans,
    // powers, temperatures.
    const uint8_t counts[ENC_DESC_TYPES] = {property.gepSlots, property.gepVoltages, property.gepFans,
                                            property.gepPowers, property.gepTemps};
    return counts[kind];
}

// The value reply holds the groups back to back in kind order. valueOffset advances only past the
// groups actually filled.
uint32_t FillSensorGroups(COrvlib &lib, unsigned char enclosure, const sGUI_ENC_PROPERTY &property,
                          const OrvReplyBuffer &values, sSENSORS &sensors)
{
    int valueOffset = 0;
    for (int kind = ENC_DESC_SLOTS; kind < ENC_DESC_TYPES; ++kind) {
        const uint8_t count = CountOfKind(property, kind);
        if (count == 0) {
            continue;
        }
        unsigned char names[ORV_RECORD_REPLY_SIZE];
        if (lib.OrvGetEnclosureDescriptor(enclosure, static_cast<unsigned char>(kind), names, sizeof(names)) !=
            ORV_SUCCESS) {
            // A failed descriptor read is not an error for the whole call.
            continue;  // the group stays empty
        }
        _SENSOR_GROUP *group = GroupOfKind(sensors, kind);
        if (group == nullptr) {
            // The slot kind has no sensor group: only its count is kept, and it takes no bytes of
            // the value reply.
            sensors.ssSlotCount = count;
            continue;
        }
        // Each sensor takes ENC_VALUE_BLOCK bytes of the value reply; a count
        // the value area or the reply cannot hold is a damaged reply.
        const int block = count * ENC_VALUE_BLOCK;
        // With a count of 3 the group takes 3 * ENC_VALUE_BLOCK bytes starting at valueOffset. The
        // block must fit both the group's value area and the reply.
        if (block > ENC_VALUE_AREA || !values.Has(valueOffset + block)) {
            return ORV_INVALID_DATA;
        }
        group->sgCount = count;
        std::memcpy(group->sgNames, names, sizeof(group->sgNames));
        std::memcpy(group->sgValues, values.bytes + valueOffset, static_cast<size_t>(block));
        valueOffset += block;
    }
    return ORV_SUCCESS;
}

uint32_t ReadEnclosureBattery(COrvlib &lib, unsigned char enclosure, sSENSORS &sensors)
{
    const unsigned char params[] = {enclosure, ENC_BATTERY, 0};
    OrvReplyBuffer reply;
    const uint32_t status = OrvReadReply(lib, ORV_CMD_HWMON, params, sizeof(params), reply);
    // A controller that refuses the battery subfunction still yields a successful call with
    // ssBattery empty.
    if (status == GUI_UNSUPPORTED_COMMAND) {
        return ORV_SUCCESS;  // no battery support: the group stays empty
    }
    if (status != ORV_SUCCESS) {
        return status;
    }
    if (!reply.Has(1)) {
        return ORV_INVALID_DATA;
    }
    sensors.ssBattery.sgCount = 1;
    std::memcpy(sensors.ssBattery.sgNames[0], BATTERY_NAME, sizeof(BATTERY_NAME));
    // The battery is a single value: the reply's first byte.
    sensors.ssBattery.sgValues[0] = reply.bytes[0];
    return ORV_SUCCESS;
}

}  // namespace

uint32_t COrvlib::OrvGetEnclosureHwMonitor(unsigned char enclosure, sSENSORS *sensors)
{
    DbgPrint("In COrvlib::OrvGetEnclosureHwMonitor");
    if (sensors == nullptr) {
        return GUI_INVALID_PARAMETER;
    }
    if (SysInfo.gsiControllerType != ORV_CONTROLLER_SAS) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    // Zeroed first, so a call that fails partway leaves empty or partly filled groups, never old
    // data.
    std::memset(sensors, 0, sizeof(*sensors));
    sGUI_ENC_PROPERTY property;
    uint32_t status = OrvGetEnclosureProperty(enclosure, &property);
    if (status != ORV_SUCCESS) {
        return status;
    }
    if (enclosure > SysInfo.gsiEnclosures) {
        return GUI_INVALID_PARAMETER;
    }
    const unsigned char valueParams[] = {enclosure, ENC_SENSOR_VALUES, 0};
    OrvReplyBuffer values;
    // One value reply serves every group; FillSensorGroups slices it.
    status = OrvReadReply(*this, ORV_CMD_HWMON, valueParams, sizeof(valueParams), values);
    if (status != ORV_SUCCESS) {
        return status;
    }
    status = FillSensorGroups(*this, enclosure, property, values, *sensors);
    if (status != ORV_SUCCESS) {
        return status;
    }
    // The battery is read last. Its failure is returned even though the groups are already filled.
    return ReadEnclosureBattery(*this, enclosure, *sensors);
}
