// Controller settings with a command code of their own: identity strings and
// MAC address (0x10-0x12, 0x17), beeper, password, host mode, rebuild
// priority, ATA mode, terminal port and network address (0x30-0x35, 0x37,
// 0x39) and the enclosure unit serial number (0xEF).
#include <string>

#include "sim/engine/SimCommandTable.h"
#include "wire/OrvFrame.h"
#include "wire/OrvStatusCodes.h"
#include "wire/records/SetupRecords.h"

namespace {
constexpr size_t SERIAL_LEN = 16;
constexpr size_t VENDOR_LEN = 40;
constexpr size_t MODEL_LEN = 8;
constexpr size_t MAC_LEN = 6;
constexpr size_t PASSWORD_MAX = 15;
// Where this controller keeps the settings that the protocol sets by a
// command of their own and no screen of the host names a field for.
constexpr int VENDOR_FIELD = 18;         // 40 bytes, space-padded as sent
constexpr int TERM_PORT_FIELD = 10;      // serial port 0 or 1
constexpr int TERM_BAUD_FIELD = 11;      // baud-rate index
constexpr int TERM_STOP_BIT_FIELD = 12;  // stop-bit index

std::string Text(const sSimRequest &request, size_t at, size_t length)
{
    return std::string(reinterpret_cast<const char *>(request.params) + at, length);
}

std::string TrimSpaces(std::string text)
{
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// A length byte and the access code at the start of the parameters.
bool HasCode(const sSimRequest &request, const char *code, size_t codeLength, size_t lengthByte)
{
    return request.length >= 1 + codeLength && request.At(0) == lengthByte &&
           Text(request, 1, codeLength) == std::string(code, codeLength);
}

bool HasSerialCode(const sSimRequest &request, size_t total)
{
    return request.length >= total && HasCode(request, ORV_SERIAL_CODE, ORV_SERIAL_CODE_LEN, ORV_SERIAL_CODE_LEN - 1);
}

bool HasVendorCode(const sSimRequest &request, size_t total)
{
    return request.length >= total && HasCode(request, ORV_VENDOR_CODE, ORV_ACCESS_CODE_LEN, ORV_ACCESS_CODE_LEN);
}

// Parameters: 15, the serial code and a space, the serial space-padded to 16.
void SetSerial(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (!HasSerialCode(request, 1 + ORV_SERIAL_CODE_LEN + SERIAL_LEN)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    model.identity.serial = TrimSpaces(Text(request, 1 + ORV_SERIAL_CODE_LEN, SERIAL_LEN));
    model.MarkChanged();
    response.Status(GUI_OK);
}

// Parameters: 8, the vendor code, 8 spaces, the vendor name space-padded to 40.
void SetVendor(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (!HasVendorCode(request, 1 + 2 * ORV_ACCESS_CODE_LEN + VENDOR_LEN)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    model.setup.SetField(VENDOR_FIELD, request.params + 1 + 2 * ORV_ACCESS_CODE_LEN, VENDOR_LEN);
    model.MarkChanged();
    response.Status(GUI_OK);
}

// Parameters: 8, the vendor code, 8 spaces, the model name space-padded to 8.
void SetModel(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (!HasVendorCode(request, 1 + 2 * ORV_ACCESS_CODE_LEN + MODEL_LEN)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    model.identity.model = TrimSpaces(Text(request, 1 + 2 * ORV_ACCESS_CODE_LEN, MODEL_LEN));
    model.MarkChanged();
    response.Status(GUI_OK);
}

// Parameters: 8, the vendor code, 8 zero bytes, the six MAC bytes.
void SetMac(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (!HasVendorCode(request, 1 + 2 * ORV_ACCESS_CODE_LEN + MAC_LEN)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    for (size_t i = 0; i < MAC_LEN; i++) {
        model.identity.mac[i] = request.At(1 + 2 * ORV_ACCESS_CODE_LEN + i);
    }
    model.MarkChanged();
    response.Status(GUI_OK);
}

void MuteBeeper(CSimController &, const sSimRequest &, CSimResponse &response)
{
    response.Status(GUI_OK);
}

// A one-byte value below limit, kept in a setup field.
void SetFieldByte(CSimController &model, const sSimRequest &request, CSimResponse &response, int field, uint8_t limit)
{
    if (request.length < 1 || request.At(0) >= limit) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    model.setup.SetFieldNumber(field, request.At(0));
    model.MarkChanged();
    response.Status(GUI_OK);
}

void SetBeeper(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    SetFieldByte(model, request, response, SF_BEEPER, 2);
}

void SetRebuildPriority(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    SetFieldByte(model, request, response, SF_BACKGROUND_PRIORITY, 4);
}

// Parameters: the length, then 15 characters, zero-padded.
void SetPassword(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    const size_t length = request.At(0);
    if (request.length < 1 + PASSWORD_MAX || length > PASSWORD_MAX) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    model.setup.SetPassword(Text(request, 1, length));
    model.MarkChanged();
    response.Status(GUI_OK);
}

// The host mode shows in the system information and in the setup pages.
void SetHostMode(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (request.length < 1 || request.At(0) > 1) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    model.identity.jbodMode = request.At(0);
    model.setup.SetFieldNumber(SF_JBOD_RAID, request.At(0));
    model.MarkChanged();
    response.Status(GUI_OK);
}

// Parameters: port, baud-rate index, 1, stop-bit index, 0, 0.
void SetTermPort(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    const bool valid = request.length >= 6 && request.At(0) <= 1 && request.At(1) <= 7 && request.At(3) <= 1;
    if (!valid) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    model.setup.SetFieldNumber(TERM_PORT_FIELD, request.At(0));
    model.setup.SetFieldNumber(TERM_BAUD_FIELD, request.At(1));
    model.setup.SetFieldNumber(TERM_STOP_BIT_FIELD, request.At(3));
    model.MarkChanged();
    response.Status(GUI_OK);
}

// The value is the controller's own mode number (the host has already reversed
// it for the controllers that count the other way).
void SetMaxAtaMode(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (request.length < 1) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    model.identity.maxSataMode = request.At(0);
    model.MarkChanged();
    response.Status(GUI_OK);
}

// Parameters: the DHCP flag, then the local address in dotted order.
void SetDhcpIp(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (request.length < 5 || request.At(0) > 1) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    if (!model.identity.hasNetwork) {
        return response.Status(GUI_UNSUPPORTED_COMMAND);
    }
    const uint8_t ip[4] = {request.At(1), request.At(2), request.At(3), request.At(4)};
    model.setup.SetFieldNumber(SF_DHCP, request.At(0));
    model.setup.SetFieldIp(SF_LOCAL_IP, ip);
    model.MarkChanged();
    response.Status(GUI_OK);
}

// Only an external enclosure takes its unit serial number by command; a
// controller keeps it in its setup pages.
void SetUnitSerial(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (!model.IsEnclosureModel()) {
        return response.Status(GUI_UNSUPPORTED_COMMAND);
    }
    SetSerial(model, request, response);
}
}  // namespace

void SimAddSettingCommands(CSimCommandTable &table)
{
    table.Add({ORV_CMD_SET_SERIAL, SetSerial, SimAlwaysChanges});
    table.Add({ORV_CMD_SET_VENDOR, SetVendor, SimAlwaysChanges});
    table.Add({ORV_CMD_SET_MODEL, SetModel, SimAlwaysChanges});
    table.Add({ORV_CMD_SET_MAC, SetMac, SimAlwaysChanges});
    table.Add({ORV_CMD_MUTE_BEEPER, MuteBeeper, SimNeverChanges});
    table.Add({ORV_CMD_SET_BEEPER, SetBeeper, SimAlwaysChanges});
    table.Add({ORV_CMD_SET_PASSWORD, SetPassword, SimAlwaysChanges});
    table.Add({ORV_CMD_SET_HOST_MODE, SetHostMode, SimAlwaysChanges});
    table.Add({ORV_CMD_SET_REBUILD_PRIORITY, SetRebuildPriority, SimAlwaysChanges});
    table.Add({ORV_CMD_SET_MAX_ATA_MODE, SetMaxAtaMode, SimAlwaysChanges});
    table.Add({ORV_CMD_SET_TERM_PORT, SetTermPort, SimAlwaysChanges});
    table.Add({ORV_CMD_SET_DHCP_IP, SetDhcpIp, SimAlwaysChanges});
    table.Add({ORV_CMD_SET_UNIT_SERIAL, SetUnitSerial, SimAlwaysChanges});
}
