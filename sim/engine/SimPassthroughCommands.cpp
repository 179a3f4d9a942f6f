// Pass-through disks and the identify light on the simulated controller
// (commands 0x40 to 0x43). A pass-through disk is a raid set of one drive,
// marked as such, holding one volume set over the whole drive. Requests are
// checked as the controller checks them and refused with its status; each
// accepted change records a device event.
#include <algorithm>
#include <cstring>

#include "sim/engine/SimArray.h"
#include "sim/engine/SimDisk.h"
#include "wire/OrvFrame.h"
#include "wire/OrvStatusCodes.h"
#include "wire/records/EventRecords.h"
#include "wire/records/InfoRecords.h"

namespace {

// The address part of a request: a drive channel, or an enclosure and slot.
struct DriveInRequest {
    CSimDriveAddr addr;
    size_t next = 0;  // first parameter byte after the address
};

// SAS requests start with enclosure then slot; channel requests with the channel alone, at
// enclosure 0. Returns false when the request is shorter than the address; next points at the
// settings that follow.
bool ReadAddress(const CSimController &model, const sSimRequest &request, DriveInRequest &drive)
{
    if (model.IsSas()) {
        drive.addr = {request.At(0), request.At(1)};
        drive.next = 2;
    } else {
        drive.addr = {0, request.At(0)};
        drive.next = 1;
    }
    return request.length >= drive.next;
}

// Channel, ID, LUN, tagged queuing, cache mode and speed of a request.
struct PassSettings {
    uint8_t channel, id, lun, tag, cache, speed;
};

bool ReadSettings(const CSimController &model, const sSimRequest &request, size_t at, PassSettings &settings)
{
    // Six setting bytes are needed after the address; a short request fails before any value is
    // read.
    if (request.length < at + 6) {
        return false;
    }
    settings = {request.At(at),     request.At(at + 1), request.At(at + 2),
                request.At(at + 3), request.At(at + 4), request.At(at + 5)};
    // Allowed ranges: channel 0 to 2, ID 0 to 15, LUN 0 to 7, tagged queuing and cache mode 0 or
    // 1, and speed up to the model's highest SATA mode.
    return settings.channel <= 2 && settings.id <= 15 && settings.lun <= 7 && settings.tag <= 1 &&
           settings.cache <= 1 && settings.speed <= model.identity.maxSataMode;
}

// The pass-through raid set a drive is the member of, -1 when it is no pass-through disk.
int PassthroughOf(const CSimController &model, CSimDriveAddr addr)
{
    int raidSet = model.RaidSetOf(addr);
    // A drive in an ordinary raid set, or in a pass-through set with no volume left, gives -1,
    // which modify and delete refuse.
    return raidSet >= 0 && model.raidSets[raidSet].passThrough && !model.raidSets[raidSet].volumes.empty() ? raidSet
                                                                                                           : -1;
}

void DeviceEvent(CSimController &model, CSimDriveAddr addr, uint8_t code)
{
    // Each accepted create, modify and delete ends with a device event naming the drive by its
    // slot and name.
    model.RecordEvent(EVT_DEVICE, code, addr.slot, model.DriveName(addr));
}

void CreatePassthrough(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    DriveInRequest in;
    PassSettings settings{};
    // The checks run in a fixed order and the first failure decides the status: address, drive
    // present, drive free and settings valid, host address unused, then a free raid-set entry and
    // volume number.
    if (!ReadAddress(model, request, in) || !model.ValidAddress(in.addr)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    const CSimDrive *drive = model.FindDrive(in.addr);
    if (!drive) {
        return response.Status(GUI_NO_PHYSICAL_DRIVE);
    }
    if (!SimArray::IsFreeDrive(model, *drive) || !ReadSettings(model, request, in.next, settings)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    // -1 excludes no volume, so any existing volume at this channel, ID and LUN refuses the
    // request.
    if (SimArray::AddressTaken(model, settings.channel, settings.id, settings.lun, -1)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    // The new set takes the first raid-set entry that does not exist yet, and that entry's index
    // becomes the volume's raidSet.
    auto slot =
        std::find_if(model.raidSets.begin(), model.raidSets.end(), [](const CSimRaidSet &set) { return !set.exists; });
    std::vector<int> volumeNumbers = SimArray::FreeVolumeNumbers(model, 1);
    if (slot == model.raidSets.end() || volumeNumbers.empty()) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    const int raidSet = static_cast<int>(slot - model.raidSets.begin());
    const int volumeNumber = volumeNumbers[0];
    // The whole drive, in whole allocation units.
    const uint64_t sectors = drive->sectors / GUI_FREE_SEGMENT_UNIT * GUI_FREE_SEGMENT_UNIT;
    // The size is rounded down to whole allocation units: were the unit 8, 1003 sectors would give
    // 1000; a drive smaller than one unit gives 0 and is refused for space.
    if (sectors == 0) {
        return response.Status(GUI_NO_DISK_SPACE);
    }

    // The set and volume are written into their tables only after every check has passed, so a
    // refused request leaves the model untouched.
    CSimRaidSet set;
    set.exists = true;
    set.name = model.DriveName(in.addr);
    set.members.push_back({in.addr, false});
    set.passThrough = true;
    set.volumes = {volumeNumber};
    *slot = set;

    // The volume spans the drive from sector 0, with the rounded size as both capacity and member
    // size.
    CSimVolume volume;
    volume.exists = true;
    volume.name = set.name;
    volume.capacity = sectors;
    volume.level = GUI_LEVEL_PASSTHROUGH;
    volume.channel = settings.channel;
    volume.id = settings.id;
    volume.lun = settings.lun;
    volume.tagQueuing = settings.tag;
    volume.cacheMode = settings.cache;
    volume.speed = settings.speed;
    volume.raidSet = raidSet;
    volume.memberStart = 0;
    volume.memberSectors = sectors;
    model.volumes[volumeNumber] = volume;
    DeviceEvent(model, in.addr, SIM_EVT_PASSTHROUGH_CREATED);
}

void ModifyPassthrough(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    DriveInRequest in;
    PassSettings settings{};
    if (!ReadAddress(model, request, in) || !model.ValidAddress(in.addr)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    if (!model.FindDrive(in.addr)) {
        return response.Status(GUI_NO_PHYSICAL_DRIVE);
    }
    const int raidSet = PassthroughOf(model, in.addr);
    if (raidSet < 0 || !ReadSettings(model, request, in.next, settings)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    const int volumeNumber = model.raidSets[raidSet].volumes[0];
    // Passing its own volume number lets the volume keep its current channel, ID and LUN without
    // colliding with itself.
    if (SimArray::AddressTaken(model, settings.channel, settings.id, settings.lun, volumeNumber)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    CSimVolume &volume = model.volumes[volumeNumber];
    const PassSettings before{volume.channel, volume.id, volume.lun, volume.tagQueuing, volume.cacheMode, volume.speed};
    // PassSettings is six single bytes, so the byte compare compares the six settings; when none
    // differs the request returns without an event.
    if (memcmp(&before, &settings, sizeof settings) == 0) {
        return;  // nothing to change
    }
    volume.channel = settings.channel;
    volume.id = settings.id;
    volume.lun = settings.lun;
    volume.tagQueuing = settings.tag;
    volume.cacheMode = settings.cache;
    volume.speed = settings.speed;
    DeviceEvent(model, in.addr, SIM_EVT_PASSTHROUGH_MODIFIED);
}

void DeletePassthrough(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    DriveInRequest in;
    if (!ReadAddress(model, request, in) || request.length < in.next || !model.ValidAddress(in.addr)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    if (!model.FindDrive(in.addr)) {
        return response.Status(GUI_NO_PHYSICAL_DRIVE);
    }
    const int raidSet = PassthroughOf(model, in.addr);
    if (raidSet < 0) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    // Iterates a copy of the volume list, so the loop does not depend on how RemoveVolume edits
    // the model; the entry is then reset to a default set.
    const std::vector<int> volumes = model.raidSets[raidSet].volumes;
    for (int v : volumes) {
        SimArray::RemoveVolume(model, v);
    }
    model.raidSets[raidSet] = CSimRaidSet{};
    DeviceEvent(model, in.addr, SIM_EVT_PASSTHROUGH_DELETED);
}

// Channel controllers: 0, then a drive mask; every drive of the mask blinks,
// 0 stops them all.
void IdentifyByMask(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (request.length < 5) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    // Bytes 1 to 4 hold the mask in host byte order; bit c stands for channel c.
    uint32_t mask;
    memcpy(&mask, request.params + 1, sizeof mask);
    // Every set bit is checked before any light changes, so one invalid or empty channel refuses
    // the whole request and leaves all lights as they were.
    for (int c = 0; c < 32; c++) {
        if ((mask & (1u << c)) == 0) {
            continue;
        }
        const CSimDriveAddr addr{0, static_cast<uint8_t>(c)};
        if (!model.ValidAddress(addr)) {
            return response.Status(GUI_INVALID_PARAMETER);
        }
        if (!model.FindDrive(addr)) {
            return response.Status(GUI_NO_PHYSICAL_DRIVE);
        }
    }
    // Drives outside the mask stop blinking: mask 0x5 lights channels 0 and 2 and turns off all
    // others.
    for (CSimDrive &drive : model.drives) {
        drive.identifying = (mask & (1u << (drive.addr.slot % 32))) != 0;
    }
}

// SAS controllers: 0, mode, enclosure, slot. Mode 0 one drive, 1 a whole
// enclosure, 2 stop.
void IdentifyBySlot(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (request.length < 4) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    // Byte 0 is not read; byte 1 is the mode, bytes 2 and 3 the enclosure and slot.
    const uint8_t mode = request.At(1);
    const CSimDriveAddr addr{request.At(2), request.At(3)};
    if (mode == 0) {
        if (!model.ValidAddress(addr)) {
            return response.Status(GUI_INVALID_PARAMETER);
        }
        CSimDrive *drive = model.FindDrive(addr);
        if (!drive) {
            return response.Status(GUI_NO_PHYSICAL_DRIVE);
        }
        // Mode 0 turns one drive's light on and leaves the others as they are; only mode 2 turns
        // lights off.
        drive->identifying = true;
    } else if (mode == 1) {
        if (addr.enclosure >= model.enclosures.size()) {
            return response.Status(GUI_INVALID_PARAMETER);
        }
        for (CSimDrive &drive : model.drives) {
            if (drive.addr.enclosure == addr.enclosure) {
                drive.identifying = true;
            }
        }
    } else if (mode == 2) {
        for (CSimDrive &drive : model.drives) {
            drive.identifying = false;
        }
    } else {
        // Any other mode is refused without touching a light.
        response.Status(GUI_INVALID_PARAMETER);
    }
}

void IdentifyDisk(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (model.IsSas()) {
        IdentifyBySlot(model, request, response);
    } else {
        IdentifyByMask(model, request, response);
    }
}

}  // namespace

// All four are registered as changing the model, identify included, since it sets the drives'
// identifying flags.
void SimAddPassthroughCommands(CSimCommandTable &table)
{
    table.Add({ORV_CMD_CREATE_PASSTHROUGH, CreatePassthrough, SimAlwaysChanges});
    table.Add({ORV_CMD_MODIFY_PASSTHROUGH, ModifyPassthrough, SimAlwaysChanges});
    table.Add({ORV_CMD_DELETE_PASSTHROUGH, DeletePassthrough, SimAlwaysChanges});
    table.Add({ORV_CMD_IDENTIFY_DISK, IdentifyDisk, SimAlwaysChanges});
}
