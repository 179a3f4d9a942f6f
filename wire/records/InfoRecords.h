// Controller information records: raid sets, volume sets and drives as the
// controller returns them (commands 0x20, 0x21, 0x22), and the maps the library
// fills from them. Packed, little-endian; reserved bytes are carried as they
// come. The system information record lives in wire/SystemInfo.h.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little);

constexpr uint8_t GUI_NO_RAIDSET_INDEX = 0xFF;  // gpdRaidSet of a drive in no raid set
constexpr uint8_t GUI_MISSING_MEMBER = 0xFF;    // grsMembers entry of a missing member
constexpr int GUI_MAX_RAID_MEMBERS = 32;
constexpr int GUI_MAX_FREE_SEGMENTS = 8;
constexpr int GUI_FIRST_VOLUMES = 16;       // volume numbers held in grsVolumes
constexpr int GUI_FREE_SEGMENT_UNIT = 512;  // sectors per unit of grsFreeSegments

// grsState bits.
constexpr uint8_t GUI_RAIDSET_COMPLETE = 0x04;
constexpr uint8_t GUI_RAIDSET_PASSTHROUGH = 0x80;

// gvsState bits; 0 is normal.
constexpr uint32_t GUI_VOL_INITIALIZING = 0x001;
constexpr uint32_t GUI_VOL_FAILED = 0x002;
constexpr uint32_t GUI_VOL_MIGRATING = 0x004;
constexpr uint32_t GUI_VOL_REBUILDING = 0x008;
constexpr uint32_t GUI_VOL_NEED_INIT = 0x010;
constexpr uint32_t GUI_VOL_NEED_MIGRATE = 0x020;
constexpr uint32_t GUI_VOL_NEED_REBUILD = 0x080;
constexpr uint32_t GUI_VOL_CHECKING = 0x100;
constexpr uint32_t GUI_VOL_NEED_CHECK = 0x200;

// gvsFlags bits.
constexpr uint32_t GUI_VOL_SPAN_PART = 0x100;    // one raid set's part of a Raid30/50/60 volume
constexpr uint32_t GUI_VOL_SPANNING = 0x100000;  // the Raid30/50/60 volume itself

// gvsRaidLevel codes (a spanning volume reads 2, 3, 4 as Raid30, Raid50, Raid60).
constexpr uint8_t GUI_LEVEL_RAID0 = 0;
constexpr uint8_t GUI_LEVEL_RAID10 = 1;
constexpr uint8_t GUI_LEVEL_RAID3 = 2;
constexpr uint8_t GUI_LEVEL_RAID5 = 3;
constexpr uint8_t GUI_LEVEL_RAID6 = 4;
constexpr uint8_t GUI_LEVEL_PASSTHROUGH = 5;

// The level code of a raid level as people write it (0, 1, 3, 5 or 6); -1 for
// any other number.
inline int GuiLevelCodeOf(int level)
{
    switch (level) {
    case 0:
        return GUI_LEVEL_RAID0;
    case 1:
        return GUI_LEVEL_RAID10;
    case 3:
        return GUI_LEVEL_RAID3;
    case 5:
        return GUI_LEVEL_RAID5;
    case 6:
        return GUI_LEVEL_RAID6;
    default:
        return -1;
    }
}

// gpdFlags bits. A zero low byte means the slot is empty.
constexpr uint16_t GUI_DRV_PASSTHROUGH = 0x002;
constexpr uint16_t GUI_DRV_OFFLINE = 0x004;
constexpr uint16_t GUI_DRV_RAID_MEMBER = 0x008;
constexpr uint16_t GUI_DRV_FAILED = 0x010;
constexpr uint16_t GUI_DRV_HOTSPARE = 0x020;
constexpr uint16_t GUI_DRV_FREE = 0x040;
constexpr uint16_t GUI_DRV_ASSIGNED = 0x080;
constexpr uint16_t GUI_DRV_SATA_ON_SAS = 0x100;

#pragma pack(push, 1)

