/*
 * Builds the wire records the host reads from the controller model: system information, identify
 * string, raid set, volume set and drive records, and the bit maps of which raid sets and volume
 * sets exist. Each builder starts from a zeroed record and returns it unchanged for an index out
 * of range or an entry that does not exist, so any index gets an answer. Text fields are filled by
 * SimCopyText, cut to the field width or padded.
 */
#include "sim/model/SimRecords.h"

#include <algorithm>
#include <cstring>

void SimCopyText(char *field, size_t width, const std::string &text, char pad)
{
    // The field is padded first and the text copied over it with no terminator; text longer than
    // the width is cut.
    memset(field, pad, width);
    memcpy(field, text.data(), std::min(width, text.size()));
}

sSYSTEM_INFO SimSystemInfo(const CSimController &model)
{
    const CSimIdentity &id = model.identity;
    sSYSTEM_INFO info{};
    SimCopyText(info.gsiSerialNumber, sizeof(info.gsiSerialNumber), id.serial);
    SimCopyText(info.gsiFirmwareVersion, sizeof(info.gsiFirmwareVersion), id.firmware);
    SimCopyText(info.gsiBootRomVersion, sizeof(info.gsiBootRomVersion), id.bootRom);
    SimCopyText(info.gsiControllerName, sizeof(info.gsiControllerName), id.model);
    if (id.hasNetwork) {
        // The IP address comes from the setup pages and is copied only when that field is exactly
        // 4 bytes; otherwise it stays zero.
        std::vector<uint8_t> ip = model.setup.Field(SF_LOCAL_IP);
        if (ip.size() == 4) {
            memcpy(info.gsiIpAddress, ip.data(), 4);
        }
        memcpy(info.gsiMacAddress, id.mac.data(), 6);
    }
    info.gsiCpuSpeed = id.cpuMhz;
    info.gsiICacheSize = id.iCache;
    info.gsiDCacheSize = id.dCache;
    info.gsiSCacheSize = id.sCache;
    info.gsiMemorySize = id.memoryMb;
    info.gsiMemorySpeed = id.memoryMhz;
    info.gsiEventCount = id.eventCount;
    info.gsiJbodMode = id.jbodMode;
    info.gsiMaxSataMode = id.maxSataMode;
    info.gsiEccMemory = id.eccMemory;
    // SAS controllers report enclosures and no channels; channel controllers report channels and
    // no enclosures.
    info.gsiIdeChannels = model.IsSas() ? 0 : id.channels;
    info.gsiScsiHost = id.scsiHost;
    info.gsiMaxVolumeSets = id.maxVolumeSets;
    info.gsiMaxRaidSets = id.maxRaidSets;
    info.gsiHasNetwork = id.hasNetwork;
    info.gsiRaid6Support = id.raid6;
    info.gsiBoardType = id.boardType;
    info.gsiControllerType = id.controllerType;
    info.gsiEnclosures = model.IsSas() ? static_cast<uint8_t>(model.enclosures.size()) : 0;
    info.gsiRaid50Support = id.raid50;
    return info;
}

sIDENTIFY_STRING SimIdentifyString(const CSimController &model)
{
    sIDENTIFY_STRING text{};
    SimCopyText(text.idProduct, sizeof(text.idProduct), model.identity.product);
    SimCopyText(text.idModel, sizeof(text.idModel), model.identity.model);
    SimCopyText(text.idReserved, sizeof(text.idReserved), "", '\0');
    return text;
}

namespace {
void FillVolumeList(sGUI_RAIDSET &record, const std::vector<int> &list)
{
    // Volume numbers fill grsVolumes first and the overflow goes into grsVolumes2; a longer list
    // is cut, and the count says how many were written.
    int room = GUI_FIRST_VOLUMES + static_cast<int>(sizeof(record.grsVolumes2));
    int count = std::min<int>(static_cast<int>(list.size()), room);
    record.grsVolumeCount = static_cast<uint8_t>(count);
    for (int i = 0; i < count; i++) {
        if (i < GUI_FIRST_VOLUMES) {
            record.grsVolumes[i] = static_cast<uint8_t>(list[i]);
        } else {
            record.grsVolumes2[i - GUI_FIRST_VOLUMES] = static_cast<uint8_t>(list[i]);
        }
    }
}

void FillFreeSegments(const CSimController &model, int raidSet, sGUI_RAIDSET &record)
{
    int count = 0;
    for (const CSimSegment &segment : model.FreeSegments(raidSet)) {
        uint64_t units = segment.length / GUI_FREE_SEGMENT_UNIT;
        // Segments shorter than one allocation unit are skipped, as are any beyond
        // GUI_MAX_FREE_SEGMENTS; lengths are sent in units, capped to 32 bits.
        if (units == 0 || count == GUI_MAX_FREE_SEGMENTS) {
            continue;
        }
        record.grsFreeSegments[count++] = static_cast<uint32_t>(std::min<uint64_t>(units, UINT32_MAX));
    }
    record.grsFreeSegmentCount = static_cast<uint8_t>(count);
}
}  // namespace

