// Records of the array configuration requests: what the command handlers hand
// the library to create or change volume sets, pass-through disks and the
// volume migrations of a raid-set expansion, and the layouts of the request
// parameter bytes that the library sends and the simulated controller reads.
// Packed, little-endian. The SAS device list is _DEVICE_LIST of InfoRecords.h.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "wire/records/InfoRecords.h"

static_assert(std::endian::native == std::endian::little);

// Stripe codes of requests: 0 .. 5 stand for 4K .. 128K (8 .. 256 sectors).
constexpr int GUI_STRIPE_CODES = 6;
// The value of a request byte the caller leaves unchanged or unchosen.
constexpr uint8_t GUI_KEEP_VALUE = 0xFF;

// Volume set capacity: decimal gigabytes on the command line, sectors on the
// wire. Truncates; a value at or below zero (or not a number) is no capacity,
// and one beyond the 64-bit range saturates instead of being undefined.
inline uint64_t OrvCapacityToSectors(double gigabytes)
{
    const double sectors = gigabytes * 1000.0 * 1000.0 * 1000.0 / 512.0;
    if (!(sectors > 0.0)) {
        return 0;
    }
    if (sectors >= 18446744073709551616.0) {
        return UINT64_MAX;
    }
    return static_cast<uint64_t>(sectors);
}

// The stripe code of a stripe size in kilobytes (4 to 128), -1 for other sizes.
inline int OrvStripeCodeOfKB(int kilobytes)
{
    for (int code = 0; code < GUI_STRIPE_CODES; ++code) {
        if (kilobytes == (4 << code)) {
            return code;
        }
    }
    return -1;
}

// The stripe code of a record's stripe size in sectors, -1 for other sizes.
inline int OrvStripeCodeOfSectors(uint32_t sectors)
{
    for (int code = 0; code < GUI_STRIPE_CODES; ++code) {
        if (sectors == (8u << code)) {
            return code;
        }
    }
    return -1;
}

#pragma pack(push, 1)

// Volume set creation (host-side record, OrvCreateVolSet and OrvCreateVolSetR5060).
constexpr uint32_t VOLUMESET_CAP_SIZE = 38;
struct _VOLUMESET_CAP {
    uint32_t vscSize;      // VOLUMESET_CAP_SIZE
    uint8_t vscRaidSet;    // unused by the spanning variant
    char vscName[16];      // space-padded
    double vscCapacity;    // decimal gigabytes
    uint8_t vscRaidLevel;  // GUI_LEVEL_...; spanning: 2 Raid30, 3 Raid50, 4 Raid60
    uint8_t vscStripe;     // stripe code
    uint8_t vscChannel;
    uint8_t vscId;
    uint8_t vscLun;
    uint8_t vscTagQueuing;  // 1 on
    uint8_t vscCacheMode;   // 1 write back
    uint8_t vscSpeed;
    uint8_t vscFgInit;  // bit 0: foreground initialisation
};

// Volume set modification: GUI_KEEP_VALUE in vnvRaidLevel .. vnvSpeed keeps
// the present value, a zero first name byte keeps the name, a capacity at or
// below zero keeps the capacity.
constexpr uint32_t NEW_VOLUMESET_CAP_SIZE = 37;
struct _NEW_VOLUMESET_CAP {
    uint32_t vnvSize;      // NEW_VOLUMESET_CAP_SIZE
    uint8_t vnvVolumeSet;  // the controller's volume set number
    char vnvName[16];
    double vnvCapacity;  // decimal gigabytes
    uint8_t vnvRaidLevel;
    uint8_t vnvStripe;
    uint8_t vnvChannel;
    uint8_t vnvId;
    uint8_t vnvLun;
    uint8_t vnvTagQueuing;
    uint8_t vnvCacheMode;
    uint8_t vnvSpeed;
};

