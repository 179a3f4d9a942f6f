// Array configuration on controllers that address drives by channel: raid
// sets, hot spares and volume sets. Each operation is one request answered
// by a status reply.
#include <cstring>

#include "lib/ArrayRequest.h"
#include "lib/COrvlibALL.h"
#include "lib/OrvTrace.h"

namespace ArrayRequest {

// Fills the whole NAME_FIELD_SIZE field with pad first, then copies the name's bytes with no
// terminator, so a name exactly as long as the field leaves no zero byte and a shorter one is
// followed by pad bytes.
void FillName(char *field, const char *name, char pad)
{
    std::memset(field, pad, NAME_FIELD_SIZE);
    // A name longer than the field is refused rather than cut short: byte 0 becomes zero and the
    // remaining bytes keep the pad.
    if (name == nullptr || std::strlen(name) > static_cast<size_t>(NAME_FIELD_SIZE)) {
        field[0] = 0;
        return;
    }
    std::memcpy(field, name, std::strlen(name));
}

// Marks a request's volume slots from a list of changes and returns false on any out-of-range
// volume set number; a null list marks nothing and succeeds.
bool FillVolumeSlots(_EXPAND_VOL_SLOT *slots, int slotCount, const _VOL_MOD_LIST *changes)
{
    if (changes == nullptr) {
        return true;
    }
    // The number of changes is carried in entry 0's vmHead, so entry 0 is read even when the list
    // announces no changes; a count of zero or less marks no slot.
    const int count = changes->vmlChanges[0].vmHead;
    for (int i = 0; i < count; ++i) {
        if (changes->vmlChanges[i].vmVolumeSet >= slotCount) {
            return false;
        }
    }
    // Writing starts only after the first pass has checked every entry, so a failing list leaves
    // all slots as they were; two changes naming the same volume set leave the later one in its
    // slot.
    for (int i = 0; i < count; ++i) {
        const _VOL_MOD &change = changes->vmlChanges[i];
        _EXPAND_VOL_SLOT &slot = slots[change.vmVolumeSet];
        slot.evsChange = 1;
        slot.evsRaidLevel = change.vmRaidLevel;
        slot.evsStripe = change.vmStripe;
    }
    return true;
}

// Sends params and offers no reply buffer, so the result is only the status that OrvCmdReadWrite
// returns for the command; retLen is discarded.
uint32_t Exchange(COrvlib &lib, unsigned char cmd, const void *params, int paramLen)
{
    int retLen = 0;
    // The const_cast only satisfies OrvCmdReadWrite's non-const parameter.
    return lib.OrvCmdReadWrite(cmd, const_cast<void *>(params), paramLen, nullptr, 0, retLen, ORV_TIMEOUT_DEFAULT_MS);
}

}  // namespace ArrayRequest

namespace {

// The aggregate initialiser is positional, so this order (raid level, stripe, channel, id, lun,
// tag queuing, cache mode, speed) must follow the declaration order of _VOLUME_SETTINGS's fields.
_VOLUME_SETTINGS SettingsOf(const _VOLUMESET_CAP &cap)
{
    return {cap.vscRaidLevel, cap.vscStripe,     cap.vscChannel,   cap.vscId,
            cap.vscLun,       cap.vscTagQueuing, cap.vscCacheMode, cap.vscSpeed};
}

// Only bit 0 of each input counts: vscFgInit 3 with gt2tbWin 2 gives VOLUME_FLAG_FG_INIT alone.
uint8_t CreateFlags(const _VOLUMESET_CAP &cap, unsigned char gt2tbWin)
{
    uint8_t flags = 0;
    if (cap.vscFgInit & 1) {
        flags |= VOLUME_FLAG_FG_INIT;
    }
    if (gt2tbWin & 1) {
        flags |= VOLUME_FLAG_GT2TB_WIN;
    }
    return flags;
}

// The present settings of a volume set, as a modification starts from them.
_VOLUME_SETTINGS SettingsOf(const sGUI_VOLUMESET &volume)
{
    // A sector count that OrvStripeCodeOfSectors returns as negative is sent as stripe code 0.
    const int stripe = OrvStripeCodeOfSectors(volume.gvsStripeSize);
    return {volume.gvsRaidLevel, static_cast<uint8_t>(stripe < 0 ? 0 : stripe),
            volume.gvsChannel,   volume.gvsId,
            volume.gvsLun,       volume.gvsTagQueuing,
            volume.gvsCacheMode, volume.gvsSpeed};
}

void ApplyOverride(uint8_t &target, uint8_t value)
{
    // GUI_KEEP_VALUE in a request field leaves the present setting in place.
    if (value != GUI_KEEP_VALUE) {
        target = value;
    }
}

}  // namespace