sGUI_RAIDSET SimRaidSetRecord(const CSimController &model, int raidSet)
{
    sGUI_RAIDSET record{};
    if (raidSet < 0 || static_cast<size_t>(raidSet) >= model.raidSets.size() || !model.raidSets[raidSet].exists) {
        return record;
    }
    const CSimRaidSet &set = model.raidSets[raidSet];
    SimCopyText(record.grsName, sizeof(record.grsName), set.name);
    // The smallest present member's size, 0 when no member is present.
    record.grsMinDiskSize = model.MinMemberSectors(raidSet);
    record.grsDegraded = set.degraded ? 1 : 0;
    int count = std::min<int>(static_cast<int>(set.members.size()), GUI_MAX_RAID_MEMBERS);
    for (int i = 0; i < count; i++) {
        // Members are listed as device indexes (the flat slot number on SAS), missing ones by the
        // missing marker, at most GUI_MAX_RAID_MEMBERS.
        record.grsMembers[i] =
            set.members[i].missing ? GUI_MISSING_MEMBER : static_cast<uint8_t>(model.DeviceIndex(set.members[i].addr));
    }
    record.grsCurMemberCount = static_cast<uint8_t>(count);
    // Current and total member counts are equal, since missing members are listed too.
    record.grsMemberCount = static_cast<uint8_t>(count);
    record.grsState = static_cast<uint8_t>((set.complete ? GUI_RAIDSET_COMPLETE : 0) |
                                           (set.passThrough ? GUI_RAIDSET_PASSTHROUGH : 0));
    // The volume list follows the raid set's own order; free segments come from FreeSegments in
    // start order.
    FillVolumeList(record, set.volumes);
    FillFreeSegments(model, raidSet, record);
    return record;
}

sGUI_VOLUMESET SimVolumeRecord(const CSimController &model, int volume)
{
    sGUI_VOLUMESET record{};
    if (volume < 0 || static_cast<size_t>(volume) >= model.volumes.size() || !model.volumes[volume].exists) {
        return record;
    }
    const CSimVolume &vol = model.volumes[volume];
    SimCopyText(record.gvsName, sizeof(record.gvsName), vol.name);
    record.gvsCapacity = vol.capacity;
    record.gvsStripeSize = vol.stripeSectors;
    record.gvsState = vol.state;
    record.gvsProgress = vol.progress;
    record.gvsChannel = vol.channel;
    record.gvsId = vol.id;
    record.gvsLun = vol.lun;
    record.gvsTagQueuing = vol.tagQueuing;
    record.gvsCacheMode = vol.cacheMode;
    record.gvsSpeed = vol.speed;
    record.gvsRaidLevel = vol.level;
    record.gvsFlags = vol.flags;
    // Byte 56: the volume set answers the host at its address (parts of a
    // Raid30/50/60 volume set do not).
    record.gvsReserved56[0] = (vol.flags & (GUI_VOL_SPAN_PART | GUI_VOL_SPANNING)) == GUI_VOL_SPAN_PART ? 0 : 1;
    record.gvsRaidSetCount = vol.raidSetCount;
    // A volume whose raid set is out of range keeps raid set, member count and degraded at zero.
    if (vol.raidSet >= 0 && static_cast<size_t>(vol.raidSet) < model.raidSets.size()) {
        const CSimRaidSet &set = model.raidSets[vol.raidSet];
        record.gvsRaidSet = static_cast<uint8_t>(vol.raidSet);
        record.gvsMemberDisks = static_cast<uint8_t>(set.members.size());
        record.gvsDegraded = set.degraded ? 1 : 0;
    }
    return record;
}