// Pass-through disk creation and modification; for modification
// GUI_KEEP_VALUE in pdcChannel .. pdcSpeed keeps the present value.
constexpr uint32_t PASS_DISK_CAP_SIZE = 11;
struct _PASS_DISK_CAP {
    uint32_t pdcSize;    // PASS_DISK_CAP_SIZE
    uint8_t pdcDrive;    // drive channel (non-SAS controllers)
    uint8_t pdcChannel;  // SCSI channel
    uint8_t pdcId;
    uint8_t pdcLun;
    uint8_t pdcTagQueuing;
    uint8_t pdcCacheMode;
    uint8_t pdcSpeed;
};

// Volume migrations of a raid-set expansion: element 0's vmHead holds the
// number of changes n; change i is in element i (volume set, level, stripe
// code). vmHead of the other elements is not read.
constexpr int GUI_MAX_VOL_MODS = 255;
struct _VOL_MOD {
    uint8_t vmHead;
    uint8_t vmVolumeSet;  // the controller's volume set number
    uint8_t vmRaidLevel;
    uint8_t vmStripe;
};
struct _VOL_MOD_LIST {
    _VOL_MOD vmlChanges[GUI_MAX_VOL_MODS];
};

// --- Request parameter bytes, as sent and as the controller reads them. ---

// 0x50, channel form: drive mask and a 16-byte space-padded name.
struct _CREATE_RAIDSET_REQ {
    uint32_t crrDriveMask;
    char crrName[16];
};

// 0x50, SAS form: followed by crrDeviceCount (enclosure, slot) pairs.
struct _SAS_CREATE_RAIDSET_REQ {
    uint8_t scrDeviceCount;
    uint8_t scrReserved1[3];
    char scrName[16];  // zero-padded
    uint8_t scrReserved20;
};

// One volume slot of an expansion request; the slot of volume set v is slot v.
struct _EXPAND_VOL_SLOT {
    uint8_t evsChange;  // 1: migrate this volume set
    uint8_t evsRaidLevel;
    uint8_t evsStripe;
};

// 0x52, channel form.
constexpr int EXPAND_VOL_SLOTS = 17;  // volume sets 0 .. 16
struct _EXPAND_RAIDSET_REQ {
    uint8_t errRaidSet;
    uint32_t errDriveMask;
    _EXPAND_VOL_SLOT errVolumes[EXPAND_VOL_SLOTS];
    uint8_t errReserved56;
};

// 0x52, SAS form.
constexpr int SAS_EXPAND_MAX_DEVICES = 32;
constexpr int SAS_EXPAND_REQ_SIZE = 1023;
constexpr int SAS_EXPAND_VOL_SLOTS = 318;  // volume sets 0 .. 317
struct _SAS_EXPAND_RAIDSET_REQ {
    uint8_t serRaidSet;
    uint8_t serDeviceCount;
    uint8_t serReserved2[3];
    _DEVICE_ADDR serDevices[SAS_EXPAND_MAX_DEVICES];
    _EXPAND_VOL_SLOT serVolumes[SAS_EXPAND_VOL_SLOTS];
};

// 0x54 and 0x55, SAS form: one request per device, 4 + 2n bytes long for a
// list of n devices, zeros after the slot byte.
struct _SAS_HOTSPARE_REQ {
    uint8_t shrMarker[4];  // FF FF FF FF
    _DEVICE_ADDR shrDevice;
};

// The volume settings as they follow the capacity in 0x60, 0x61 and 0x65.
struct _VOLUME_SETTINGS {
    uint8_t vstRaidLevel;
    uint8_t vstStripe;
    uint8_t vstChannel;
    uint8_t vstId;
    uint8_t vstLun;
    uint8_t vstTagQueuing;
    uint8_t vstCacheMode;
    uint8_t vstSpeed;
};

// Flags byte of the volume set creation requests.
constexpr uint8_t VOLUME_FLAG_FG_INIT = 0x01;    // foreground initialisation
constexpr uint8_t VOLUME_FLAG_GT2TB_WIN = 0x02;  // "WIN" addressing above 2 TB