uint32_t COrvlib::OrvCreateRaidSet(unsigned int driveMask, char *name)
{
    DbgPrint("In COrvlib::OrvCreateRaidSet");
    _CREATE_RAIDSET_REQ req{};
    req.crrDriveMask = driveMask;
    // The channel form pads the name with spaces; the SAS form pads with zero bytes.
    ArrayRequest::FillName(req.crrName, name, ' ');
    return ArrayRequest::Exchange(*this, ORV_CMD_CREATE_RAIDSET, &req, sizeof req);
}

uint32_t COrvlib::OrvDelRaidSet(char raidSet)
{
    DbgPrint("In COrvlib::OrvDelRaidSet");
    // A negative char travels as its byte value, so -1 is sent as 255.
    const auto param = static_cast<unsigned char>(raidSet);
    return ArrayRequest::Exchange(*this, ORV_CMD_DELETE_RAIDSET, &param, 1);
}

uint32_t COrvlib::OrvExpandRaidSet(unsigned char raidSet, unsigned int driveMask, _VOL_MOD_LIST *changes)
{
    DbgPrint("In COrvlib::OrvExpandRaidSet");
    _EXPAND_RAIDSET_REQ req{};
    req.errRaidSet = raidSet;
    req.errDriveMask = driveMask;
    // A bad change list returns before anything is sent to the controller.
    if (!ArrayRequest::FillVolumeSlots(req.errVolumes, EXPAND_VOL_SLOTS, changes)) {
        DbgPrint("COrvlib::OrvExpandRaidSet: volume set number beyond the request's slots");
        return ORV_PARAMETER_ERROR;
    }
    return ArrayRequest::Exchange(*this, ORV_CMD_EXPAND_RAIDSET, &req, sizeof req);
}

uint32_t COrvlib::OrvActiveRaidSet(unsigned char raidSet)
{
    DbgPrint("In COrvlib::OrvActiveRaidSet");
    return ArrayRequest::Exchange(*this, ORV_CMD_ACTIVATE_RAIDSET, &raidSet, 1);
}

uint32_t COrvlibALL::OrvOfflineRaidSet(char raidSet)
{
    DbgPrint("In COrvlibALL::OrvOfflineRaidSet");
    const auto param = static_cast<unsigned char>(raidSet);
    return ArrayRequest::Exchange(*this, ORV_CMD_OFFLINE_RAIDSET, &param, 1);
}

uint32_t COrvlib::OrvCreateHotSpare(unsigned int driveMask)
{
    DbgPrint("In COrvlib::OrvCreateHotSpare");
    // The mask is sent as its in-memory bytes, sizeof(unsigned int) of them.
    return ArrayRequest::Exchange(*this, ORV_CMD_CREATE_HOTSPARE, &driveMask, sizeof driveMask);
}

uint32_t COrvlib::OrvDeleteHotSpare(unsigned int driveMask)
{
    DbgPrint("In COrvlib::OrvDeleteHotSpare");
    return ArrayRequest::Exchange(*this, ORV_CMD_DELETE_HOTSPARE, &driveMask, sizeof driveMask);
}

uint32_t COrvlib::OrvCreateVolSet(_VOLUMESET_CAP *cap, unsigned char gt2tbWin)
{
    DbgPrint("In COrvlib::OrvCreateVolSet");
    // vscSize must equal VOLUMESET_CAP_SIZE exactly; a null record or another size is refused
    // before any request is built.
    if (cap == nullptr || cap->vscSize != VOLUMESET_CAP_SIZE) {
        return ORV_PARAMETER_ERROR;
    }
    _CREATE_VOLSET_REQ req{};
    req.cvrRaidSet = cap->vscRaidSet;
    // The name is copied as a fixed block of sizeof req.cvrName bytes, with no check for a
    // terminator.
    std::memcpy(req.cvrName, cap->vscName, sizeof req.cvrName);
    req.cvrSectors = OrvCapacityToSectors(cap->vscCapacity);
    req.cvrSettings = SettingsOf(*cap);
    req.cvrFlags = CreateFlags(*cap, gt2tbWin);
    return ArrayRequest::Exchange(*this, ORV_CMD_CREATE_VOLSET, &req, sizeof req);
}

