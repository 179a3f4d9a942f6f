// Array configuration on SAS controllers, whose drives are addressed by
// enclosure and slot through a device list.
#include <algorithm>
#include <cstring>
#include <vector>

#include "lib/ArrayRequest.h"
#include "lib/OrvTrace.h"

namespace {

// The controller type comes from SysInfo, which the caller's object holds; every SAS entry point
// refuses other controllers with GUI_UNSUPPORTED_COMMAND.
bool IsSasController(const sSYSTEM_INFO &info)
{
    return info.gsiControllerType == ORV_CONTROLLER_SAS;
}

// A device list that the library can read whole: its count within the record.
bool IsReadableList(const _DEVICE_LIST *devices)
{
    // A null list, or a count above GUI_MAX_DEVICES, is refused.
    return devices != nullptr && devices->dlCount <= static_cast<uint32_t>(GUI_MAX_DEVICES);
}

}  // namespace

uint32_t COrvlib::OrvSASCreateRaidSet(_DEVICE_LIST *devices, char *name)
{
    DbgPrint("In COrvlib::OrvSASCreateRaidSet");
    if (!IsSasController(SysInfo)) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    if (!IsReadableList(devices)) {
        return ORV_PARAMETER_ERROR;
    }
    const int count = static_cast<int>(devices->dlCount);
    // The parameters are the fixed header followed by count device addresses, so an empty list
    // sends the header alone.
    std::vector<unsigned char> params(sizeof(_SAS_CREATE_RAIDSET_REQ) + sizeof(_DEVICE_ADDR) * count, 0);
    _SAS_CREATE_RAIDSET_REQ req{};
    req.scrDeviceCount = static_cast<uint8_t>(count);
    // Unlike the channel form, the name is padded with zero bytes.
    ArrayRequest::FillName(req.scrName, name, 0);
    std::memcpy(params.data(), &req, sizeof req);
    // The devices are appended straight after the header bytes, in list order.
    std::memcpy(params.data() + sizeof req, devices->dlDevices, sizeof(_DEVICE_ADDR) * count);
    return ArrayRequest::Exchange(*this, ORV_CMD_CREATE_RAIDSET, params.data(), static_cast<int>(params.size()));
}

uint32_t COrvlib::OrvSASExpandRaidSet(unsigned char raidSet, _DEVICE_LIST *devices, _VOL_MOD_LIST *changes)
{
    DbgPrint("In COrvlib::OrvSASExpandRaidSet");
    if (!IsSasController(SysInfo)) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    // The request has room for 32 devices and the slots of volume sets 0 to 317.
    if (devices == nullptr || devices->dlCount > static_cast<uint32_t>(SAS_EXPAND_MAX_DEVICES)) {
        DbgPrint("COrvlib::OrvSASExpandRaidSet: more devices than the request holds");
        return ORV_PARAMETER_ERROR;
    }
    _SAS_EXPAND_RAIDSET_REQ req{};
    req.serRaidSet = raidSet;
    req.serDeviceCount = static_cast<uint8_t>(devices->dlCount);
    std::memcpy(req.serDevices, devices->dlDevices, sizeof(_DEVICE_ADDR) * devices->dlCount);
    // Devices are already copied, but a bad change list still returns before anything is sent.
    if (!ArrayRequest::FillVolumeSlots(req.serVolumes, SAS_EXPAND_VOL_SLOTS, changes)) {
        DbgPrint("COrvlib::OrvSASExpandRaidSet: volume set number beyond the request's slots");
        return ORV_PARAMETER_ERROR;
    }
    return ArrayRequest::Exchange(*this, ORV_CMD_EXPAND_RAIDSET, &req, sizeof req);
}

namespace {

// One request per device, in list order; the first failure ends the walk.
uint32_t SendPerDevice(COrvlib &lib, unsigned char cmd, const _DEVICE_LIST &devices)
{
    // An empty list sends nothing and returns ORV_SUCCESS.
    const int count = static_cast<int>(devices.dlCount);
    std::vector<unsigned char> params(4 + 2 * static_cast<size_t>(count));
    uint32_t status = ORV_SUCCESS;
    for (int i = 0; i < count; ++i) {
        // The buffer is zeroed each time, so no bytes of the previous device's request remain.
        std::fill(params.begin(), params.end(), 0);
        // Each request is four 0xFF bytes followed by one device's address.
        _SAS_HOTSPARE_REQ req{{0xFF, 0xFF, 0xFF, 0xFF}, devices.dlDevices[i]};
        std::memcpy(params.data(), &req, sizeof req);
        status = ArrayRequest::Exchange(lib, cmd, params.data(), static_cast<int>(params.size()));
        // Devices handled before a failure keep their new state; the failing request's status is
        // returned.
        if (status != ORV_SUCCESS) {
            break;
        }
    }
    return status;
}

}  // namespace

uint32_t COrvlib::OrvSASCreateHotSpare(_DEVICE_LIST *devices)
{
    DbgPrint("In COrvlib::OrvSASCreateHotSpare");
    if (!IsSasController(SysInfo)) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    if (!IsReadableList(devices)) {
        return ORV_PARAMETER_ERROR;
    }
    // Create and delete differ only in the command sent for each device.
    return SendPerDevice(*this, ORV_CMD_CREATE_HOTSPARE, *devices);
}

uint32_t COrvlib::OrvSASDeleteHotSpare(_DEVICE_LIST *devices)
{
    DbgPrint("In COrvlib::OrvSASDeleteHotSpare");
    if (!IsSasController(SysInfo)) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    if (!IsReadableList(devices)) {
        return ORV_PARAMETER_ERROR;
    }
    return SendPerDevice(*this, ORV_CMD_DELETE_HOTSPARE, *devices);
}