// Raid set information, reply body of command 0x20.
struct sGUI_RAIDSET {
    char grsName[16];
    uint64_t grsMinDiskSize;  // sectors, smallest member
    uint32_t grsDegraded;
    uint8_t grsMembers[GUI_MAX_RAID_MEMBERS];  // drive channel per member, GUI_MISSING_MEMBER if gone
    uint8_t grsCurMemberCount;                 // member count an expansion starts from
    uint8_t grsMemberCount;                    // 0: the raid set does not exist
    uint8_t grsState;
    uint8_t grsVolumeCount;
    uint8_t grsVolumes[GUI_FIRST_VOLUMES];
    uint8_t grsReserved80[3];
    uint8_t grsFreeSegmentCount;
    uint32_t grsFreeSegments[GUI_MAX_FREE_SEGMENTS];  // units of 512 sectors, per member
    uint8_t grsReserved116[12];
    uint8_t grsVolumes2[144];  // volume i >= 16 at record offset 112 + i
};

// Volume set information, reply body of command 0x21.
struct sGUI_VOLUMESET {
    char gvsName[16];
    uint64_t gvsCapacity;  // sectors; 0: the volume set does not exist
    uint32_t gvsDegraded;
    uint32_t gvsStripeSize;  // sectors: 8 .. 256
    uint32_t gvsReserved32[2];
    uint32_t gvsState;
    uint32_t gvsProgress;  // tenths of a percent
    uint8_t gvsChannel;
    uint8_t gvsId;
    uint8_t gvsLun;
    uint8_t gvsTagQueuing;
    uint8_t gvsCacheMode;  // nonzero: write back
    uint8_t gvsSpeed;
    uint8_t gvsMemberDisks;
    uint8_t gvsRaidLevel;
    uint8_t gvsReserved56[2];
    uint8_t gvsRaidSet;
    uint8_t gvsReserved59;
    uint32_t gvsReserved60;
    uint32_t gvsFlags;
    uint8_t gvsReserved68[16];
    uint8_t gvsRaidSetCount;  // raid sets a spanning volume uses
    uint8_t gvsReserved85[43];
};

// One S.M.A.R.T. attribute of an ATA drive record.
struct _DRV_SMART_ATTR {
    uint8_t dsaValue;
    uint8_t dsaThreshold;
    uint8_t dsaReserved[2];
};

// The protocol-dependent tail of a drive record, from offset 104: ATA and SATA drives.
struct _ATA_DRV_DATA {
    uint8_t adReserved104[2];
    _DRV_SMART_ATTR adSmart[5];  // read error rate, spin-up time, reallocation count,
                                 // seek error rate, spin-up retries
    uint8_t adCalRetriesValue;   // 255: not reported
    uint8_t adCalRetriesThreshold;
    uint8_t adReserved128[2];
    uint8_t adTemperature;  // degrees Celsius
    uint8_t adReserved131[125];
};

// The same tail for SAS drives.
struct _SAS_DRV_DATA {
    uint16_t sdRotationSpeed;  // RPM
    uint16_t sdTemperature;    // degrees Celsius
    uint8_t sdReserved108[4];
    uint64_t sdErrorLog[18];  // read, write and verify error counters, non-medium errors
};

// Physical drive information, reply body of command 0x22.
struct sGUI_PHY_DRV {
    char gpdModelName[40];
    char gpdSerialNumber[20];
    char gpdFirmwareRev[8];
    uint64_t gpdCapacity;  // sectors
    uint16_t gpdFlags;     // GUI_DRV_... bits
    uint8_t gpdReserved78[3];
    uint8_t gpdRaidSet;  // GUI_NO_RAIDSET_INDEX: none
    uint8_t gpdReserved82[6];
    uint32_t gpdMediaErrors;
    uint32_t gpdTimeouts;
    uint64_t gpdSasAddress;
    union {
        _ATA_DRV_DATA gpdAta;  // drives of non-SAS controllers, and GUI_DRV_SATA_ON_SAS
        _SAS_DRV_DATA gpdSas;
    };
};

// Error counters of a SAS drive record, in sdErrorLog order.
enum SasErrorCounter {
    SAS_READ_RECOVERED_NO_DELAY,
    SAS_READ_RECOVERED_DELAY,
    SAS_READ_RECOVERED_RETRY,
    SAS_READ_RECOVERED_TOTAL,
    SAS_READ_TOTAL_BYTES,
    SAS_READ_UNRECOVERED,
    SAS_WRITE_RECOVERED_NO_DELAY,
    SAS_WRITE_RECOVERED_DELAY,
    SAS_WRITE_RECOVERED_RETRY,
    SAS_WRITE_RECOVERED_TOTAL,
    SAS_WRITE_TOTAL_BYTES,
    SAS_WRITE_UNRECOVERED,
    SAS_VERIFY_RECOVERED_NO_DELAY,
    SAS_VERIFY_RECOVERED_DELAY,
    SAS_VERIFY_RECOVERED_RETRY,
    SAS_VERIFY_RECOVERED_TOTAL,
    SAS_VERIFY_UNRECOVERED,
    SAS_NON_MEDIUM_ERRORS,
    SAS_ERROR_COUNTERS
};

