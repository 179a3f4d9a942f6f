// Raid sets and hot spares on the simulated controller (commands 0x50 to
// 0x56). Each request is checked as the controller checks it and refused
// with the controller's status; an accepted one changes the model and
// records an event.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sim/engine/SimArray.h"
#include "wire/OrvFrame.h"
#include "wire/OrvStatusCodes.h"
#include "wire/records/ArrayRecords.h"
#include "wire/records/EventRecords.h"

namespace SimArray {

// The NUL search stops at width when the field has none; trailing spaces are then trimmed, so
// "Data  " padded with NULs in a 16-byte field gives "Data", and an all-space field gives "".
std::string NameOfField(const uint8_t *field, size_t width)
{
    size_t length = 0;
    while (length < width && field[length] != 0) {
        length++;
    }
    while (length > 0 && field[length - 1] == ' ') {
        length--;
    }
    return std::string(reinterpret_cast<const char *>(field), length);
}

bool IsFreeDrive(const CSimController &model, const CSimDrive &drive)
{
    // A drive counts as free only when it is healthy, online, not a spare and in no raid set
    // (RaidSetOf below 0).
    return !drive.failed && !drive.offline && !drive.hotSpare && model.RaidSetOf(drive.addr) < 0;
}

namespace {
bool IsPart(const CSimVolume &volume)
{
    // True only for a piece of a spanning volume, flagged SPAN_PART without SPANNING; the spanning
    // volume itself is not a part.
    return (volume.flags & (GUI_VOL_SPAN_PART | GUI_VOL_SPANNING)) == GUI_VOL_SPAN_PART;
}
}  // namespace

// exceptVolume lets a volume being changed skip its own entry; a value matching no index checks
// against all. Channel 2 clashes with either channel and with another channel-2 volume.
bool AddressTaken(const CSimController &model, uint8_t channel, uint8_t id, uint8_t lun, int exceptVolume)
{
    for (size_t v = 0; v < model.volumes.size(); v++) {
        const CSimVolume &other = model.volumes[v];
        if (!other.exists || static_cast<int>(v) == exceptVolume || IsPart(other) || other.id != id ||
            other.lun != lun) {
            continue;
        }
        if (other.channel == channel || other.channel == 2 || channel == 2) {
            return true;
        }
    }
    return false;
}

// All or nothing: with count 2 and free slots 1 and 4 the result is {1, 4}; with only one free
// slot it is empty.
std::vector<int> FreeVolumeNumbers(const CSimController &model, int count)
{
    std::vector<int> numbers;
    for (size_t v = 0; v < model.volumes.size() && static_cast<int>(numbers.size()) < count; v++) {
        if (!model.volumes[v].exists) {
            numbers.push_back(static_cast<int>(v));
        }
    }
    if (static_cast<int>(numbers.size()) < count) {
        numbers.clear();
    }
    return numbers;
}

void VolumeEvent(CSimController &model, int volume, uint8_t code)
{
    model.RecordEvent(EVT_VOLUMESET, code, 0, model.volumes[volume].name);
}

void StartWork(CSimController &model, int volume, uint32_t stateBit, uint8_t eventCode)
{
    CSimVolume &vol = model.volumes[volume];
    // Running-work bits other than stateBit are cleared, so a volume carries one running work at a
    // time; other state bits stay.
    vol.state = (vol.state & ~RUNNING_WORK) | stateBit;
    // Progress and workCarry restart from zero so the new work is measured from its start.
    vol.progress = 0;
    vol.workCarry = 0;
    VolumeEvent(model, volume, eventCode);
}

void RemoveVolume(CSimController &model, int volume)
{
    CSimVolume &vol = model.volumes[volume];
    // The raid-set index is bounds-checked first, so a volume naming no raid set (negative) or a
    // stale one is still cleared.
    if (vol.raidSet >= 0 && static_cast<size_t>(vol.raidSet) < model.raidSets.size()) {
        std::vector<int> &list = model.raidSets[vol.raidSet].volumes;
        list.erase(std::remove(list.begin(), list.end(), volume), list.end());
    }
    // The whole slot is reset to a default-constructed volume, and MarkChanged flags the model as
    // changed.
    vol = CSimVolume{};
    model.MarkChanged();
}

bool RaidSetBusy(const CSimController &model, int raidSet)
{
    for (int v : model.raidSets[raidSet].volumes) {
        // Any nonzero state counts as busy, not just running work: a failed or degraded volume
        // also keeps the raid set busy.
        if (model.volumes[v].exists && model.volumes[v].state != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace SimArray

namespace {

using namespace SimArray;

uint32_t Le32(const uint8_t *bytes)
{
    // memcpy reads the four bytes at any alignment, in host byte order.
    uint32_t value;
    memcpy(&value, bytes, sizeof value);
    return value;
}

void MaskDrives(uint32_t mask, std::vector<CSimDriveAddr> &drives)
{
    // Bit c names enclosure 0, slot c; a mask of 0x5 gives slots 0 and 2, and a mask of 0 gives no
    // drives.
    for (uint8_t c = 0; c < 32; c++) {
        if (mask & (1u << c)) {
            drives.push_back({0, c});
        }
    }
}

void PairDrives(const uint8_t *pairs, int count, std::vector<CSimDriveAddr> &drives)
{
    for (int i = 0; i < count; i++) {
        // Each pair is an enclosure byte followed by a slot byte.
        drives.push_back({pairs[2 * i], pairs[2 * i + 1]});
    }
}

// The drives a request names must be distinct, exist and be free.
uint8_t CheckFreeDrives(const CSimController &model, const std::vector<CSimDriveAddr> &drives)
{
    // A request naming no drive is refused before the per-drive checks.
    if (drives.empty()) {
        return GUI_INVALID_PARAMETER;
    }
    // The checks run in order per drive, so the status is that of the first drive that fails a
    // check: a bad address, then a repeat, then an absent drive, then one that is not free.
    for (size_t i = 0; i < drives.size(); i++) {
        if (!model.ValidAddress(drives[i])) {
            return GUI_INVALID_PARAMETER;
        }
        // Each drive is compared only with those before it, so the second occurrence of a repeated
        // drive is the one refused.
        if (std::find(drives.begin(), drives.begin() + static_cast<long>(i), drives[i]) !=
            drives.begin() + static_cast<long>(i)) {
            return GUI_INVALID_PARAMETER;
        }
        const CSimDrive *drive = model.FindDrive(drives[i]);
        if (!drive) {
            return GUI_NO_PHYSICAL_DRIVE;
        }
        if (!IsFreeDrive(model, *drive)) {
            return GUI_INVALID_PARAMETER;
        }
    }
    return GUI_OK;
}

// A raid set number the request names: one that exists and is no
// pass-through disk's own.
uint8_t CheckRaidSet(const CSimController &model, size_t raidSet)
{
    if (raidSet >= model.raidSets.size() || !model.raidSets[raidSet].exists) {
        return GUI_NO_RAIDSET;
    }
    if (model.raidSets[raidSet].passThrough) {
        return GUI_INVALID_PARAMETER;
    }
    return GUI_OK;
}

// The raid set a request names in its first byte, or -1 with the refusal
// answered.
int RequestedRaidSet(const CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (request.length < 1) {
        response.Status(GUI_INVALID_PARAMETER);
        return -1;
    }
    const int number = request.At(0);
    const uint8_t status = CheckRaidSet(model, static_cast<size_t>(number));
    if (status != GUI_OK) {
        response.Status(status);
        return -1;
    }
    return number;
}

bool HoldsSpanPart(const CSimController &model, int raidSet)
{
    for (int v : model.raidSets[raidSet].volumes) {
        if (model.volumes[v].flags & (GUI_VOL_SPAN_PART | GUI_VOL_SPANNING)) {
            return true;
        }
    }
    return false;
}

void RaidSetEvent(CSimController &model, int raidSet, uint8_t category, uint8_t code)
{
    model.RecordEvent(category, code, 0, model.raidSets[raidSet].name);
}

void CreateRaidSet(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    std::vector<CSimDriveAddr> drives;
    std::string name;
    if (model.IsSas()) {
        // On SAS, byte 0 holds the drive count and the enclosure/slot pairs follow the fixed
        // request; the length check covers both before any pair is read.
        int count = request.At(0);
        if (request.length < sizeof(_SAS_CREATE_RAIDSET_REQ) + 2 * static_cast<size_t>(count)) {
            return response.Status(GUI_INVALID_PARAMETER);
        }
        name = NameOfField(request.params + offsetof(_SAS_CREATE_RAIDSET_REQ, scrName), 16);
        PairDrives(request.params + sizeof(_SAS_CREATE_RAIDSET_REQ), count, drives);
    } else {
        if (request.length < sizeof(_CREATE_RAIDSET_REQ)) {
            return response.Status(GUI_INVALID_PARAMETER);
        }
        // Other controllers send a 32-bit channel mask at the start of the request.
        MaskDrives(Le32(request.params), drives);
        name = NameOfField(request.params + offsetof(_CREATE_RAIDSET_REQ, crrName), 16);
    }
    // The member limit is checked before the drives, so an oversized request is refused as an
    // invalid parameter whatever its drives are.
    if (drives.size() > static_cast<size_t>(GUI_MAX_RAID_MEMBERS)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    uint8_t status = CheckFreeDrives(model, drives);
    if (status != GUI_OK) {
        return response.Status(status);
    }
    // The new raid set takes the lowest unused slot; with none free the request is refused.
    auto slot =
        std::find_if(model.raidSets.begin(), model.raidSets.end(), [](const CSimRaidSet &set) { return !set.exists; });
    if (slot == model.raidSets.end()) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    int number = static_cast<int>(slot - model.raidSets.begin());
    // An empty or all-space name gets a numbered default: raid set 3 becomes "Raid Set # 003".
    if (name.empty()) {
        char fallback[17];
        snprintf(fallback, sizeof fallback, "Raid Set # %03d", number);
        name = fallback;
    }
    CSimRaidSet set;
    set.exists = true;
    set.name = name;
    for (const CSimDriveAddr &addr : drives) {
        set.members.push_back({addr, false});
    }
    *slot = set;
    // The event is recorded after the set is stored, since RaidSetEvent reads the name from the
    // model.
    RaidSetEvent(model, number, EVT_RAIDSET, SIM_EVT_CREATE_RAIDSET);
}

void DeleteRaidSet(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    const int number = RequestedRaidSet(model, request, response);
    if (number < 0) {
        return;
    }
    // A Raid30/50/60 volume set is deleted first, as a whole.
    if (HoldsSpanPart(model, number)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    // A copy of the list, because RemoveVolume erases each volume from the raid set's own list
    // during the loop.
    std::vector<int> volumes = model.raidSets[number].volumes;
    for (int v : volumes) {
        // The event goes first because RemoveVolume clears the volume and with it the name the
        // event carries.
        VolumeEvent(model, v, SIM_EVT_DELETE_VOLUME);
        RemoveVolume(model, v);
    }
    // Likewise, the raid-set event is recorded before the slot is reset to an empty set.
    RaidSetEvent(model, number, EVT_RAIDSET, SIM_EVT_DELETE_RAIDSET);
    model.raidSets[number] = CSimRaidSet{};
}

// The volume changes of an expansion request: slot v names volume set v.
struct Migration {
    // Volume set number, the new raid level and the stripe code as sent.
    int volume;
    uint8_t level;
    uint8_t stripe;
};

uint8_t ReadMigrations(const CSimController &model, int raidSet, int members, const sSimRequest &request,
                       size_t slotsAt, int slots, std::vector<Migration> &migrations)
{
    // Each slot is three bytes (a flag, the level, the stripe code) and slot v starts at slotsAt +
    // 3v: slot 2 reads bytes slotsAt+6 to slotsAt+8. A zero flag leaves that volume's level and
    // stripe as they are.
    for (int v = 0; v < slots; v++) {
        size_t at = slotsAt + 3 * static_cast<size_t>(v);
        if (request.At(at) == 0) {
            continue;
        }
        if (static_cast<size_t>(v) >= model.volumes.size() || !model.volumes[v].exists ||
            model.volumes[v].raidSet != raidSet) {
            return GUI_INVALID_PARAMETER;
        }
        uint8_t level = request.At(at + 1);
        uint8_t stripe = request.At(at + 2);
        // members is the count after the expansion, so a new level is judged against the enlarged
        // raid set; RAID 6 also needs the identity to allow it.
        if (level > GUI_LEVEL_RAID6 || (level == GUI_LEVEL_RAID6 && !model.identity.raid6) ||
            stripe >= GUI_STRIPE_CODES || members < SimMinMembers(level)) {
            return GUI_INVALID_PARAMETER;
        }
        migrations.push_back({v, level, stripe});
    }
    return GUI_OK;
}

// Every volume set of the raid set restriped over `members` drives: each
// keeps its start and must still fit before the next one and the end.
bool PlanFits(const CSimController &model, int raidSet, int members, uint64_t usable,
              const std::vector<Migration> &migrations, std::vector<uint64_t> &sizes)
{
    const std::vector<int> &list = model.raidSets[raidSet].volumes;
    sizes.clear();
    // sizes is filled in the raid set's list order, so sizes[i] belongs to list[i]; a migrating
    // volume is sized at its new level.
    for (int v : list) {
        uint8_t level = model.volumes[v].level;
        for (const Migration &m : migrations) {
            if (m.volume == v) {
                level = m.level;
            }
        }
        if (members < SimMinMembers(level)) {
            return false;
        }
        sizes.push_back(SimMemberSectors(level, members, model.volumes[v].capacity));
    }
    for (size_t i = 0; i < list.size(); i++) {
        uint64_t start = model.volumes[list[i]].memberStart;
        uint64_t end = start + sizes[i];
        if (end > usable) {
            return false;
        }
        // Two volumes overlap when another one starts inside [start, end): a volume at 0 with 1000
        // sectors and another starting at 500 refuses the plan.
        for (size_t j = 0; j < list.size(); j++) {
            uint64_t otherStart = model.volumes[list[j]].memberStart;
            if (j != i && otherStart >= start && otherStart < end) {
                return false;
            }
        }
    }
    return true;
}

void ExpandRaidSet(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    std::vector<CSimDriveAddr> drives;
    size_t slotsAt;
    int slots;
    if (model.IsSas()) {
        // On SAS the raid set is byte 0, the device count byte 1 and the pairs at serDevices;
        // other controllers send a channel mask in bytes 1 to 4.
        int count = request.At(1);
        if (request.length < offsetof(_SAS_EXPAND_RAIDSET_REQ, serVolumes) || count > SAS_EXPAND_MAX_DEVICES) {
            return response.Status(GUI_INVALID_PARAMETER);
        }
        PairDrives(request.params + offsetof(_SAS_EXPAND_RAIDSET_REQ, serDevices), count, drives);
        slotsAt = offsetof(_SAS_EXPAND_RAIDSET_REQ, serVolumes);
        slots = SAS_EXPAND_VOL_SLOTS;
    } else {
        if (request.length < sizeof(_EXPAND_RAIDSET_REQ)) {
            return response.Status(GUI_INVALID_PARAMETER);
        }
        MaskDrives(Le32(request.params + 1), drives);
        slotsAt = offsetof(_EXPAND_RAIDSET_REQ, errVolumes);
        slots = EXPAND_VOL_SLOTS;
    }
    int number = request.At(0);
    uint8_t status = CheckRaidSet(model, static_cast<size_t>(number));
    if (status != GUI_OK) {
        return response.Status(status);
    }
    CSimRaidSet &set = model.raidSets[number];
    // The checks run from the raid set's own state to the volumes to the new drives, and each
    // refusal returns before anything is changed.
    if (!set.complete || set.degraded) {
        return response.Status(GUI_RAIDSET_NOT_NORMAL);
    }
    if (RaidSetBusy(model, number)) {
        return response.Status(GUI_VOLUMESET_NOT_NORMAL);
    }
    if (HoldsSpanPart(model, number)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    status = CheckFreeDrives(model, drives);
    if (status != GUI_OK) {
        return response.Status(status);
    }
    // The total after expansion: existing members, missing ones included, plus the new drives.
    int members = static_cast<int>(set.members.size() + drives.size());
    if (members > GUI_MAX_RAID_MEMBERS) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    // A smaller drive would shrink the space the volume sets already use.
    uint64_t usable = model.UsableMemberSectors(number);
    for (const CSimDriveAddr &addr : drives) {
        if (model.FindDrive(addr)->sectors < usable) {
            return response.Status(GUI_INVALID_PARAMETER);
        }
    }
    std::vector<Migration> migrations;
    status = ReadMigrations(model, number, members, request, slotsAt, slots, migrations);
    if (status != GUI_OK) {
        return response.Status(status);
    }
    std::vector<uint64_t> sizes;
    if (!PlanFits(model, number, members, usable, migrations, sizes)) {
        return response.Status(GUI_NO_DISK_SPACE);
    }

    // Only now, with every check passed, is the model changed, so a refused request leaves it as
    // it was.
    for (const CSimDriveAddr &addr : drives) {
        set.members.push_back({addr, false});
    }
    RaidSetEvent(model, number, EVT_RAIDSET, SIM_EVT_EXPAND_RAIDSET);
    for (size_t i = 0; i < set.volumes.size(); i++) {
        CSimVolume &vol = model.volumes[set.volumes[i]];
        vol.memberSectors = sizes[i];
        for (const Migration &m : migrations) {
            if (m.volume == set.volumes[i]) {
                vol.level = m.level;
                // The stripe code is a shift: code 0 gives 8 sectors, code 3 gives 64.
                vol.stripeSectors = 8u << m.stripe;
            }
        }
        // Every volume of the raid set starts migrating, also those the request left at their
        // level and stripe.
        StartWork(model, set.volumes[i], GUI_VOL_MIGRATING, SIM_EVT_START_MIGRATE);
    }
}

void ActivateRaidSet(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    const int number = RequestedRaidSet(model, request, response);
    if (number < 0) {
        return;
    }
    CSimRaidSet &set = model.raidSets[number];
    // Only an incomplete (offline) raid set can be activated; activating a complete one is
    // refused.
    if (set.complete) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    set.complete = true;
    // A set with a missing member comes back degraded; the failed bit set on its volumes when
    // taken offline is cleared.
    set.degraded = std::any_of(set.members.begin(), set.members.end(), [](const CSimMember &m) { return m.missing; });
    for (int v : set.volumes) {
        model.volumes[v].state &= ~GUI_VOL_FAILED;
    }
    RaidSetEvent(model, number, EVT_GENERAL, SIM_EVT_RECOVERED);
}

void OfflineRaidSet(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    const int number = RequestedRaidSet(model, request, response);
    if (number < 0) {
        return;
    }
    CSimRaidSet &set = model.raidSets[number];
    // The reverse of activation: only a complete set, whose volumes are then all marked failed.
    if (!set.complete) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    // Work under way keeps the raid set in use.
    if (RaidSetBusy(model, number)) {
        return response.Status(GUI_VOLUMESET_NOT_NORMAL);
    }
    set.complete = false;
    for (int v : set.volumes) {
        model.volumes[v].state |= GUI_VOL_FAILED;
    }
    RaidSetEvent(model, number, EVT_GENERAL, SIM_EVT_OFFLINED);
}

// The drives of a hot-spare request: a channel mask, or on SAS controllers
// one device after four 0xFF bytes.
uint8_t HotSpareDrives(const CSimController &model, const sSimRequest &request, std::vector<CSimDriveAddr> &drives)
{
    if (model.IsSas()) {
        if (request.length < sizeof(_SAS_HOTSPARE_REQ) || Le32(request.params) != 0xFFFFFFFFu) {
            return GUI_INVALID_PARAMETER;
        }
        // After the four 0xFF bytes, byte 4 is the enclosure and byte 5 the slot.
        drives.push_back({request.At(4), request.At(5)});
    } else {
        if (request.length < 4) {
            return GUI_INVALID_PARAMETER;
        }
        MaskDrives(Le32(request.params), drives);
    }
    if (drives.empty()) {
        return GUI_INVALID_PARAMETER;
    }
    // Only address and presence are checked here; creating a spare also checks the drives are
    // free, deleting one that each is a spare.
    for (const CSimDriveAddr &addr : drives) {
        if (!model.ValidAddress(addr)) {
            return GUI_INVALID_PARAMETER;
        }
        if (!model.FindDrive(addr)) {
            return GUI_NO_PHYSICAL_DRIVE;
        }
    }
    return GUI_OK;
}

void CreateHotSpare(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    std::vector<CSimDriveAddr> drives;
    uint8_t status = HotSpareDrives(model, request, drives);
    if (status == GUI_OK) {
        // Drives must also be free, so a raid member or an existing spare cannot become a spare.
        status = CheckFreeDrives(model, drives);
    }
    if (status != GUI_OK) {
        return response.Status(status);
    }
    for (const CSimDriveAddr &addr : drives) {
        model.FindDrive(addr)->hotSpare = true;
        // Each spare gets its own event, with the slot as its parameter and the drive's name.
        model.RecordEvent(EVT_GENERAL, SIM_EVT_ADDED, addr.slot, model.DriveName(addr));
    }
    // A raid set waiting for a drive takes the new spare at once.
    SimAdvanceArrayWork(model);
}

void DeleteHotSpare(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    std::vector<CSimDriveAddr> drives;
    uint8_t status = HotSpareDrives(model, request, drives);
    if (status != GUI_OK) {
        return response.Status(status);
    }
    // Every named drive must be a spare before any is changed, so one non-spare refuses the whole
    // request.
    for (const CSimDriveAddr &addr : drives) {
        if (!model.FindDrive(addr)->hotSpare) {
            return response.Status(GUI_INVALID_PARAMETER);
        }
    }
    for (const CSimDriveAddr &addr : drives) {
        model.FindDrive(addr)->hotSpare = false;
        model.RecordEvent(EVT_GENERAL, SIM_EVT_REMOVED, addr.slot, model.DriveName(addr));
    }
}

}  // namespace

void SimAddArrayCommands(CSimCommandTable &table)
{
    table.Add({ORV_CMD_CREATE_RAIDSET, CreateRaidSet, SimAlwaysChanges});
    table.Add({ORV_CMD_DELETE_RAIDSET, DeleteRaidSet, SimAlwaysChanges});
    table.Add({ORV_CMD_EXPAND_RAIDSET, ExpandRaidSet, SimAlwaysChanges});
    table.Add({ORV_CMD_ACTIVATE_RAIDSET, ActivateRaidSet, SimAlwaysChanges});
    table.Add({ORV_CMD_CREATE_HOTSPARE, CreateHotSpare, SimAlwaysChanges});
    table.Add({ORV_CMD_DELETE_HOTSPARE, DeleteHotSpare, SimAlwaysChanges});
    table.Add({ORV_CMD_OFFLINE_RAIDSET, OfflineRaidSet, SimAlwaysChanges});
}
