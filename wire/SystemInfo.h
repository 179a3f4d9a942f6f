// The controller's system information record: the reply body of command 0x23.
// Little-endian, packed; reserved bytes are carried as received.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// Records are read in place, so the host must share the wire's byte order.
static_assert(std::endian::native == std::endian::little);

#pragma pack(push, 1)
struct sSYSTEM_INFO {
    uint8_t gsiReserved0[40];
    char gsiSerialNumber[16];
    char gsiFirmwareVersion[16];
    char gsiBootRomVersion[16];
    uint8_t gsiReserved1[16];
    char gsiControllerName[8];
    uint8_t gsiReserved2[4];
    uint8_t gsiIpAddress[4];  // most significant part first
    uint32_t gsiReserved3;
    uint32_t gsiCpuSpeed;     // MHz
    uint32_t gsiICacheSize;   // bytes
    uint32_t gsiDCacheSize;   // bytes
    uint32_t gsiSCacheSize;   // bytes
    uint32_t gsiMemorySize;   // MB
    uint32_t gsiMemorySpeed;  // MHz
    uint32_t gsiEventCount;   // event log capacity, in 32-byte events
    uint8_t gsiMacAddress[6];
    uint8_t gsiReserved4[2];
    uint8_t gsiJbodMode;
    uint8_t gsiMaxSataMode;
    uint8_t gsiEccMemory;
    uint8_t gsiReserved5[11];
    uint8_t gsiIdeChannels;  // drive channels of a non-SAS controller
    uint8_t gsiScsiHost;     // nonzero: SCSI host interface, 0: IDE
    uint8_t gsiReserved6;
    uint8_t gsiMaxVolumeSets;
    uint8_t gsiMaxRaidSets;
    uint8_t gsiHasNetwork;
    uint8_t gsiRaid6Support;  // nonzero: volume sets of level 6 can be created
    uint8_t gsiReserved7[3];
    uint32_t gsiReserved8;
    uint8_t gsiBoardType;       // 8 and 9 select setup-page tables 1 and 2
    uint8_t gsiControllerType;  // ORV_CONTROLLER_SAS: drives addressed by enclosure and slot
    uint8_t gsiReserved9[3];
    uint8_t gsiEnclosures;     // enclosures of a SAS controller
    uint8_t gsiRaid50Support;  // nonzero: volume sets of level 30/50/60 can be created
    uint8_t gsiReserved10[61];
};
#pragma pack(pop)

constexpr uint8_t ORV_CONTROLLER_SAS = 3;

static_assert(sizeof(sSYSTEM_INFO) == 256);
static_assert(offsetof(sSYSTEM_INFO, gsiSerialNumber) == 40);
static_assert(offsetof(sSYSTEM_INFO, gsiFirmwareVersion) == 56);
static_assert(offsetof(sSYSTEM_INFO, gsiBootRomVersion) == 72);
static_assert(offsetof(sSYSTEM_INFO, gsiControllerName) == 104);
static_assert(offsetof(sSYSTEM_INFO, gsiIpAddress) == 116);
static_assert(offsetof(sSYSTEM_INFO, gsiReserved3) == 120);
static_assert(offsetof(sSYSTEM_INFO, gsiCpuSpeed) == 124);
static_assert(offsetof(sSYSTEM_INFO, gsiICacheSize) == 128);
static_assert(offsetof(sSYSTEM_INFO, gsiDCacheSize) == 132);
static_assert(offsetof(sSYSTEM_INFO, gsiSCacheSize) == 136);
static_assert(offsetof(sSYSTEM_INFO, gsiMemorySize) == 140);
static_assert(offsetof(sSYSTEM_INFO, gsiMemorySpeed) == 144);
static_assert(offsetof(sSYSTEM_INFO, gsiEventCount) == 148);
static_assert(offsetof(sSYSTEM_INFO, gsiMacAddress) == 152);
static_assert(offsetof(sSYSTEM_INFO, gsiJbodMode) == 160);
static_assert(offsetof(sSYSTEM_INFO, gsiMaxSataMode) == 161);
static_assert(offsetof(sSYSTEM_INFO, gsiEccMemory) == 162);
static_assert(offsetof(sSYSTEM_INFO, gsiIdeChannels) == 174);
static_assert(offsetof(sSYSTEM_INFO, gsiScsiHost) == 175);
static_assert(offsetof(sSYSTEM_INFO, gsiMaxVolumeSets) == 177);
static_assert(offsetof(sSYSTEM_INFO, gsiMaxRaidSets) == 178);
static_assert(offsetof(sSYSTEM_INFO, gsiHasNetwork) == 179);
static_assert(offsetof(sSYSTEM_INFO, gsiRaid6Support) == 180);
static_assert(offsetof(sSYSTEM_INFO, gsiReserved8) == 184);
static_assert(offsetof(sSYSTEM_INFO, gsiBoardType) == 188);
static_assert(offsetof(sSYSTEM_INFO, gsiControllerType) == 189);
static_assert(offsetof(sSYSTEM_INFO, gsiEnclosures) == 193);
static_assert(offsetof(sSYSTEM_INFO, gsiRaid50Support) == 194);