// Request of command 0x22: channel then 0 on channel controllers; slot then
// enclosure on SAS controllers.
struct _DRV_INFO_REQ {
    uint8_t dirChannelOrSlot;
    uint8_t dirEnclosure;
};

// A SAS drive's address and the device list of the SAS array requests.
struct _DEVICE_ADDR {
    uint8_t daEnclosure;
    uint8_t daSlot;
};

constexpr int GUI_MAX_DEVICES = 128;

struct _DEVICE_LIST {
    uint32_t dlCount;  // only the low byte goes on the wire
    _DEVICE_ADDR dlDevices[GUI_MAX_DEVICES];
};

// The maps the library builds from the records; each holds at most 128 entries.
constexpr int GUI_MAP_ENTRIES = 128;

struct _DRV_MAP_ENTRY {
    uint8_t dmeEnclosure;  // 0 on non-SAS controllers
    uint8_t dmeSlot;       // slot, or channel
    sGUI_PHY_DRV dmeDrive;
};

struct _DRV_MAP {
    uint32_t dmCount;
    _DRV_MAP_ENTRY dmEntries[GUI_MAP_ENTRIES];
};

struct _RAID_MAP_ENTRY {
    uint32_t rmeRaidSet;  // the controller's raid set number
    sGUI_RAIDSET rmeRecord;
};

struct _RAID_MAP {
    uint32_t rmCount;
    _RAID_MAP_ENTRY rmEntries[GUI_MAP_ENTRIES];
};

struct _VOL_MAP_ENTRY {
    uint32_t vmeVolumeSet;  // the controller's volume set number
    sGUI_VOLUMESET vmeRecord;
};

struct _VOL_MAP {
    uint32_t vmCount;
    _VOL_MAP_ENTRY vmEntries[GUI_MAP_ENTRIES];
};

#pragma pack(pop)

// The volume number at position i (0-based) of a raid set's volume list.
inline uint8_t RaidSetVolumeAt(const sGUI_RAIDSET &raidSet, int i)
{
    return i < GUI_FIRST_VOLUMES ? raidSet.grsVolumes[i] : raidSet.grsVolumes2[i - GUI_FIRST_VOLUMES];
}

static_assert(sizeof(sGUI_RAIDSET) == 272);
static_assert(offsetof(sGUI_RAIDSET, grsName) == 0);
static_assert(offsetof(sGUI_RAIDSET, grsMinDiskSize) == 16);
static_assert(offsetof(sGUI_RAIDSET, grsDegraded) == 24);
static_assert(offsetof(sGUI_RAIDSET, grsMembers) == 28);
static_assert(offsetof(sGUI_RAIDSET, grsCurMemberCount) == 60);
static_assert(offsetof(sGUI_RAIDSET, grsMemberCount) == 61);
static_assert(offsetof(sGUI_RAIDSET, grsState) == 62);
static_assert(offsetof(sGUI_RAIDSET, grsVolumeCount) == 63);
static_assert(offsetof(sGUI_RAIDSET, grsVolumes) == 64);
static_assert(offsetof(sGUI_RAIDSET, grsFreeSegmentCount) == 83);
static_assert(offsetof(sGUI_RAIDSET, grsFreeSegments) == 84);
static_assert(offsetof(sGUI_RAIDSET, grsVolumes2) == 128);
static_assert(offsetof(sGUI_RAIDSET, grsVolumes2) - GUI_FIRST_VOLUMES == 112);

