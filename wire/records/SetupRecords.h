// The memory channel (command 0x1F), the setup pages it reads and writes, the
// setup-field layout tables, the identify string (command 0x13) and the two
// summary records the library builds from the setup pages.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little);

// Fixed access codes, sent after a length byte.
inline constexpr char ORV_MEMORY_CHANNEL_CODE[] = "PeLvOrUn";  // setup pages, maps, firmware
inline constexpr char ORV_VENDOR_CODE[] = "KiTmUxOl";          // vendor, model, MAC, clock
inline constexpr char ORV_SERIAL_CODE[] = "ZoRvEnTaLmIqUeX ";  // serial numbers: 15 letters and a space
constexpr int ORV_ACCESS_CODE_LEN = 8;
constexpr int ORV_SERIAL_CODE_LEN = 16;

// Memory channel sub-functions (byte 9 of the request).
constexpr uint8_t MC_FIRMWARE_BLOCK = 0x00;
constexpr uint8_t MC_RAIDSET_MAP = 0x04;
constexpr uint8_t MC_VOLUME_MAP_B = 0x05;
constexpr uint8_t MC_VOLUME_MAP_A = 0x06;
constexpr uint8_t MC_READ_SETUP_PAGE = 0x40;
constexpr uint8_t MC_WRITE_SETUP_DATA = 0x41;

// Parameter byte counts the library sends.
constexpr int MC_SETUP_PARAM_LEN = 1037;
constexpr int MC_MAP_PARAM_LEN = 525;
constexpr int MC_HEADER_LEN = 14;  // bytes before the data of a write

constexpr int ORV_SETUP_PAGE_SIZE = 512;
constexpr int ORV_SETUP_MAX_PAGES = 8;  // what the library's readers have room for
constexpr int ORV_SETUP_AREA_SIZE = ORV_SETUP_PAGE_SIZE * ORV_SETUP_MAX_PAGES;

// Bit maps of sub-functions 4, 5, 6: bit i (byte i / 8, least significant bit
// first) is set when raid set or volume set i exists.
constexpr int MC_BIT_MAP_BYTES = 64;

#pragma pack(push, 1)

// Memory channel request, the parameter bytes of command 0x1F.
struct sMEM_CHANNEL_REQ {
    uint8_t mcCodeLength;              // 8
    char mcCode[ORV_ACCESS_CODE_LEN];  // ORV_MEMORY_CHANNEL_CODE
    uint8_t mcFunction;                // MC_... sub-function
    uint8_t mcWrite;                   // 1 for a write, else 0
    uint8_t mcPageOrOffsetLow;         // read: page number; write: field offset, low byte
    uint8_t mcOffsetHigh;              // write: field offset, high byte; firmware: block high bits
    uint8_t mcLength;                  // write: number of data bytes
    uint8_t mcData[MC_SETUP_PARAM_LEN - MC_HEADER_LEN];
};

// Identify string, reply body of command 0x13.
struct sIDENTIFY_STRING {
    char idProduct[20];  // "Orvan RAID Subsystem" or "Orvan JBOD Subsystem"
    char idModel[8];     // such as "ORV-7105"; its digits from byte 24 are the model number
    char idReserved[16];
};

// One layout of one setup field: where it lies in the concatenated setup pages.
struct _SETUP_FIELD_INFO {
    int32_t sfOffset;  // -1: the field does not exist in this layout
    int32_t sfSize;
    int32_t sfReserved;
};

// One row of the layout table: a field number and its place in layouts 0, 1 and 2.
struct _SETUP_FIELD_ROW {
    int32_t sfrField;
    _SETUP_FIELD_INFO sfrLayout[3];
};

// Controller settings gathered from the setup pages; 255 when the layout lacks the field.
struct _SYS_CONFIG_INFO {
    uint8_t sciBeeper;
    uint8_t sciBackgroundPriority;
    uint8_t sciJbodRaid;
    uint8_t sciHddReadAhead;
    uint8_t sciStaggerPowerOn;
    uint8_t sciSpinDownIdleHdd;
    uint8_t sciEmptySlotLed;
    uint8_t sciCpuFanDetection;
    uint8_t sciSmartPolling;
    uint8_t sciAutoActivate;
    uint8_t sciDiskWriteCache;
    uint8_t sciTruncateMode;
};

