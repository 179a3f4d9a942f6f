// Pass-through disks (a single drive presented to the host as a volume) and
// the identify (blink) function of drives, in the channel and SAS forms.
#include <cstring>

#include "lib/ArrayRequest.h"
#include "lib/OrvTrace.h"

namespace {

// Builds the requests that create, change and delete pass-through disks and that start or stop
// drive identification, and sends each one with its command code through ArrayRequest::Exchange.
// Create and modify take a _PASS_DISK_CAP whose size field must equal PASS_DISK_CAP_SIZE. The
// channel forms address the drive by pdcDrive, and the SAS forms by enclosure and slot. The SAS
// create, modify and identify calls refuse any controller that is not SAS. Modify first reads the
// drive, its raid set and that set's first volume, so the request carries the present settings
// with only the caller's non-keep values replaced. SAS identification sends a stop before it sends
// the new mode.
_PASS_DISK_SETTINGS SettingsOf(const _PASS_DISK_CAP &cap)
{
    // Fills the settings by position, channel first and speed last, without checking any value; on
    // create, GUI_KEEP_VALUE bytes reach the controller exactly as given.
    return {cap.pdcChannel, cap.pdcId, cap.pdcLun, cap.pdcTagQueuing, cap.pdcCacheMode, cap.pdcSpeed};
}

bool IsValidCap(const _PASS_DISK_CAP *cap)
{
    // A null pointer, or a pdcSize other than PASS_DISK_CAP_SIZE, makes each caller here return
    // ORV_PARAMETER_ERROR before anything is sent.
    return cap != nullptr && cap->pdcSize == PASS_DISK_CAP_SIZE;
}

void ApplyOverride(uint8_t &target, uint8_t value)
{
    // GUI_KEEP_VALUE in a field means the present setting stays; e.g. a cap with pdcLun 2 and
    // every other field at GUI_KEEP_VALUE changes only the LUN.
    if (value != GUI_KEEP_VALUE) {
        target = value;
    }
}

// The present settings of the pass-through disk on a drive, read from the
// volume set of the drive's raid set, with the caller's changes applied.
uint32_t ModifiedPassDiskSettings(COrvlib &lib, const sGUI_PHY_DRV &drive, const _PASS_DISK_CAP &cap,
                                  _PASS_DISK_SETTINGS &settings)
{
    // Only a drive flagged GUI_DRV_PASSTHROUGH is accepted; any other drive gives
    // ORV_PARAMETER_ERROR before the raid set is read.
    if ((drive.gpdFlags & GUI_DRV_PASSTHROUGH) == 0) {
        return ORV_PARAMETER_ERROR;
    }
    sGUI_RAIDSET raidSet{};
    uint32_t status = lib.OrvGetRaidSetInfo(drive.gpdRaidSet, &raidSet);
    if (status != ORV_SUCCESS) {
        return status;
    }
    sGUI_VOLUMESET volume{};
    // The settings are read from the first volume of the drive's raid set, which is taken as the
    // pass-through disk.
    status = lib.OrvGetVolSetInfo(raidSet.grsVolumes[0], &volume);
    if (status != ORV_SUCCESS) {
        return status;
    }
    // Because the request starts from the volume's present values, a field the caller leaves at
    // GUI_KEEP_VALUE is sent again unchanged rather than reset.
    settings = {volume.gvsChannel,    volume.gvsId,        volume.gvsLun,
                volume.gvsTagQueuing, volume.gvsCacheMode, volume.gvsSpeed};
    ApplyOverride(settings.pdsChannel, cap.pdcChannel);
    ApplyOverride(settings.pdsId, cap.pdcId);
    ApplyOverride(settings.pdsLun, cap.pdcLun);
    ApplyOverride(settings.pdsTagQueuing, cap.pdcTagQueuing);
    ApplyOverride(settings.pdsCacheMode, cap.pdcCacheMode);
    ApplyOverride(settings.pdsSpeed, cap.pdcSpeed);
    return ORV_SUCCESS;
}

}  // namespace

uint32_t COrvlib::OrvCreatePassthroughDisk(_PASS_DISK_CAP *cap)
{
    DbgPrint("In COrvlib::OrvCreatePassthroughDisk");
    if (!IsValidCap(cap)) {
        return ORV_PARAMETER_ERROR;
    }
    const _PASS_DISK_REQ req{cap->pdcDrive, SettingsOf(*cap)};
    return ArrayRequest::Exchange(*this, ORV_CMD_CREATE_PASSTHROUGH, &req, sizeof req);
}

uint32_t COrvlib::OrvSASCreatePassthroughDisk(unsigned char enclosure, unsigned char slot, _PASS_DISK_CAP *cap)
{
    DbgPrint("In COrvlib::OrvSASCreatePassthroughDisk");
    if (SysInfo.gsiControllerType != ORV_CONTROLLER_SAS) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    if (!IsValidCap(cap)) {
        return ORV_PARAMETER_ERROR;
    }
    const _SAS_PASS_DISK_REQ req{{enclosure, slot}, SettingsOf(*cap)};
    return ArrayRequest::Exchange(*this, ORV_CMD_CREATE_PASSTHROUGH, &req, sizeof req);
}