static_assert(sizeof(sGUI_VOLUMESET) == 128);
static_assert(offsetof(sGUI_VOLUMESET, gvsName) == 0);
static_assert(offsetof(sGUI_VOLUMESET, gvsCapacity) == 16);
static_assert(offsetof(sGUI_VOLUMESET, gvsDegraded) == 24);
static_assert(offsetof(sGUI_VOLUMESET, gvsStripeSize) == 28);
static_assert(offsetof(sGUI_VOLUMESET, gvsReserved32) == 32);
static_assert(offsetof(sGUI_VOLUMESET, gvsState) == 40);
static_assert(offsetof(sGUI_VOLUMESET, gvsProgress) == 44);
static_assert(offsetof(sGUI_VOLUMESET, gvsChannel) == 48);
static_assert(offsetof(sGUI_VOLUMESET, gvsId) == 49);
static_assert(offsetof(sGUI_VOLUMESET, gvsLun) == 50);
static_assert(offsetof(sGUI_VOLUMESET, gvsTagQueuing) == 51);
static_assert(offsetof(sGUI_VOLUMESET, gvsCacheMode) == 52);
static_assert(offsetof(sGUI_VOLUMESET, gvsSpeed) == 53);
static_assert(offsetof(sGUI_VOLUMESET, gvsMemberDisks) == 54);
static_assert(offsetof(sGUI_VOLUMESET, gvsRaidLevel) == 55);
static_assert(offsetof(sGUI_VOLUMESET, gvsRaidSet) == 58);
static_assert(offsetof(sGUI_VOLUMESET, gvsReserved60) == 60);
static_assert(offsetof(sGUI_VOLUMESET, gvsFlags) == 64);
static_assert(offsetof(sGUI_VOLUMESET, gvsRaidSetCount) == 84);

static_assert(sizeof(_ATA_DRV_DATA) == 152);
static_assert(sizeof(_SAS_DRV_DATA) == 152);
static_assert(sizeof(sGUI_PHY_DRV) == 256);
static_assert(offsetof(sGUI_PHY_DRV, gpdModelName) == 0);
static_assert(offsetof(sGUI_PHY_DRV, gpdSerialNumber) == 40);
static_assert(offsetof(sGUI_PHY_DRV, gpdFirmwareRev) == 60);
static_assert(offsetof(sGUI_PHY_DRV, gpdCapacity) == 68);
static_assert(offsetof(sGUI_PHY_DRV, gpdFlags) == 76);
static_assert(offsetof(sGUI_PHY_DRV, gpdRaidSet) == 81);
static_assert(offsetof(sGUI_PHY_DRV, gpdMediaErrors) == 88);
static_assert(offsetof(sGUI_PHY_DRV, gpdTimeouts) == 92);
static_assert(offsetof(sGUI_PHY_DRV, gpdSasAddress) == 96);
static_assert(offsetof(sGUI_PHY_DRV, gpdAta) == 104);
static_assert(offsetof(sGUI_PHY_DRV, gpdSas) == 104);
static_assert(offsetof(sGUI_PHY_DRV, gpdAta) + offsetof(_ATA_DRV_DATA, adSmart) == 106);
static_assert(offsetof(sGUI_PHY_DRV, gpdAta) + offsetof(_ATA_DRV_DATA, adCalRetriesValue) == 126);
static_assert(offsetof(sGUI_PHY_DRV, gpdAta) + offsetof(_ATA_DRV_DATA, adCalRetriesThreshold) == 127);
static_assert(offsetof(sGUI_PHY_DRV, gpdAta) + offsetof(_ATA_DRV_DATA, adTemperature) == 130);
static_assert(offsetof(sGUI_PHY_DRV, gpdSas) + offsetof(_SAS_DRV_DATA, sdRotationSpeed) == 104);
static_assert(offsetof(sGUI_PHY_DRV, gpdSas) + offsetof(_SAS_DRV_DATA, sdTemperature) == 106);
static_assert(offsetof(sGUI_PHY_DRV, gpdSas) + offsetof(_SAS_DRV_DATA, sdErrorLog) == 112);

static_assert(sizeof(_DRV_INFO_REQ) == 2);
static_assert(sizeof(_DEVICE_ADDR) == 2);
static_assert(offsetof(_DEVICE_LIST, dlDevices) == 4);

static_assert(sizeof(_DRV_MAP_ENTRY) == 258);
static_assert(offsetof(_DRV_MAP_ENTRY, dmeDrive) == 2);
static_assert(sizeof(_DRV_MAP) == 33028);
static_assert(sizeof(_RAID_MAP_ENTRY) == 276);
static_assert(offsetof(_RAID_MAP_ENTRY, rmeRecord) == 4);
static_assert(offsetof(_RAID_MAP, rmEntries) == 4);
static_assert(sizeof(_VOL_MAP_ENTRY) == 132);
static_assert(offsetof(_VOL_MAP_ENTRY, vmeRecord) == 4);
static_assert(offsetof(_VOL_MAP, vmEntries) == 4);