// On-board network port settings.
struct _NET_INFO {
    uint8_t niDhcp;
    uint8_t niLocalIp[4];
    uint8_t niGateway[4];
    uint8_t niSubnetMask[4];
    uint16_t niHttpPort;
    uint16_t niTelnetPort;
    uint16_t niSmtpPort;
    uint8_t niCurrentIp[4];
    uint8_t niMacAddress[6];
};

#pragma pack(pop)

// Setup field numbers the system names.
enum SetupField {
    SF_BEEPER = 15,
    SF_LOCAL_IP = 16,
    SF_SUBNET_MASK = 17,
    SF_PASSWORD_LENGTH = 20,
    SF_PASSWORD = 21,
    SF_GATEWAY = 26,
    SF_DHCP = 29,
    SF_BACKGROUND_PRIORITY = 31,
    SF_JBOD_RAID = 35,
    SF_MAIL_EVENT_LEVEL = 36,
    SF_MAIL_NO_EVENT_24H = 37,
    SF_DISK_WRITE_CACHE = 38,
    SF_MAIL_SERVER_IP = 39,
    SF_MAIL_ACCOUNT = 40,
    SF_HTTP_PORT = 41,
    SF_SNMP_TRAP_IP1 = 43,
    SF_SNMP_TRAP_PORT1 = 46,
    SF_SNMP_EVENT_LEVEL = 49,
    SF_TRUNCATE_MODE = 50,
    SF_TELNET_PORT = 51,
    SF_SMART_POLLING = 57,
    SF_CPU_FAN_DETECTION = 59,
    SF_MAIL_SENDER = 62,
    SF_MAIL_PASSWORD = 67,
    SF_SNMP_COMMUNITY = 68,
    SF_SNMP_CONTACT = 69,
    SF_SNMP_LOCATION = 70,
    SF_SNMP_NAME = 71,
    SF_UNIT_SERIAL = 72,
    SF_STAGGER_POWER_ON = 73,
    SF_HDD_READ_AHEAD = 75,
    SF_SMTP_PORT = 76,
    SF_AUTO_ACTIVATE = 77,
    SF_EMPTY_SLOT_LED = 78,
    SF_SPIN_DOWN = 79,
};

constexpr int ORV_SETUP_LAYOUTS = 3;
constexpr int ORV_SETUP_FIELD_LIMIT = 81;  // field numbers are below this

namespace setup_layout_detail {
// A field at the same place in every layout.
constexpr _SETUP_FIELD_ROW Same(int field, int offset, int size)
{
    return {field, {{offset, size, 0}, {offset, size, 0}, {offset, size, 0}}};
}
// A field whose place in layouts 1 and 2 differs from layout 0 (-1: absent).
constexpr _SETUP_FIELD_ROW Moved(int field, int offset0, int offset12, int size)
{
    return {field,
            {{offset0, size, 0}, {offset12, offset12 < 0 ? 0 : size, 0}, {offset12, offset12 < 0 ? 0 : size, 0}}};
}
}  // namespace setup_layout_detail

