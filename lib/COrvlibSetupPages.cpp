// The controller's setup pages: reading them whole and writing one field at a
// time through the memory channel (command 0x1F), the choice of the field
// layout by model and board type, and the two summaries built from the pages.
#include <cstring>
#include <strings.h>

#include "lib/COrvlib.h"
#include "lib/OrvReply.h"
#include "lib/OrvTrace.h"
#include "wire/records/SetupRecords.h"

namespace {

// Reads the controller's setup area page by page and writes single fields of it, both over the
// memory channel, and builds two summaries from what it reads. Field offsets and sizes come from
// the layout table that SetupFieldInfo returns for a table number. OrvSetupLayout picks that
// number from the model number parsed out of the identify string and from the board type. Reads
// and writes first check the firmware version, so firmware too old for setup pages gets
// GUI_UNSUPPORTED_COMMAND. OrvReadSetupData, OrvGetSystemConfigInfo and OrvGetOnBoardNetInfo read
// the pages into a local buffer on every call.
constexpr int TWO_PAGES = 2 * ORV_SETUP_PAGE_SIZE;
constexpr char OLDEST_FIRMWARE[] = "V1.42";  // this and older have no setup-page access
constexpr int FIRMWARE_COMPARE_LEN = 5;
constexpr int MODEL_DIGITS_OFFSET = 24;
constexpr int IDENTIFY_STRING_SIZE = 44;
constexpr unsigned int ENCLOSURE_MODEL_A = 7105;
constexpr unsigned int ENCLOSURE_MODEL_B = 7106;
constexpr uint8_t FIELD_NOT_IN_LAYOUT = 255;

sMEM_CHANNEL_REQ MemoryChannelRequest(uint8_t function)
{
    // Every memory-channel request starts with the code length, the memory-channel access code and
    // the function; the caller fills in the page or offset, and the data.
    sMEM_CHANNEL_REQ request{};
    request.mcCodeLength = ORV_ACCESS_CODE_LEN;
    std::memcpy(request.mcCode, ORV_MEMORY_CHANNEL_CODE, ORV_ACCESS_CODE_LEN);
    request.mcFunction = function;
    return request;
}

// The byte of one setting in the pages, or 255 when the layout lacks the field.
uint8_t ConfigByte(const unsigned char *pages, int table, int field)
{
    const _SETUP_FIELD_INFO *info = SetupFieldInfo(table, field);
    // A missing entry and an offset outside the setup area both give 255, so a summary field of
    // 255 means the chosen layout lacks that setting.
    if (info == nullptr || info->sfOffset < 0 || info->sfOffset >= ORV_SETUP_AREA_SIZE) {
        return FIELD_NOT_IN_LAYOUT;
    }
    return pages[info->sfOffset];
}

// Firmware V1.42 and older have no setup-page access, neither to read nor to write.
bool FirmwareHasSetupPages(const sSYSTEM_INFO &info)
{
    // strncasecmp compares the first five characters in character order: "V1.50" and "V2.00" pass,
    // while "V1.42" and "V1.30" do not, and a lower-case v compares the same.
    return strncasecmp(info.gsiFirmwareVersion, OLDEST_FIRMWARE, FIRMWARE_COMPARE_LEN) > 0;
}

uint16_t Get16(const unsigned char *bytes)
{
    // The value is little-endian: bytes 0x50, 0x00 give 80.
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

}  // namespace

const _SETUP_FIELD_INFO *COrvlib::gettablefieldinfo(unsigned char table, int field)
{
    // Callers here treat a null result as a field the table does not know.
    return SetupFieldInfo(table, field);
}

uint32_t COrvlib::OrvGetModelNumber(unsigned int *model)
{
    DbgPrint("In COrvlib::OrvGetModelNumber");
    if (model == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    char text[IDENTIFY_STRING_SIZE + 1] = {};
    const uint32_t status = OrvGetIdentifyString(text);
    if (status != ORV_SUCCESS) {
        return status;
    }
    unsigned int number = 0;
    // Digits are read from offset 24 up to the first non-digit or the end of the 44 bytes; e.g.
    // "7105" there gives 7105, and no digit there gives 0 with ORV_SUCCESS.
    for (int i = MODEL_DIGITS_OFFSET; i < IDENTIFY_STRING_SIZE && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + static_cast<unsigned int>(text[i] - '0');
    }
    *model = number;
    return ORV_SUCCESS;
}

int COrvlib::DetermineTableNumber()
{
    // The status of the layout lookup is dropped, so -1 stands for every failure, the enclosure
    // models included.
    int table = -1;
    OrvSetupLayout(table);
    return table;
}

uint32_t COrvlib::OrvSetupLayout(int &table)
{
    // table is set to -1 first, so every early return leaves it invalid.
    table = -1;
    unsigned int model = 0;
    const uint32_t status = OrvGetModelNumber(&model);
    if (status != ORV_SUCCESS) {
        return status;
    }
    if (model == ENCLOSURE_MODEL_A || model == ENCLOSURE_MODEL_B) {
        // Models 7105 and 7106 have no setup layout, so every setup read or write on them stops
        // here with GUI_UNSUPPORTED_COMMAND.
        return GUI_UNSUPPORTED_COMMAND;
    }
    if (SysInfo.gsiBoardType == 8 || SysInfo.gsiBoardType == 9) {
        // Board types 8 and 9 use table 2 when they report 128 volume sets and table 1 otherwise;
        // every other board type uses table 0.
        table = SysInfo.gsiMaxVolumeSets == 128 ? 2 : 1;
    } else {
        table = 0;
    }
    return ORV_SUCCESS;
}

uint32_t COrvlib::OrvGetSetupPage(unsigned char *pages, int size)
{
    DbgPrint("In COrvlib::OrvGetSetupPage");
    if (pages == nullptr || size < TWO_PAGES) {
        return ORV_PARAMETER_ERROR;
    }
    if (!FirmwareHasSetupPages(SysInfo)) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    // Reading stops when the caller's buffer is full: a controller with more
    // pages than the buffer holds must not write past its end.
    const int pageRoom = size / ORV_SETUP_PAGE_SIZE;
    // A remainder smaller than a whole page is never written; e.g. a 1100-byte buffer holds two
    // pages and its last 76 bytes stay untouched.
    for (int page = 0; page < pageRoom; ++page) {
        sMEM_CHANNEL_REQ request = MemoryChannelRequest(MC_READ_SETUP_PAGE);
        request.mcPageOrOffsetLow = static_cast<uint8_t>(page);
        OrvReplyBuffer reply;
        const uint32_t status = OrvReadReply(*this, ORV_CMD_MEMORY_CHANNEL, &request, MC_SETUP_PARAM_LEN, reply);
        // GUI_END_OF_DATA marks the end of the controller's pages and counts as success; e.g. a
        // 1024-byte buffer and a controller with one page leave bytes 512 to 1023 as the caller
        // had them.
        if (status == GUI_END_OF_DATA) {
            return ORV_SUCCESS;
        }
        if (status != ORV_SUCCESS) {
            return status;
        }
        // A short page leaves the rest of its 512 bytes as they were.
        std::memcpy(pages + page * ORV_SETUP_PAGE_SIZE, reply.bytes,
                    static_cast<size_t>(reply.length < ORV_SETUP_PAGE_SIZE ? reply.length : ORV_SETUP_PAGE_SIZE));
    }
    return ORV_SUCCESS;
}

uint32_t COrvlib::OrvReadSetupData(int field, char *data, int size, int *length)
{
    DbgPrint("In COrvlib::OrvReadSetupData");
    if (data == nullptr || size <= 0) {
        return GUI_INVALID_PARAMETER;
    }
    unsigned char pages[ORV_SETUP_AREA_SIZE] = {};
    // The pages are read before the layout, so old firmware is reported before any identify read.
    uint32_t status = OrvGetSetupPage(pages, sizeof(pages));
    if (status != ORV_SUCCESS) {
        return status;
    }
    int table = -1;
    status = OrvSetupLayout(table);
    if (status != ORV_SUCCESS) {
        return status;
    }
    const _SETUP_FIELD_INFO *info = gettablefieldinfo(static_cast<unsigned char>(table), field);
    if (info == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    // The whole field, not just its start, must lie inside the area; a field the layout lacks is
    // reported as unsupported rather than as a bad field number.
    if (info->sfOffset < 0 || info->sfOffset + info->sfSize > ORV_SETUP_AREA_SIZE) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    // size is the caller's room and the field's own size is what gets copied, so a 4-byte field
    // needs a size of at least 4.
    if (size < info->sfSize) {
        return ORV_PARAMETER_ERROR;
    }
    std::memcpy(data, pages + info->sfOffset, static_cast<size_t>(info->sfSize));
    if (length != nullptr) {
        *length = info->sfSize;
    }
    return ORV_SUCCESS;
}

uint32_t COrvlib::OrvWriteSetupData(int field, const char *data, int length)
{
    DbgPrint("In COrvlib::OrvWriteSetupData");
    if (data == nullptr || length <= 0) {
        return GUI_INVALID_PARAMETER;
    }
    // As for reads: firmware without setup-page access is told so before
    // anything is sent, the identify read for the layout included.
    if (!FirmwareHasSetupPages(SysInfo)) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    int table = -1;
    const uint32_t status = OrvSetupLayout(table);
    if (status != ORV_SUCCESS) {
        return status;
    }
    const _SETUP_FIELD_INFO *info = gettablefieldinfo(static_cast<unsigned char>(table), field);
    if (info == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    // An absent field has size 0, so it is named as absent before the size check.
    if (info->sfOffset < 0) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    // A shorter write is accepted and changes only the leading bytes of the field; e.g. one byte
    // written into a two-byte port field leaves its high byte as it was.
    if (info->sfSize < length) {
        return ORV_PARAMETER_ERROR;
    }
    sMEM_CHANNEL_REQ request = MemoryChannelRequest(MC_WRITE_SETUP_DATA);
    request.mcWrite = 1;
    // The field offset is sent as two bytes: offset 770 goes as low 0x02 and high 0x03.
    request.mcPageOrOffsetLow = static_cast<uint8_t>(info->sfOffset & 0xFF);
    request.mcOffsetHigh = static_cast<uint8_t>((info->sfOffset >> 8) & 0xFF);
    request.mcLength = static_cast<uint8_t>(length);
    std::memcpy(request.mcData, data, static_cast<size_t>(length));
    unsigned char reply[16];
    int retLen = 0;
    // As with the other settings, the reply is discarded and only the exchange status is returned.
    return OrvCmdReadWrite(ORV_CMD_MEMORY_CHANNEL, &request, MC_SETUP_PARAM_LEN, reply, sizeof(reply), retLen,
                           ORV_TIMEOUT_DEFAULT_MS);
}

uint32_t COrvlib::OrvGetSystemConfigInfo(_SYS_CONFIG_INFO *config)
{
    DbgPrint("In COrvlib::OrvGetSystemConfigInfo");
    if (config == nullptr) {
        return GUI_INVALID_PARAMETER;
    }
    unsigned char pages[ORV_SETUP_AREA_SIZE] = {};
    uint32_t status = OrvGetSetupPage(pages, sizeof(pages));
    if (status != ORV_SUCCESS) {
        return status;
    }
    int table = -1;
    status = OrvSetupLayout(table);
    if (status != ORV_SUCCESS) {
        return status;
    }
    // Each summary byte is 255 when the chosen layout lacks that field.
    config->sciBeeper = ConfigByte(pages, table, SF_BEEPER);
    config->sciBackgroundPriority = ConfigByte(pages, table, SF_BACKGROUND_PRIORITY);
    config->sciJbodRaid = ConfigByte(pages, table, SF_JBOD_RAID);
    config->sciHddReadAhead = ConfigByte(pages, table, SF_HDD_READ_AHEAD);
    config->sciStaggerPowerOn = ConfigByte(pages, table, SF_STAGGER_POWER_ON);
    config->sciSpinDownIdleHdd = ConfigByte(pages, table, SF_SPIN_DOWN);
    config->sciEmptySlotLed = ConfigByte(pages, table, SF_EMPTY_SLOT_LED);
    config->sciCpuFanDetection = ConfigByte(pages, table, SF_CPU_FAN_DETECTION);
    config->sciSmartPolling = ConfigByte(pages, table, SF_SMART_POLLING);
    config->sciAutoActivate = ConfigByte(pages, table, SF_AUTO_ACTIVATE);
    config->sciDiskWriteCache = ConfigByte(pages, table, SF_DISK_WRITE_CACHE);
    config->sciTruncateMode = ConfigByte(pages, table, SF_TRUNCATE_MODE);
    return ORV_SUCCESS;
}

uint32_t COrvlib::OrvGetOnBoardNetInfo(_NET_INFO *net)
{
    DbgPrint("In COrvlib::OrvGetOnBoardNetInfo");
    if (net == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    if (SysInfo.gsiHasNetwork == 0) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    // Only the first two pages are read, and the network offsets are fixed rather than taken from
    // the layout table.
    unsigned char pages[TWO_PAGES] = {};
    const uint32_t status = OrvGetSetupPage(pages, sizeof(pages));
    if (status != ORV_SUCCESS) {
        return status;
    }
    net->niDhcp = pages[NET_DHCP_OFFSET];
    std::memcpy(net->niLocalIp, pages + NET_LOCAL_IP_OFFSET, sizeof(net->niLocalIp));
    std::memcpy(net->niGateway, pages + NET_GATEWAY_OFFSET, sizeof(net->niGateway));
    std::memcpy(net->niSubnetMask, pages + NET_SUBNET_MASK_OFFSET, sizeof(net->niSubnetMask));
    net->niHttpPort = Get16(pages + NET_HTTP_PORT_OFFSET);
    net->niTelnetPort = Get16(pages + NET_TELNET_PORT_OFFSET);
    net->niSmtpPort = Get16(pages + NET_SMTP_PORT_OFFSET);
    // Layouts 1 and 2 keep the SMTP port far past the first two pages, where
    // its setter writes it; reading offset 770 there would never show it.
    if (SysInfo.gsiBoardType == 8 || SysInfo.gsiBoardType == 9) {
        unsigned char port[2] = {};
        const uint32_t portStatus =
            OrvReadSetupData(SF_SMTP_PORT, reinterpret_cast<char *>(port), sizeof(port), nullptr);
        if (portStatus != ORV_SUCCESS) {
            return portStatus;
        }
        net->niSmtpPort = Get16(port);
    }
    // The current IP and the MAC come from SysInfo rather than from the setup pages.
    std::memcpy(net->niCurrentIp, SysInfo.gsiIpAddress, sizeof(net->niCurrentIp));
    std::memcpy(net->niMacAddress, SysInfo.gsiMacAddress, sizeof(net->niMacAddress));
    return ORV_SUCCESS;
}