uint16_t SimDriveFlags(const CSimController &model, const CSimDrive &drive)
{
    uint16_t flags;
    int raidSet = model.RaidSetOf(drive.addr);
    // One role per drive, in priority order: failed, raid member (pass-through marked), hot spare,
    // offline, else free.
    if (drive.failed) {
        flags = GUI_DRV_FAILED;
    } else if (raidSet >= 0) {
        flags =
            GUI_DRV_RAID_MEMBER | GUI_DRV_ASSIGNED | (model.raidSets[raidSet].passThrough ? GUI_DRV_PASSTHROUGH : 0);
    } else if (drive.hotSpare) {
        flags = GUI_DRV_HOTSPARE;
    } else if (drive.offline) {
        flags = GUI_DRV_OFFLINE;
    } else {
        flags = GUI_DRV_FREE;
    }
    // On SAS controllers a non-SAS drive is also flagged as SATA on SAS, on top of its role.
    if (model.IsSas() && !drive.sas) {
        flags |= GUI_DRV_SATA_ON_SAS;
    }
    return flags;
}

sGUI_PHY_DRV SimDriveRecord(const CSimController &model, CSimDriveAddr addr)
{
    sGUI_PHY_DRV record{};
    const CSimDrive *drive = model.FindDrive(addr);
    if (!drive) {
        return record;
    }
    SimCopyText(record.gpdModelName, sizeof(record.gpdModelName), drive->model);
    SimCopyText(record.gpdSerialNumber, sizeof(record.gpdSerialNumber), drive->serial);
    SimCopyText(record.gpdFirmwareRev, sizeof(record.gpdFirmwareRev), drive->firmware);
    record.gpdCapacity = drive->sectors;
    record.gpdFlags = SimDriveFlags(model, *drive);
    // A failed drive reports no raid set, even while a raid set still lists it.
    int raidSet = drive->failed ? -1 : model.RaidSetOf(addr);
    record.gpdRaidSet = raidSet < 0 ? GUI_NO_RAIDSET_INDEX : static_cast<uint8_t>(raidSet);
    record.gpdMediaErrors = drive->mediaErrors;
    record.gpdTimeouts = drive->timeouts;
    record.gpdSasAddress = model.IsSas() ? drive->sasAddress : 0;
    // The SAS block is filled only for SAS drives on SAS controllers; any other drive gets the ATA
    // block with its five S.M.A.R.T. attributes.
    if (model.IsSas() && drive->sas) {
        record.gpdSas.sdRotationSpeed = drive->rpm;
        record.gpdSas.sdTemperature = drive->temperature;
        for (int i = 0; i < SAS_ERROR_COUNTERS; i++) {
            record.gpdSas.sdErrorLog[i] = drive->errorLog[i];
        }
    } else {
        for (int i = 0; i < 5; i++) {
            record.gpdAta.adSmart[i].dsaValue = drive->smartValue[i];
            record.gpdAta.adSmart[i].dsaThreshold = drive->smartThreshold[i];
        }
        record.gpdAta.adCalRetriesValue = drive->calRetriesValue;
        record.gpdAta.adCalRetriesThreshold = drive->calRetriesThreshold;
        record.gpdAta.adTemperature = drive->temperature;
    }
    return record;
}

namespace {
void SetBit(std::vector<uint8_t> &map, size_t i)
{
    // Bits past the map's end are dropped, so tables larger than the map cannot write beyond it.
    if (i / 8 < map.size()) {
        // Bit i is bit i % 8 of byte i / 8, low bit first: raid set 10 sets bit 2 of byte 1.
        map[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    }
}
}  // namespace

std::vector<uint8_t> SimRaidSetBitMap(const CSimController &model)
{
    std::vector<uint8_t> map(MC_BIT_MAP_BYTES, 0);
    for (size_t r = 0; r < model.raidSets.size(); r++) {
        if (model.raidSets[r].exists) {
            SetBit(map, r);
        }
    }
    return map;
}

std::vector<uint8_t> SimVolumeBitMap(const CSimController &model, uint8_t subFunction)
{
    std::vector<uint8_t> map(MC_BIT_MAP_BYTES, 0);
    // Map A lists volumes with the spanning flag; any other sub-function lists the rest.
    bool spanning = subFunction == MC_VOLUME_MAP_A;
    for (size_t v = 0; v < model.volumes.size(); v++) {
        if (model.volumes[v].exists && ((model.volumes[v].flags & GUI_VOL_SPANNING) != 0) == spanning) {
            SetBit(map, v);
        }
    }
    return map;
}
