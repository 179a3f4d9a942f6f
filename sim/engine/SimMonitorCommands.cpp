// Hardware monitor and enclosure reads (command 0x1B). No parameters: the
// controller's monitor. (enclosure, function[, argument]): the enclosure reads
// of SAS controllers, the controller's own monitor answering as the enclosure
// one past the last.
#include "sim/engine/SimCommandTable.h"
#include "sim/engine/SimMonitorReplies.h"
#include "wire/OrvFrame.h"
#include "wire/OrvStatusCodes.h"

namespace {
void Descriptor(const CSimEnclosure &unit, uint8_t type, CSimResponse &response)
{
    if (type >= ENC_DESC_TYPES) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    std::vector<uint8_t> names = SimEnclosureDescriptor(unit, type);
    if (names.empty()) {
        return response.Status(GUI_NO_MORE_DATA);
    }
    response.Data(names);
}

void Values(const CSimEnclosure &unit, CSimResponse &response)
{
    std::vector<uint8_t> values = SimEnclosureValues(unit);
    if (values.empty()) {
        return response.Status(GUI_NO_MORE_DATA);
    }
    response.Data(values);
}

// The battery byte is followed by padding so that no charge reads as a status.
void Battery(const CSimEnclosure &unit, CSimResponse &response)
{
    if (unit.monitor.battery == SIM_NO_BATTERY_SUPPORT) {
        return response.Status(GUI_UNSUPPORTED_COMMAND);
    }
    uint8_t reply[4] = {static_cast<uint8_t>(unit.monitor.battery), 0, 0, 0};
    response.Data(reply, sizeof(reply));
}

void EnclosureRead(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (!model.IsSas()) {
        return response.Status(GUI_UNSUPPORTED_COMMAND);
    }
    const CSimEnclosure *unit = model.Unit(request.At(0));
    if (!unit) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    switch (request.At(1)) {
    case ENC_PROPERTY:
        return response.Record(SimEnclosureProperty(*unit));
    case ENC_DESCRIPTOR:
        if (request.length < 3) {
            return response.Status(GUI_INVALID_PARAMETER);
        }
        return Descriptor(*unit, request.At(2), response);
    case ENC_SENSOR_VALUES:
        return Values(*unit, response);
    case ENC_BATTERY:
        return Battery(*unit, response);
    default:
        return response.Status(GUI_INVALID_PARAMETER);
    }
}

void HardwareMonitor(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (request.length == 0) {
        return response.Data(SimMonitorReply(model));
    }
    if (request.length < 2) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    EnclosureRead(model, request, response);
}
}  // namespace

void SimAddMonitorCommands(CSimCommandTable &table)
{
    table.Add({ORV_CMD_HWMON, HardwareMonitor});
}