// 0x60.
struct _CREATE_VOLSET_REQ {
    uint8_t cvrRaidSet;
    char cvrName[16];
    uint64_t cvrSectors;
    _VOLUME_SETTINGS cvrSettings;
    uint8_t cvrFlags;
};

// 0x65.
constexpr int R5060_MAX_RAIDSETS = 8;
struct _CREATE_VOLSET_R5060_REQ {
    uint8_t crvRaidSetCount;
    uint8_t crvRaidSets[R5060_MAX_RAIDSETS];
    char crvName[16];
    uint64_t crvSectors;
    _VOLUME_SETTINGS crvSettings;
    uint8_t crvFlags;
};

// 0x61: a zero name keeps the name, zero sectors keep the capacity.
struct _MODIFY_VOLSET_REQ {
    uint8_t mvrVolumeSet;
    char mvrName[16];
    uint64_t mvrSectors;
    _VOLUME_SETTINGS mvrSettings;
    uint8_t mvrReserved33[4];
};

// The SCSI address and settings of a pass-through disk, as in 0x40 and 0x41.
struct _PASS_DISK_SETTINGS {
    uint8_t pdsChannel;
    uint8_t pdsId;
    uint8_t pdsLun;
    uint8_t pdsTagQueuing;
    uint8_t pdsCacheMode;
    uint8_t pdsSpeed;
};

// 0x40 and 0x41, channel form.
struct _PASS_DISK_REQ {
    uint8_t pdrDrive;
    _PASS_DISK_SETTINGS pdrSettings;
};

// 0x40 and 0x41, SAS form.
struct _SAS_PASS_DISK_REQ {
    _DEVICE_ADDR spdDevice;
    _PASS_DISK_SETTINGS spdSettings;
};

// 0x43.
struct _IDENTIFY_DISK_REQ {
    uint8_t idrZero;
    uint32_t idrDriveMask;  // 0 stops identification
};

// SAS identify modes (second byte of the SAS form of 0x43).
constexpr uint8_t IDENTIFY_ONE_DRIVE = 0;
constexpr uint8_t IDENTIFY_ENCLOSURE = 1;
constexpr uint8_t IDENTIFY_STOP = 2;
struct _SAS_IDENTIFY_DISK_REQ {
    uint8_t sidZero;
    uint8_t sidMode;
    uint8_t sidEnclosure;
    uint8_t sidSlot;
};

#pragma pack(pop)

static_assert(sizeof(_VOLUMESET_CAP) == VOLUMESET_CAP_SIZE);
static_assert(offsetof(_VOLUMESET_CAP, vscRaidSet) == 4);
static_assert(offsetof(_VOLUMESET_CAP, vscName) == 5);
static_assert(offsetof(_VOLUMESET_CAP, vscCapacity) == 21);
static_assert(offsetof(_VOLUMESET_CAP, vscRaidLevel) == 29);
static_assert(offsetof(_VOLUMESET_CAP, vscStripe) == 30);
static_assert(offsetof(_VOLUMESET_CAP, vscChannel) == 31);
static_assert(offsetof(_VOLUMESET_CAP, vscId) == 32);
static_assert(offsetof(_VOLUMESET_CAP, vscLun) == 33);
static_assert(offsetof(_VOLUMESET_CAP, vscTagQueuing) == 34);
static_assert(offsetof(_VOLUMESET_CAP, vscCacheMode) == 35);
static_assert(offsetof(_VOLUMESET_CAP, vscSpeed) == 36);
static_assert(offsetof(_VOLUMESET_CAP, vscFgInit) == 37);