uint32_t COrvlib::OrvCreateVolSetR5060(unsigned char count, unsigned char *raidSets, _VOLUMESET_CAP *cap,
                                       unsigned char gt2tbWin)
{
    DbgPrint("In COrvlib::OrvCreateVolSetR5060");
    // A count of zero is accepted and then needs no raidSets array; any count above
    // R5060_MAX_RAIDSETS, or a controller that reports no Raid50 support, is refused.
    if (cap == nullptr || cap->vscSize != VOLUMESET_CAP_SIZE || count > R5060_MAX_RAIDSETS ||
        SysInfo.gsiRaid50Support == 0 || (raidSets == nullptr && count > 0)) {
        return ORV_PARAMETER_ERROR;
    }
    _CREATE_VOLSET_R5060_REQ req{};
    req.crvRaidSetCount = count;
    if (count > 0) {
        // Raid set entries past count stay zero from the value-initialised request.
        std::memcpy(req.crvRaidSets, raidSets, count);
    }
    std::memcpy(req.crvName, cap->vscName, sizeof req.crvName);
    req.crvSectors = OrvCapacityToSectors(cap->vscCapacity);
    req.crvSettings = SettingsOf(*cap);
    req.crvFlags = CreateFlags(*cap, gt2tbWin);
    return ArrayRequest::Exchange(*this, ORV_CMD_CREATE_VOLSET_R5060, &req, sizeof req);
}

uint32_t COrvlib::OrvModifyVolSet(_NEW_VOLUMESET_CAP *cap)
{
    DbgPrint("In COrvlib::OrvModifyVolSet");
    if (cap == nullptr || cap->vnvSize != NEW_VOLUMESET_CAP_SIZE) {
        return ORV_PARAMETER_ERROR;
    }
    sGUI_VOLUMESET volume{};
    // The present state of the volume set is read first; if that read fails, its status is
    // returned and nothing is sent.
    const uint32_t status = OrvGetVolSetInfo(cap->vnvVolumeSet, &volume);
    if (status != ORV_SUCCESS) {
        return status;
    }
    _MODIFY_VOLSET_REQ req{};
    req.mvrVolumeSet = cap->vnvVolumeSet;
    // An empty name (first byte zero) leaves mvrName all zero.
    if (cap->vnvName[0] != 0) {
        std::memcpy(req.mvrName, cap->vnvName, sizeof req.mvrName);
    }
    // A capacity of zero or less leaves mvrSectors at zero.
    if (cap->vnvCapacity > 0) {
        req.mvrSectors = OrvCapacityToSectors(cap->vnvCapacity);
    }
    // The request starts from the present settings, so only the fields the caller overrides below
    // change.
    req.mvrSettings = SettingsOf(volume);
    _VOLUME_SETTINGS &settings = req.mvrSettings;
    ApplyOverride(settings.vstRaidLevel, cap->vnvRaidLevel);
    ApplyOverride(settings.vstStripe, cap->vnvStripe);
    ApplyOverride(settings.vstChannel, cap->vnvChannel);
    ApplyOverride(settings.vstId, cap->vnvId);
    ApplyOverride(settings.vstLun, cap->vnvLun);
    ApplyOverride(settings.vstTagQueuing, cap->vnvTagQueuing);
    ApplyOverride(settings.vstCacheMode, cap->vnvCacheMode);
    ApplyOverride(settings.vstSpeed, cap->vnvSpeed);
    return ArrayRequest::Exchange(*this, ORV_CMD_MODIFY_VOLSET, &req, sizeof req);
}

uint32_t COrvlib::OrvDelVolSet(unsigned char volumeSet)
{
    DbgPrint("In COrvlib::OrvDelVolSet");
    return ArrayRequest::Exchange(*this, ORV_CMD_DELETE_VOLSET, &volumeSet, 1);
}

uint32_t COrvlib::OrvStartCheckVolume(unsigned char volumeSet)
{
    DbgPrint("In COrvlib::OrvStartCheckVolume");
    return ArrayRequest::Exchange(*this, ORV_CMD_START_CHECK, &volumeSet, 1);
}

uint32_t COrvlib::OrvStopCheckVolume()
{
    DbgPrint("In COrvlib::OrvStopCheckVolume");
    // No volume set is named; the request carries no parameters.
    return ArrayRequest::Exchange(*this, ORV_CMD_STOP_CHECK, nullptr, 0);
}