uint32_t COrvlib::OrvModifyPassthroughDisk(_PASS_DISK_CAP *cap)
{
    DbgPrint("In COrvlib::OrvModifyPassthroughDisk");
    if (!IsValidCap(cap)) {
        return ORV_PARAMETER_ERROR;
    }
    sGUI_PHY_DRV drive{};
    // The drive record supplies the pass-through flag and the raid set number that
    // ModifiedPassDiskSettings needs.
    uint32_t status = OrvGetPhysicalDriveInfo(cap->pdcDrive, &drive);
    if (status != ORV_SUCCESS) {
        return status;
    }
    _PASS_DISK_REQ req{cap->pdcDrive, {}};
    status = ModifiedPassDiskSettings(*this, drive, *cap, req.pdrSettings);
    if (status != ORV_SUCCESS) {
        return status;
    }
    return ArrayRequest::Exchange(*this, ORV_CMD_MODIFY_PASSTHROUGH, &req, sizeof req);
}

uint32_t COrvlib::OrvSASModifyPassthroughDisk(unsigned char enclosure, unsigned char slot, _PASS_DISK_CAP *cap)
{
    DbgPrint("In COrvlib::OrvSASModifyPassthroughDisk");
    if (SysInfo.gsiControllerType != ORV_CONTROLLER_SAS) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    if (!IsValidCap(cap)) {
        return ORV_PARAMETER_ERROR;
    }
    sGUI_PHY_DRV drive{};
    uint32_t status = OrvSASGetPhysicalDriveInfo(enclosure, slot, &drive);
    if (status != ORV_SUCCESS) {
        return status;
    }
    _SAS_PASS_DISK_REQ req{{enclosure, slot}, {}};
    status = ModifiedPassDiskSettings(*this, drive, *cap, req.spdSettings);
    if (status != ORV_SUCCESS) {
        return status;
    }
    return ArrayRequest::Exchange(*this, ORV_CMD_MODIFY_PASSTHROUGH, &req, sizeof req);
}

uint32_t COrvlib::OrvDelPassthroughDisk(unsigned char channel)
{
    DbgPrint("In COrvlib::OrvDelPassthroughDisk");
    // The request is the single channel byte and nothing else.
    return ArrayRequest::Exchange(*this, ORV_CMD_DELETE_PASSTHROUGH, &channel, 1);
}

uint32_t COrvlib::OrvSASDelPassthroughDisk(unsigned char enclosure, unsigned char slot)
{
    DbgPrint("In COrvlib::OrvSASDelPassthroughDisk");
    const _DEVICE_ADDR req{enclosure, slot};
    return ArrayRequest::Exchange(*this, ORV_CMD_DELETE_PASSTHROUGH, &req, sizeof req);
}

uint32_t COrvlib::OrvIdentifyDisk(unsigned int driveMask)
{
    DbgPrint("In COrvlib::OrvIdentifyDisk");
    // driveMask goes to the controller as given, and the first field is fixed at 0.
    const _IDENTIFY_DISK_REQ req{0, driveMask};
    return ArrayRequest::Exchange(*this, ORV_CMD_IDENTIFY_DISK, &req, sizeof req);
}

uint32_t COrvlib::OrvSASIdentifyDisk(unsigned char mode, unsigned char enclosure, unsigned char slot)
{
    DbgPrint("In COrvlib::OrvSASIdentifyDisk");
    // Refused cases are a mode past IDENTIFY_STOP, IDENTIFY_ONE_DRIVE with 0xFF in enclosure or
    // slot, and IDENTIFY_ENCLOSURE with 0xFF in enclosure. A non-SAS controller also gets
    // ORV_PARAMETER_ERROR here, not GUI_UNSUPPORTED_COMMAND.
    if (SysInfo.gsiControllerType != ORV_CONTROLLER_SAS || mode > IDENTIFY_STOP ||
        (mode == IDENTIFY_ONE_DRIVE && (enclosure == 0xFF || slot == 0xFF)) ||
        (mode == IDENTIFY_ENCLOSURE && enclosure == 0xFF)) {
        return ORV_PARAMETER_ERROR;
    }
    // Any identification under way is stopped first.
    _SAS_IDENTIFY_DISK_REQ req{0, IDENTIFY_STOP, 0, 0};
    // If the stop fails, req still holds the stop request, so the second exchange sends a stop
    // again and its status is what the caller gets.
    if (ArrayRequest::Exchange(*this, ORV_CMD_IDENTIFY_DISK, &req, sizeof req) == ORV_SUCCESS) {
        req.sidMode = mode;
        // For IDENTIFY_STOP, enclosure and slot stay 0, so the second request is a plain stop.
        if (mode != IDENTIFY_STOP) {
            req.sidEnclosure = enclosure;
            req.sidSlot = slot;
        }
    }
    return ArrayRequest::Exchange(*this, ORV_CMD_IDENTIFY_DISK, &req, sizeof req);
}