static_assert(sizeof(_NEW_VOLUMESET_CAP) == NEW_VOLUMESET_CAP_SIZE);
static_assert(offsetof(_NEW_VOLUMESET_CAP, vnvVolumeSet) == 4);
static_assert(offsetof(_NEW_VOLUMESET_CAP, vnvName) == 5);
static_assert(offsetof(_NEW_VOLUMESET_CAP, vnvCapacity) == 21);
static_assert(offsetof(_NEW_VOLUMESET_CAP, vnvRaidLevel) == 29);
static_assert(offsetof(_NEW_VOLUMESET_CAP, vnvSpeed) == 36);

static_assert(sizeof(_PASS_DISK_CAP) == PASS_DISK_CAP_SIZE);
static_assert(offsetof(_PASS_DISK_CAP, pdcDrive) == 4);
static_assert(offsetof(_PASS_DISK_CAP, pdcChannel) == 5);
static_assert(offsetof(_PASS_DISK_CAP, pdcSpeed) == 10);

static_assert(sizeof(_VOL_MOD) == 4);
static_assert(offsetof(_VOL_MOD, vmVolumeSet) == 1);
static_assert(offsetof(_VOL_MOD, vmRaidLevel) == 2);
static_assert(offsetof(_VOL_MOD, vmStripe) == 3);

static_assert(sizeof(_CREATE_RAIDSET_REQ) == 20);
static_assert(sizeof(_SAS_CREATE_RAIDSET_REQ) == 21);
static_assert(offsetof(_SAS_CREATE_RAIDSET_REQ, scrName) == 4);
static_assert(sizeof(_EXPAND_VOL_SLOT) == 3);
static_assert(sizeof(_EXPAND_RAIDSET_REQ) == 57);
static_assert(offsetof(_EXPAND_RAIDSET_REQ, errDriveMask) == 1);
static_assert(offsetof(_EXPAND_RAIDSET_REQ, errVolumes) == 5);
static_assert(sizeof(_SAS_EXPAND_RAIDSET_REQ) == SAS_EXPAND_REQ_SIZE);
static_assert(offsetof(_SAS_EXPAND_RAIDSET_REQ, serDevices) == 5);
static_assert(offsetof(_SAS_EXPAND_RAIDSET_REQ, serVolumes) == 69);
static_assert(sizeof(_SAS_HOTSPARE_REQ) == 6);
static_assert(sizeof(_VOLUME_SETTINGS) == 8);
static_assert(sizeof(_CREATE_VOLSET_REQ) == 34);
static_assert(offsetof(_CREATE_VOLSET_REQ, cvrName) == 1);
static_assert(offsetof(_CREATE_VOLSET_REQ, cvrSectors) == 17);
static_assert(offsetof(_CREATE_VOLSET_REQ, cvrSettings) == 25);
static_assert(offsetof(_CREATE_VOLSET_REQ, cvrFlags) == 33);
static_assert(sizeof(_CREATE_VOLSET_R5060_REQ) == 42);
static_assert(offsetof(_CREATE_VOLSET_R5060_REQ, crvRaidSets) == 1);
static_assert(offsetof(_CREATE_VOLSET_R5060_REQ, crvName) == 9);
static_assert(offsetof(_CREATE_VOLSET_R5060_REQ, crvSectors) == 25);
static_assert(offsetof(_CREATE_VOLSET_R5060_REQ, crvSettings) == 33);
static_assert(offsetof(_CREATE_VOLSET_R5060_REQ, crvFlags) == 41);
static_assert(sizeof(_MODIFY_VOLSET_REQ) == 37);
static_assert(offsetof(_MODIFY_VOLSET_REQ, mvrSectors) == 17);
static_assert(offsetof(_MODIFY_VOLSET_REQ, mvrSettings) == 25);
static_assert(sizeof(_PASS_DISK_REQ) == 7);
static_assert(sizeof(_SAS_PASS_DISK_REQ) == 8);
static_assert(sizeof(_IDENTIFY_DISK_REQ) == 5);
static_assert(sizeof(_SAS_IDENTIFY_DISK_REQ) == 4);
