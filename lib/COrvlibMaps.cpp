// Map builders: every drive, raid set or volume set of the controller gathered
// into one table, numbered as the user sees them.
#include "lib/COrvlib.h"

#include <cstring>

#include "lib/OrvReply.h"
#include "lib/OrvTrace.h"
#include "wire/records/SetupRecords.h"

namespace {

// Volume positions a raid set record can hold: 16 in grsVolumes, the rest in grsVolumes2.
constexpr int RAIDSET_VOLUME_SLOTS = GUI_FIRST_VOLUMES + sizeof(sGUI_RAIDSET::grsVolumes2);

// Enclosure types that hold drive slots.
bool HoldsDrives(uint8_t enclosureType)
{
    return enclosureType >= 1 && enclosureType <= 3;
}

// A SAS controller's bit map of existing raid sets or volume sets, read
// through the memory channel.
uint32_t ReadBitMap(COrvlib &lib, uint8_t function, OrvReplyBuffer &reply)
{
    sMEM_CHANNEL_REQ request{};
    request.mcCodeLength = ORV_ACCESS_CODE_LEN;
    std::memcpy(request.mcCode, ORV_MEMORY_CHANNEL_CODE, ORV_ACCESS_CODE_LEN);
    request.mcFunction = function;
    return OrvReadReply(lib, ORV_CMD_MEMORY_CHANNEL, &request, MC_MAP_PARAM_LEN, reply);
}

// Bit i, least significant bit first; bits beyond the reply are clear.
bool BitSet(const OrvReplyBuffer &map, int i)
{
    return map.Has(i / 8 + 1) && ((map.bytes[i / 8] >> (i % 8)) & 1) != 0;
}

// Reads volume set number into the map's next entry. An absent volume set is skipped.
uint32_t AppendVolume(COrvlib &lib, uint8_t number, _VOL_MAP &map)
{
    _VOL_MAP_ENTRY &entry = map.vmEntries[map.vmCount];
    const uint32_t status = lib.OrvGetVolSetInfo(number, &entry.vmeRecord);
    if (status == ORV_SUCCESS) {
        entry.vmeVolumeSet = number;
        ++map.vmCount;
    }
    return status == ORV_NO_SUCH_DEVICE ? ORV_SUCCESS : status;
}

// Adds the volume sets whose bit is set in wanted and not in skip.
uint32_t AppendVolumesOfBitMap(COrvlib &lib, int limit, const OrvReplyBuffer &wanted, const OrvReplyBuffer *skip,
                               _VOL_MAP &map)
{
    for (int i = 0; i < limit && map.vmCount < GUI_MAP_ENTRIES; ++i) {
        if (!BitSet(wanted, i) || (skip != nullptr && BitSet(*skip, i))) {
            continue;
        }
        const uint32_t status = AppendVolume(lib, static_cast<uint8_t>(i), map);
        if (status != ORV_SUCCESS) {
            return status;
        }
    }
    return ORV_SUCCESS;
}

// Drive slots of SAS enclosure e; returns the status of the last read.
//
// Every slot keeps its place in the map: the drive numbers users type are
// positions in it, so a slot left out would shift every later drive onto
// another disk. An empty slot, and one the controller refuses to describe,
// is listed with a zeroed record (no drive to select). A reply that did not
// come or came broken ends the walk with its status, as on channel
// controllers.
uint32_t AppendEnclosureSlots(COrvlib &lib, uint8_t enclosure, uint8_t slots, _DRV_MAP &map)
{
    uint32_t status = ORV_SUCCESS;
    for (int s = 0; s < slots && map.dmCount < GUI_MAP_ENTRIES; ++s) {
        _DRV_MAP_ENTRY &entry = map.dmEntries[map.dmCount];
        status = lib.OrvSASGetPhysicalDriveInfo(enclosure, static_cast<uint8_t>(s), &entry.dmeDrive);
        if (status != ORV_SUCCESS && status != ORV_NO_SUCH_DEVICE) {
            std::memset(&entry, 0, sizeof(entry));
            if (status < GUI_OK) {
                return status;
            }
        }
        entry.dmeEnclosure = enclosure;
        entry.dmeSlot = static_cast<uint8_t>(s);
        ++map.dmCount;
    }
    return status;
}

}  // namespace