// The layout table; rows are found by field number (field 74 stands after 78).
inline constexpr _SETUP_FIELD_ROW gSetupFieldTable[] = {
    setup_layout_detail::Same(0, 0, 1),
    setup_layout_detail::Same(1, 1, 1),
    setup_layout_detail::Same(2, 2, 1),
    setup_layout_detail::Same(3, 3, 1),
    setup_layout_detail::Same(4, 4, 1),
    setup_layout_detail::Same(5, 5, 1),
    setup_layout_detail::Same(6, 6, 1),
    setup_layout_detail::Same(7, 7, 1),
    setup_layout_detail::Same(8, 8, 1),
    setup_layout_detail::Same(9, 9, 1),
    setup_layout_detail::Same(10, 10, 1),
    setup_layout_detail::Same(11, 11, 1),
    setup_layout_detail::Same(12, 12, 1),
    setup_layout_detail::Same(13, 13, 1),
    setup_layout_detail::Same(14, 14, 1),
    setup_layout_detail::Same(15, 15, 1),
    setup_layout_detail::Same(16, 16, 4),
    setup_layout_detail::Same(17, 20, 4),
    setup_layout_detail::Same(18, 24, 40),
    setup_layout_detail::Same(19, 64, 8),
    setup_layout_detail::Same(20, 72, 1),
    setup_layout_detail::Same(21, 73, 15),
    setup_layout_detail::Same(22, 88, 16),
    setup_layout_detail::Moved(23, 104, -1, 8),
    setup_layout_detail::Moved(24, 112, -1, 8),
    setup_layout_detail::Same(25, 120, 4),
    setup_layout_detail::Same(26, 136, 4),
    setup_layout_detail::Same(27, 140, 4),
    setup_layout_detail::Same(28, 144, 6),
    setup_layout_detail::Same(29, 150, 1),
    setup_layout_detail::Same(30, 151, 1),
    setup_layout_detail::Same(31, 152, 1),
    setup_layout_detail::Same(32, 153, 1),
    setup_layout_detail::Same(33, 154, 1),
    setup_layout_detail::Same(34, 155, 1),
    setup_layout_detail::Same(35, 156, 1),
    setup_layout_detail::Same(36, 157, 1),
    setup_layout_detail::Same(37, 158, 1),
    setup_layout_detail::Same(38, 159, 1),
    setup_layout_detail::Same(39, 160, 4),
    setup_layout_detail::Same(40, 164, 50),
    setup_layout_detail::Same(41, 214, 2),
    setup_layout_detail::Same(42, 216, 4),
    setup_layout_detail::Same(43, 220, 4),
    setup_layout_detail::Same(44, 224, 4),
    setup_layout_detail::Same(45, 228, 4),
    setup_layout_detail::Same(46, 232, 2),
    setup_layout_detail::Same(47, 234, 2),
    setup_layout_detail::Same(48, 236, 2),
    setup_layout_detail::Same(49, 238, 1),
    setup_layout_detail::Same(50, 239, 1),
    setup_layout_detail::Same(51, 240, 2),
    setup_layout_detail::Same(52, 242, 1),
    setup_layout_detail::Same(53, 243, 1),
    setup_layout_detail::Same(54, 244, 1),
    setup_layout_detail::Same(55, 245, 1),
    setup_layout_detail::Same(56, 246, 1),
    setup_layout_detail::Same(57, 247, 1),
    setup_layout_detail::Same(58, 248, 1),
    setup_layout_detail::Same(59, 249, 1),
    setup_layout_detail::Same(60, 250, 1),
    setup_layout_detail::Same(61, 252, 4),
    setup_layout_detail::Same(62, 256, 70),
    setup_layout_detail::Same(63, 326, 70),
    setup_layout_detail::Same(64, 396, 70),
    setup_layout_detail::Same(65, 466, 70),
    setup_layout_detail::Same(66, 536, 70),
    setup_layout_detail::Same(67, 606, 20),
    setup_layout_detail::Same(68, 626, 16),
    setup_layout_detail::Moved(69, 642, 3844, 32),
    setup_layout_detail::Moved(70, 674, 3876, 32),
    setup_layout_detail::Moved(71, 706, 3908, 32),
    setup_layout_detail::Moved(72, 752, 3948, 16),
    setup_layout_detail::Moved(73, 773, 3973, 1),
    setup_layout_detail::Moved(75, 769, 3972, 1),
    setup_layout_detail::Moved(76, 770, 3974, 2),
    setup_layout_detail::Moved(77, 780, 3982, 1),
    setup_layout_detail::Moved(78, 776, 3978, 1),
    setup_layout_detail::Moved(74, 768, -1, 1),
    setup_layout_detail::Moved(79, 777, 3979, 1),
    setup_layout_detail::Same(80, 155, 1),
};

