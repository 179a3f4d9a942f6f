// Volume sets on the simulated controller (commands 0x60 to 0x65): create,
// create striped over raid sets, modify, delete, and the consistency check.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sim/engine/SimArray.h"
#include "wire/OrvFrame.h"
#include "wire/OrvStatusCodes.h"
#include "wire/records/ArrayRecords.h"
#include "wire/records/EventRecords.h"

namespace {

using namespace SimArray;

constexpr int RAIDSET_VOLUME_ROOM = GUI_FIRST_VOLUMES + static_cast<int>(sizeof(sGUI_RAIDSET::grsVolumes2));

template <typename T> T Read(const sSimRequest &request, size_t offset)
{
    T value{};
    if (offset + sizeof value <= request.length) {
        memcpy(&value, request.params + offset, sizeof value);
    }
    return value;
}

bool IsPart(const CSimVolume &volume)
{
    return (volume.flags & (GUI_VOL_SPAN_PART | GUI_VOL_SPANNING)) == GUI_VOL_SPAN_PART;
}

bool IsSpanVolume(const CSimVolume &volume)
{
    return (volume.flags & (GUI_VOL_SPAN_PART | GUI_VOL_SPANNING)) != 0;
}

// A raid set that can take a new volume set.
uint8_t CheckUsableRaidSet(const CSimController &model, size_t raidSet)
{
    if (raidSet >= model.raidSets.size() || !model.raidSets[raidSet].exists) {
        return GUI_NO_RAIDSET;
    }
    const CSimRaidSet &set = model.raidSets[raidSet];
    if (set.passThrough) {
        return GUI_INVALID_PARAMETER;
    }
    if (!set.complete || set.degraded) {
        return GUI_RAIDSET_NOT_NORMAL;
    }
    if (static_cast<int>(set.volumes.size()) >= RAIDSET_VOLUME_ROOM) {
        return GUI_INVALID_PARAMETER;
    }
    return GUI_OK;
}

uint8_t CheckLevel(const CSimController &model, uint8_t level, int members)
{
    if (level > GUI_LEVEL_RAID6 || (level == GUI_LEVEL_RAID6 && !model.identity.raid6) ||
        members < SimMinMembers(level)) {
        return GUI_INVALID_PARAMETER;
    }
    return GUI_OK;
}

// Stripe code and SCSI address in range, and the address free unless the
// volume set keeps the one it has.
uint8_t CheckSettings(const CSimController &model, const _VOLUME_SETTINGS &settings, const CSimVolume *present,
                      int exceptVolume)
{
    if (settings.vstStripe >= GUI_STRIPE_CODES || settings.vstChannel > 2 || settings.vstId > 15 ||
        settings.vstLun > 7) {
        return GUI_INVALID_PARAMETER;
    }
    const bool moves = present == nullptr || present->channel != settings.vstChannel || present->id != settings.vstId ||
                       present->lun != settings.vstLun;
    if (moves && AddressTaken(model, settings.vstChannel, settings.vstId, settings.vstLun, exceptVolume)) {
        return GUI_INVALID_PARAMETER;
    }
    return GUI_OK;
}

void ApplySettings(CSimVolume &vol, const _VOLUME_SETTINGS &settings)
{
    vol.level = settings.vstRaidLevel;
    vol.stripeSectors = 8u << settings.vstStripe;
    vol.channel = settings.vstChannel;
    vol.id = settings.vstId;
    vol.lun = settings.vstLun;
    vol.tagQueuing = settings.vstTagQueuing ? 1 : 0;
    vol.cacheMode = settings.vstCacheMode ? 1 : 0;
    vol.speed = settings.vstSpeed;
}

std::string VolumeName(const uint8_t *field, int number)
{
    std::string name = NameOfField(field, 16);
    if (name.empty()) {
        char fallback[17];
        snprintf(fallback, sizeof fallback, "Volume Set # %03d", number);
        name = fallback;
    }
    return name;
}

void CreateVolume(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (request.length < sizeof(_CREATE_VOLSET_REQ)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    const auto req = Read<_CREATE_VOLSET_REQ>(request, 0);
    uint8_t status = CheckUsableRaidSet(model, req.cvrRaidSet);
    if (status != GUI_OK) {
        return response.Status(status);
    }
    CSimRaidSet &set = model.raidSets[req.cvrRaidSet];
    const int members = static_cast<int>(set.members.size());
    status = CheckLevel(model, req.cvrSettings.vstRaidLevel, members);
    if (status == GUI_OK) {
        status = CheckSettings(model, req.cvrSettings, nullptr, -1);
    }
    if (status == GUI_OK && req.cvrSectors == 0) {
        status = GUI_INVALID_PARAMETER;
    }
    std::vector<int> numbers = FreeVolumeNumbers(model, 1);
    if (status == GUI_OK && numbers.empty()) {
        status = GUI_INVALID_PARAMETER;
    }
    if (status != GUI_OK) {
        return response.Status(status);
    }
    CSimVolume vol;
    vol.memberSectors = SimMemberSectors(req.cvrSettings.vstRaidLevel, members, req.cvrSectors);
    if (!model.FindSpace(req.cvrRaidSet, vol.memberSectors, vol.memberStart)) {
        return response.Status(GUI_NO_DISK_SPACE);
    }
    const int number = numbers[0];
    vol.exists = true;
    vol.name = VolumeName(reinterpret_cast<const uint8_t *>(req.cvrName), number);
    vol.capacity = req.cvrSectors;
    vol.raidSet = req.cvrRaidSet;
    ApplySettings(vol, req.cvrSettings);
    model.volumes[number] = vol;
    set.volumes.push_back(number);
    VolumeEvent(model, number, SIM_EVT_CREATE_VOLUME);
    StartWork(model, number, GUI_VOL_INITIALIZING, SIM_EVT_START_INIT);
}

// A Raid30/50/60 volume set: one part on each raid set, the capacity shared
// equally, and the spanning volume set presented to the host.
void CreateSpanningVolume(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (!model.identity.raid50) {
        return response.Status(GUI_UNSUPPORTED_COMMAND);
    }
    if (request.length < sizeof(_CREATE_VOLSET_R5060_REQ)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    const auto req = Read<_CREATE_VOLSET_R5060_REQ>(request, 0);
    const int count = req.crvRaidSetCount;
    const uint8_t level = req.crvSettings.vstRaidLevel;
    if (count < 2 || count > R5060_MAX_RAIDSETS || level < GUI_LEVEL_RAID3 || req.crvSectors == 0) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    std::vector<int> raidSets(req.crvRaidSets, req.crvRaidSets + count);
    for (int i = 0; i < count; i++) {
        uint8_t status = CheckUsableRaidSet(model, static_cast<size_t>(raidSets[i]));
        if (status == GUI_OK && std::count(raidSets.begin(), raidSets.end(), raidSets[i]) > 1) {
            status = GUI_INVALID_PARAMETER;
        }
        if (status == GUI_OK) {
            status = CheckLevel(model, level, static_cast<int>(model.raidSets[raidSets[i]].members.size()));
        }
        if (status != GUI_OK) {
            return response.Status(status);
        }
    }
    uint8_t status = CheckSettings(model, req.crvSettings, nullptr, -1);
    if (status != GUI_OK) {
        return response.Status(status);
    }
    std::vector<int> numbers = FreeVolumeNumbers(model, count + 1);
    if (numbers.empty()) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    const uint64_t partCapacity = (req.crvSectors + static_cast<uint64_t>(count) - 1) / static_cast<uint64_t>(count);
    std::vector<CSimVolume> parts(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        CSimVolume &part = parts[static_cast<size_t>(i)];
        part.memberSectors =
            SimMemberSectors(level, static_cast<int>(model.raidSets[raidSets[i]].members.size()), partCapacity);
        if (!model.FindSpace(raidSets[i], part.memberSectors, part.memberStart)) {
            return response.Status(GUI_NO_DISK_SPACE);
        }
    }
    const int spanning = numbers[0];
    const std::string name = VolumeName(reinterpret_cast<const uint8_t *>(req.crvName), spanning);
    CSimVolume span;
    span.exists = true;
    span.name = name;
    span.capacity = req.crvSectors;
    span.raidSet = raidSets[0];
    span.flags = GUI_VOL_SPANNING;
    span.raidSetCount = static_cast<uint8_t>(count);
    ApplySettings(span, req.crvSettings);
    for (int i = 0; i < count; i++) {
        CSimVolume &part = parts[static_cast<size_t>(i)];
        part.exists = true;
        part.name = name;
        part.capacity = partCapacity;
        part.raidSet = raidSets[i];
        part.flags = GUI_VOL_SPAN_PART;
        ApplySettings(part, req.crvSettings);
        model.volumes[numbers[i + 1]] = part;
        model.raidSets[raidSets[i]].volumes.push_back(numbers[i + 1]);
        span.spanParts.push_back(numbers[i + 1]);
    }
    // Listed with the first raid set, so that the volume lists show it.
    model.volumes[spanning] = span;
    model.raidSets[raidSets[0]].volumes.push_back(spanning);
    VolumeEvent(model, spanning, SIM_EVT_CREATE_VOLUME);
    StartWork(model, spanning, GUI_VOL_INITIALIZING, SIM_EVT_START_INIT);
}

// Whether volume v's space on its members can grow to memberSectors in place.
bool GrowsInPlace(const CSimController &model, int volume, uint64_t memberSectors)
{
    const CSimVolume &vol = model.volumes[volume];
    const uint64_t end = vol.memberStart + memberSectors;
    if (end > model.UsableMemberSectors(vol.raidSet)) {
        return false;
    }
    for (int other : model.raidSets[vol.raidSet].volumes) {
        const CSimVolume &o = model.volumes[other];
        if (other != volume && o.memberSectors > 0 && o.memberStart >= vol.memberStart && o.memberStart < end) {
            return false;
        }
    }
    return true;
}

void ModifyVolume(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (request.length < sizeof(_MODIFY_VOLSET_REQ)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    const auto req = Read<_MODIFY_VOLSET_REQ>(request, 0);
    const int number = req.mvrVolumeSet;
    if (static_cast<size_t>(number) >= model.volumes.size() || !model.volumes[number].exists) {
        return response.Status(GUI_NO_VOLUMESET);
    }
    CSimVolume &vol = model.volumes[number];
    if (vol.level == GUI_LEVEL_PASSTHROUGH) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    if (vol.state != 0) {
        return response.Status(GUI_VOLUMESET_NOT_NORMAL);
    }
    const CSimRaidSet &set = model.raidSets[vol.raidSet];
    if (!set.complete || set.degraded) {
        return response.Status(GUI_RAIDSET_NOT_NORMAL);
    }
    const _VOLUME_SETTINGS &settings = req.mvrSettings;
    const uint64_t capacity = req.mvrSectors != 0 ? req.mvrSectors : vol.capacity;
    // A stripe code beyond the table is a change (refused below), never a shift past the word.
    const bool newStripe = settings.vstStripe >= GUI_STRIPE_CODES || (8u << settings.vstStripe) != vol.stripeSectors;
    const bool restripe = settings.vstRaidLevel != vol.level || newStripe || capacity != vol.capacity;
    // Level, stripe and capacity of a Raid30/50/60 volume set stay as created;
    // a capacity only grows.
    if ((restripe && IsSpanVolume(vol)) || capacity < vol.capacity) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    uint8_t status = CheckLevel(model, settings.vstRaidLevel, static_cast<int>(set.members.size()));
    if (status == GUI_OK) {
        status = CheckSettings(model, settings, &vol, number);
    }
    if (status != GUI_OK) {
        return response.Status(status);
    }
    // A Raid30/50/60 part keeps its space; any other volume set is laid out anew.
    const uint64_t memberSectors =
        IsSpanVolume(vol) ? vol.memberSectors
                          : SimMemberSectors(settings.vstRaidLevel, static_cast<int>(set.members.size()), capacity);
    if (memberSectors > vol.memberSectors && !GrowsInPlace(model, number, memberSectors)) {
        return response.Status(GUI_NO_DISK_SPACE);
    }
    const std::string name = NameOfField(reinterpret_cast<const uint8_t *>(req.mvrName), 16);
    if (!name.empty()) {
        vol.name = name;
    }
    ApplySettings(vol, settings);
    vol.capacity = capacity;
    vol.memberSectors = memberSectors;
    VolumeEvent(model, number, SIM_EVT_MODIFY_VOLUME);
    if (restripe) {
        StartWork(model, number, GUI_VOL_MIGRATING, SIM_EVT_START_MIGRATE);
    }
}

void DeleteVolume(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (request.length < 1) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    const int number = request.At(0);
    if (static_cast<size_t>(number) >= model.volumes.size() || !model.volumes[number].exists) {
        return response.Status(GUI_NO_VOLUMESET);
    }
    const CSimVolume &vol = model.volumes[number];
    // Pass-through disks are deleted as disks; parts with their Raid30/50/60 volume set.
    if (vol.level == GUI_LEVEL_PASSTHROUGH || IsPart(vol)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    VolumeEvent(model, number, SIM_EVT_DELETE_VOLUME);
    const std::vector<int> parts = vol.spanParts;
    for (int part : parts) {
        if (static_cast<size_t>(part) < model.volumes.size() && model.volumes[part].exists) {
            RemoveVolume(model, part);
        }
    }
    RemoveVolume(model, number);
}

void StartCheck(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (request.length < 1) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    const int number = request.At(0);
    if (static_cast<size_t>(number) >= model.volumes.size() || !model.volumes[number].exists) {
        return response.Status(GUI_NO_VOLUMESET);
    }
    const CSimVolume &vol = model.volumes[number];
    if (IsPart(vol) || vol.level < GUI_LEVEL_RAID3 || vol.level > GUI_LEVEL_RAID6) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    if (vol.state != 0) {
        return response.Status(GUI_VOLUMESET_NOT_NORMAL);
    }
    const CSimRaidSet &set = model.raidSets[vol.raidSet];
    if (!set.complete || set.degraded) {
        return response.Status(GUI_RAIDSET_NOT_NORMAL);
    }
    // One consistency check at a time: the stop request names none.
    for (const CSimVolume &other : model.volumes) {
        if (other.exists && (other.state & GUI_VOL_CHECKING)) {
            return response.Status(GUI_INVALID_PARAMETER);
        }
    }
    StartWork(model, number, GUI_VOL_CHECKING, SIM_EVT_START_CHECK);
}

void StopCheck(CSimController &model, const sSimRequest &, CSimResponse &)
{
    for (size_t v = 0; v < model.volumes.size(); v++) {
        CSimVolume &vol = model.volumes[v];
        if (vol.exists && (vol.state & GUI_VOL_CHECKING)) {
            vol.state &= ~GUI_VOL_CHECKING;
            vol.progress = 0;
            VolumeEvent(model, static_cast<int>(v), SIM_EVT_STOP_CHECK);
        }
    }
}

}  // namespace

void SimAddVolumeCommands(CSimCommandTable &table)
{
    table.Add({ORV_CMD_CREATE_VOLSET, CreateVolume, SimAlwaysChanges});
    table.Add({ORV_CMD_MODIFY_VOLSET, ModifyVolume, SimAlwaysChanges});
    table.Add({ORV_CMD_DELETE_VOLSET, DeleteVolume, SimAlwaysChanges});
    table.Add({ORV_CMD_START_CHECK, StartCheck, SimAlwaysChanges});
    table.Add({ORV_CMD_STOP_CHECK, StopCheck, SimAlwaysChanges});
    table.Add({ORV_CMD_CREATE_VOLSET_R5060, CreateSpanningVolume, SimAlwaysChanges});
}