uint32_t COrvlib::OrvHelpBuildDeviceMap(_DRV_MAP *map)
{
    DbgPrint("In COrvlib::OrvHelpBuildDeviceMap");
    if (map == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    std::memset(map, 0, sizeof(*map));
    uint32_t status = ORV_SUCCESS;
    if (SysInfo.gsiControllerType == ORV_CONTROLLER_SAS) {
        for (int e = 0; e < SysInfo.gsiEnclosures && map->dmCount < GUI_MAP_ENTRIES; ++e) {
            sGUI_ENC_PROPERTY property;
            status = OrvGetEnclosureProperty(static_cast<uint8_t>(e), &property);
            if (status != ORV_SUCCESS) {
                return status;
            }
            if (HoldsDrives(property.gepType)) {
                status = AppendEnclosureSlots(*this, static_cast<uint8_t>(e), property.gepSlots, *map);
                if (status != ORV_SUCCESS && status < GUI_OK && status != ORV_NO_SUCH_DEVICE) {
                    return status;
                }
            }
        }
    } else {
        for (int c = 0; c < SysInfo.gsiIdeChannels && map->dmCount < GUI_MAP_ENTRIES; ++c) {
            _DRV_MAP_ENTRY &entry = map->dmEntries[map->dmCount];
            status = OrvGetPhysicalDriveInfo(static_cast<uint8_t>(c), &entry.dmeDrive);
            if (status != ORV_SUCCESS && status != ORV_NO_SUCH_DEVICE) {
                std::memset(&entry, 0, sizeof(entry));
                return status;
            }
            entry.dmeEnclosure = 0;
            entry.dmeSlot = static_cast<uint8_t>(c);
            ++map->dmCount;
        }
    }
    return status == ORV_NO_SUCH_DEVICE ? ORV_SUCCESS : status;
}

uint32_t COrvlib::OrvHelpBuildRaidSetMap(_RAID_MAP *map)
{
    DbgPrint("In COrvlib::OrvHelpBuildRaidSetMap");
    if (map == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    map->rmCount = 0;
    const bool sas = SysInfo.gsiControllerType == ORV_CONTROLLER_SAS;
    OrvReplyBuffer exists;
    if (sas) {
        const uint32_t status = ReadBitMap(*this, MC_RAIDSET_MAP, exists);
        if (status != ORV_SUCCESS) {
            return status;
        }
    }
    for (int i = 0; i < SysInfo.gsiMaxRaidSets && map->rmCount < GUI_MAP_ENTRIES; ++i) {
        if (sas && !BitSet(exists, i)) {
            continue;
        }
        _RAID_MAP_ENTRY &entry = map->rmEntries[map->rmCount];
        const uint32_t status = OrvGetRaidSetInfo(static_cast<uint8_t>(i), &entry.rmeRecord);
        if (status == ORV_SUCCESS) {
            entry.rmeRaidSet = static_cast<uint32_t>(i);
            ++map->rmCount;
        } else if (status != ORV_NO_SUCH_DEVICE) {
            return status;
        }
    }
    return ORV_SUCCESS;
}

uint32_t COrvlib::OrvHelpBuildVolumeSetMap(_VOL_MAP *map)
{
    DbgPrint("In COrvlib::OrvHelpBuildVolumeSetMap");
    if (map == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    map->vmCount = 0;
    if (SysInfo.gsiControllerType == ORV_CONTROLLER_SAS) {
        // Volume sets of map A come first; those of map B follow unless A listed them.
        OrvReplyBuffer first;
        OrvReplyBuffer second;
        uint32_t status = ReadBitMap(*this, MC_VOLUME_MAP_A, first);
        if (status == ORV_SUCCESS) {
            status = AppendVolumesOfBitMap(*this, SysInfo.gsiMaxVolumeSets, first, nullptr, *map);
        }
        if (status == ORV_SUCCESS) {
            status = ReadBitMap(*this, MC_VOLUME_MAP_B, second);
        }
        if (status == ORV_SUCCESS) {
            status = AppendVolumesOfBitMap(*this, SysInfo.gsiMaxVolumeSets, second, &first, *map);
        }
        return status;
    }
    // Grouped by raid set, in each raid set's own order.
    for (int r = 0; r < SysInfo.gsiMaxRaidSets && map->vmCount < GUI_MAP_ENTRIES; ++r) {
        sGUI_RAIDSET raidSet;
        uint32_t status = OrvGetRaidSetInfo(static_cast<uint8_t>(r), &raidSet);
        if (status == ORV_NO_SUCH_DEVICE) {
            continue;
        }
        if (status != ORV_SUCCESS) {
            return status;
        }
        const int volumes =
            raidSet.grsVolumeCount < RAIDSET_VOLUME_SLOTS ? raidSet.grsVolumeCount : RAIDSET_VOLUME_SLOTS;
        for (int k = 0; k < volumes && map->vmCount < GUI_MAP_ENTRIES; ++k) {
            status = AppendVolume(*this, RaidSetVolumeAt(raidSet, k), *map);
            if (status != ORV_SUCCESS) {
                return status;
            }
        }
    }
    return ORV_SUCCESS;
}