// The (offset, size) of a field in a layout, or null when the table is out of
// range or has no row for the field. An absent field gives offset -1.
constexpr const _SETUP_FIELD_INFO *SetupFieldInfo(int table, int field)
{
    if (table < 0 || table >= ORV_SETUP_LAYOUTS || field < 0 || field > ORV_SETUP_FIELD_LIMIT)
        return nullptr;
    for (const _SETUP_FIELD_ROW &row : gSetupFieldTable)
        if (row.sfrField == field)
            return &row.sfrLayout[table];
    return nullptr;
}

// Fixed page offsets of the network summary (those of layout 0).
constexpr int NET_DHCP_OFFSET = 150;
constexpr int NET_LOCAL_IP_OFFSET = 16;
constexpr int NET_GATEWAY_OFFSET = 136;
constexpr int NET_SUBNET_MASK_OFFSET = 20;
constexpr int NET_HTTP_PORT_OFFSET = 214;
constexpr int NET_TELNET_PORT_OFFSET = 240;
constexpr int NET_SMTP_PORT_OFFSET = 770;

static_assert(sizeof(sMEM_CHANNEL_REQ) == MC_SETUP_PARAM_LEN);
static_assert(offsetof(sMEM_CHANNEL_REQ, mcCodeLength) == 0);
static_assert(offsetof(sMEM_CHANNEL_REQ, mcCode) == 1);
static_assert(offsetof(sMEM_CHANNEL_REQ, mcFunction) == 9);
static_assert(offsetof(sMEM_CHANNEL_REQ, mcWrite) == 10);
static_assert(offsetof(sMEM_CHANNEL_REQ, mcPageOrOffsetLow) == 11);
static_assert(offsetof(sMEM_CHANNEL_REQ, mcOffsetHigh) == 12);
static_assert(offsetof(sMEM_CHANNEL_REQ, mcLength) == 13);
static_assert(offsetof(sMEM_CHANNEL_REQ, mcData) == MC_HEADER_LEN);

static_assert(sizeof(sIDENTIFY_STRING) == 44);
static_assert(offsetof(sIDENTIFY_STRING, idProduct) == 0);
static_assert(offsetof(sIDENTIFY_STRING, idModel) == 20);

static_assert(sizeof(_SETUP_FIELD_INFO) == 12);
static_assert(sizeof(_SETUP_FIELD_ROW) == 40);
static_assert(sizeof(gSetupFieldTable) / sizeof(gSetupFieldTable[0]) == ORV_SETUP_FIELD_LIMIT);

static_assert(sizeof(_SYS_CONFIG_INFO) == 12);
static_assert(sizeof(_NET_INFO) == 29);
static_assert(offsetof(_NET_INFO, niDhcp) == 0);
static_assert(offsetof(_NET_INFO, niLocalIp) == 1);
static_assert(offsetof(_NET_INFO, niGateway) == 5);
static_assert(offsetof(_NET_INFO, niSubnetMask) == 9);
static_assert(offsetof(_NET_INFO, niHttpPort) == 13);
static_assert(offsetof(_NET_INFO, niTelnetPort) == 15);
static_assert(offsetof(_NET_INFO, niSmtpPort) == 17);
static_assert(offsetof(_NET_INFO, niCurrentIp) == 19);
static_assert(offsetof(_NET_INFO, niMacAddress) == 23);

// Spot checks of the table against the layouts.
static_assert(SetupFieldInfo(0, 81) == nullptr && SetupFieldInfo(0, 82) == nullptr);
static_assert(SetupFieldInfo(3, 0) == nullptr);
static_assert(SetupFieldInfo(1, 23)->sfOffset == -1 && SetupFieldInfo(1, 23)->sfSize == 0);
static_assert(SetupFieldInfo(0, 74)->sfOffset == 768 && SetupFieldInfo(2, 74)->sfOffset == -1);
static_assert(SetupFieldInfo(1, 69)->sfOffset == 3844 && SetupFieldInfo(0, 69)->sfOffset == 642);
static_assert(SetupFieldInfo(2, 77)->sfOffset == 3982 && SetupFieldInfo(0, 80)->sfOffset == 155);
static_assert(SetupFieldInfo(0, 76)->sfOffset == NET_SMTP_PORT_OFFSET);
