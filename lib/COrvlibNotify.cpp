// Mail and SNMP trap alerts: the two summaries read from the setup pages and
// the setters of their single setup fields.
#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "lib/COrvlib.h"
#include "lib/OrvTrace.h"
#include "wire/records/SetupRecords.h"

namespace {

// The SNMP summary reads into a buffer of ten times the eight pages.
constexpr int SNMP_READ_BUFFER_SIZE = 40960;
// The longest text accepted, one byte short of the field, so the zero padding always leaves a
// terminator.
constexpr int MAIL_ACCOUNT_MAX = ORV_MAIL_ACCOUNT_SIZE - 1;
constexpr int MAIL_PASSWORD_MAX = ORV_MAIL_PASSWORD_SIZE - 1;

// The place of a field present in the layout and inside the pages read, or null.
const _SETUP_FIELD_INFO *Present(int table, int field, int size)
{
    const _SETUP_FIELD_INFO *info = SetupFieldInfo(table, field);
    // The field must exist in layout table, have a non-negative offset and end within the size
    // bytes read. For example, offset 4090 with size 8 in a 4096-byte buffer ends at 4098 and is
    // refused.
    if (info == nullptr || info->sfOffset < 0 || info->sfOffset + info->sfSize > size) {
        return nullptr;
    }
    return info;
}

// Copies a field's bytes (at most width) to its place in a record.
void CopyField(const unsigned char *pages, int size, int table, int field, void *target, int width)
{
    if (const _SETUP_FIELD_INFO *info = Present(table, field, size)) {
        // Copies the smaller of width and the field's size. The rest of target keeps what the
        // caller put there: zeros for mail, spaces for SNMP.
        std::memcpy(target, pages + info->sfOffset, static_cast<size_t>(std::min(width, info->sfSize)));
    }
}

// A one-byte field as a 32-bit number; fallback when the layout lacks it.
uint32_t FieldByte(const unsigned char *pages, int size, int table, int field, uint32_t fallback)
{
    const _SETUP_FIELD_INFO *info = Present(table, field, size);
    return info == nullptr ? fallback : pages[info->sfOffset];
}

// The four address bytes of a dotted IPv4 text, in dotted order; false for a
// text that does not parse and for 255.255.255.255.
bool ParseAddress(const char *text, char bytes[4])
{
    in_addr address{};
    // inet_pton refers to short forms such as "10.1" as well as non-numeric text. The INADDR_NONE
    // test refuses 255.255.255.255.
    if (text == nullptr || inet_pton(AF_INET, text, &address) != 1 || address.s_addr == INADDR_NONE) {
        return false;
    }
    std::memcpy(bytes, &address.s_addr, 4);  // network order is dotted order
    return true;
}

}  // namespace

uint32_t COrvlib::ReadSetupArea(unsigned char *pages, int size, int &table)
{
    const uint32_t status = OrvGetSetupPage(pages, size);
    if (status != ORV_SUCCESS) {
        return status;
    }
    // The pages are read before the layout index; table is set by OrvSetupLayout.
    return OrvSetupLayout(table);
}

uint32_t COrvlib::WriteTextField(int field, const char *text, int width)
{
    // The field is zero-filled to width. Text of width bytes or more is cut to width with no
    // terminator. text must not be null, as strlen reads it.
    std::vector<char> padded(static_cast<size_t>(width), 0);
    std::memcpy(padded.data(), text, std::min(std::strlen(text), padded.size()));
    return OrvWriteSetupData(field, padded.data(), width);
}

// ---- mail ----

uint32_t COrvlib::OrvGetMailInfo(_MAIL_CONFIG *config)
{
    DbgPrint("In COrvlib::OrvGetMailInfo");
    if (config == nullptr) {
        return GUI_INVALID_PARAMETER;
    }
    if (SysInfo.gsiHasNetwork == 0) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    // Mail reads the setup area's size, while the SNMP summary uses a larger buffer.
    std::vector<unsigned char> pages(ORV_SETUP_AREA_SIZE, 0);
    const int size = static_cast<int>(pages.size());
    int table = -1;
    const uint32_t status = ReadSetupArea(pages.data(), size, table);
    if (status != ORV_SUCCESS) {
        return status;
    }
    // The record is cleared only after a successful read, so a failure leaves the caller's config
    // unchanged.
    std::memset(config, 0, sizeof(*config));
    const unsigned char *p = pages.data();
    CopyField(p, size, table, SF_MAIL_SERVER_IP, config->mcSmtpIp, sizeof(config->mcSmtpIp));
    CopyField(p, size, table, SF_MAIL_ACCOUNT, config->mcAccount, sizeof(config->mcAccount));
    CopyField(p, size, table, SF_MAIL_PASSWORD, config->mcPassword, sizeof(config->mcPassword));
    CopyField(p, size, table, SF_MAIL_SENDER, &config->mcSender, sizeof(config->mcSender));
    for (int i = 0; i < ORV_MAIL_RECIPIENTS; ++i) {
        // Recipient i sits right after the sender, at field SF_MAIL_SENDER + 1 + i; recipient 0 is
        // at SF_MAIL_SENDER + 1.
        CopyField(p, size, table, SF_MAIL_SENDER + 1 + i, &config->mcMailTo[i], sizeof(config->mcMailTo[i]));
    }
    config->mcEventLevel = FieldByte(p, size, table, SF_MAIL_EVENT_LEVEL, 0);
    config->mcNoEventFor24Hours = FieldByte(p, size, table, SF_MAIL_NO_EVENT_24H, 0);
    return ORV_SUCCESS;
}

uint32_t COrvlib::OrvSetMailSmtpIp(char *ipText)
{
    DbgPrint("In COrvlib::OrvSetMailSmtpIp");
    if (SysInfo.gsiHasNetwork == 0) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    char address[4];
    // A null text fails here too, with ORV_PARAMETER_ERROR.
    if (!ParseAddress(ipText, address)) {
        return ORV_PARAMETER_ERROR;
    }
    return OrvWriteSetupData(SF_MAIL_SERVER_IP, address, sizeof(address));
}

uint32_t COrvlib::OrvSetMailSmtpLoginAccount(char *account, char *password)
{
    DbgPrint("In COrvlib::OrvSetMailSmtpLoginAccount");
    if (SysInfo.gsiHasNetwork == 0) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    uint32_t status = ORV_SUCCESS;
    // A null or too long account is skipped without an error. If both parts are skipped, the call
    // returns ORV_SUCCESS having written nothing.
    if (account != nullptr && std::strlen(account) <= MAIL_ACCOUNT_MAX) {
        status = WriteTextField(SF_MAIL_ACCOUNT, account, ORV_MAIL_ACCOUNT_SIZE);
        // A password written after a failed account write would report the
        // whole change as done.
        if (status != ORV_SUCCESS) {
            return status;
        }
    }
    if (password != nullptr && std::strlen(password) <= MAIL_PASSWORD_MAX) {
        status = WriteTextField(SF_MAIL_PASSWORD, password, ORV_MAIL_PASSWORD_SIZE);
    }
    return status;
}

uint32_t COrvlib::OrvSetMailAddr(unsigned int index, _MAIL_ADDR *address)
{
    DbgPrint("In COrvlib::OrvSetMailAddr");
    // Index 0 selects the sender field and 1 through ORV_MAIL_RECIPIENTS the recipients, matching
    // the layout OrvGetMailInfo reads.
    if (index > ORV_MAIL_RECIPIENTS || address == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    if (SysInfo.gsiHasNetwork == 0) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    // The address record is written as raw bytes, sizeof(_MAIL_ADDR) of them.
    return OrvWriteSetupData(SF_MAIL_SENDER + static_cast<int>(index), reinterpret_cast<const char *>(address),
                             sizeof(*address));
}

uint32_t COrvlib::OrvSetMailEvtLevel(unsigned int level)
{
    DbgPrint("In COrvlib::OrvSetMailEvtLevel");
    // Levels run from 0 to ORV_NOTIFY_LEVELS - 1; the range is checked before network support.
    if (level >= ORV_NOTIFY_LEVELS) {
        return ORV_PARAMETER_ERROR;
    }
    if (SysInfo.gsiHasNetwork == 0) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    const char data = static_cast<char>(level);
    return OrvWriteSetupData(SF_MAIL_EVENT_LEVEL, &data, 1);
}

uint32_t COrvlib::OrvSetMailNoEvtFor24Hours(unsigned int on)
{
    DbgPrint("In COrvlib::OrvSetMailNoEvtFor24Hours");
    if (SysInfo.gsiHasNetwork == 0) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    // Any nonzero value is stored as 1.
    const char data = on != 0 ? 1 : 0;
    return OrvWriteSetupData(SF_MAIL_NO_EVENT_24H, &data, 1);
}

// ---- SNMP ----

uint32_t COrvlib::OrvGetSnmpInfo(_SNMP_CONFIG *config)
{
    DbgPrint("In COrvlib::OrvGetSnmpInfo");
    if (config == nullptr) {
        return GUI_INVALID_PARAMETER;
    }
    std::vector<unsigned char> pages(SNMP_READ_BUFFER_SIZE, 0);
    const int size = static_cast<int>(pages.size());
    int table = -1;
    const uint32_t status = ReadSetupArea(pages.data(), size, table);
    if (status != ORV_SUCCESS) {
        return status;
    }
    // Fields the layout lacks read back as spaces here, unlike the zeros of the mail summary.
    std::memset(config, ' ', sizeof(*config));
    const unsigned char *p = pages.data();
    // The three addresses and the three ports lie one after the other.
    if (const _SETUP_FIELD_INFO *ip = Present(table, SF_SNMP_TRAP_IP1, size)) {
        // Copies the whole scTrapIp span from the first address's offset, which covers all three
        // addresses, but only when the entire span lies inside the pages read.
        if (ip->sfOffset + static_cast<int>(sizeof(config->scTrapIp)) <= size) {
            std::memcpy(config->scTrapIp, p + ip->sfOffset, sizeof(config->scTrapIp));
        }
    }
    if (const _SETUP_FIELD_INFO *port = Present(table, SF_SNMP_TRAP_PORT1, size)) {
        // Two bytes per port, starting at the first port's offset. The loop stops at the end of
        // the pages, leaving later ports as spaces.
        for (int i = 0; i < ORV_SNMP_TRAPS && port->sfOffset + 2 * i + 2 <= size; ++i) {
            std::memcpy(&config->scTrapPort[i], p + port->sfOffset + 2 * i, 2);
        }
    }
    CopyField(p, size, table, SF_SNMP_COMMUNITY, config->scCommunity, sizeof(config->scCommunity));
    CopyField(p, size, table, SF_SNMP_CONTACT, config->scContact, sizeof(config->scContact));
    CopyField(p, size, table, SF_SNMP_LOCATION, config->scLocation, sizeof(config->scLocation));
    CopyField(p, size, table, SF_SNMP_NAME, config->scName, sizeof(config->scName));
    config->scEventLevel = FieldByte(p, size, table, SF_SNMP_EVENT_LEVEL, 0);
    return ORV_SUCCESS;
}

uint32_t COrvlib::OrvSetSnmpTrapIp(unsigned int index, char *ipText)
{
    DbgPrint("In COrvlib::OrvSetSnmpTrapIp");
    if (SysInfo.gsiHasNetwork == 0) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    char address[4];
    // The index and the text are checked together; either failing gives ORV_PARAMETER_ERROR.
    if (index >= ORV_SNMP_TRAPS || !ParseAddress(ipText, address)) {
        return ORV_PARAMETER_ERROR;
    }
    return OrvWriteSetupData(SF_SNMP_TRAP_IP1 + static_cast<int>(index), address, sizeof(address));
}

uint32_t COrvlib::OrvSetSnmpTrapPort(unsigned int index, unsigned short port)
{
    DbgPrint("In COrvlib::OrvSetSnmpTrapPort");
    if (index >= ORV_SNMP_TRAPS) {
        return ORV_PARAMETER_ERROR;
    }
    // Low byte first: port 8080 (0x1F90) is stored as 0x90, 0x1F.
    const char data[2] = {static_cast<char>(port & 0xFF), static_cast<char>(port >> 8)};
    return OrvWriteSetupData(SF_SNMP_TRAP_PORT1 + static_cast<int>(index), data, sizeof(data));
}

uint32_t COrvlib::OrvSetSnmpCommunity(char *text)
{
    DbgPrint("In COrvlib::OrvSetSnmpCommunity");
    if (SysInfo.gsiHasNetwork == 0) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    if (text == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    // The community is zero-padded to its field size; longer text is cut to fit.
    return WriteTextField(SF_SNMP_COMMUNITY, text, ORV_SNMP_COMMUNITY_SIZE);
}

uint32_t COrvlib::OrvSetSnmpContact(char *text)
{
    DbgPrint("In COrvlib::OrvSetSnmpContact");
    if (SysInfo.gsiHasNetwork == 0) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    if (text == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    return WriteTextField(SF_SNMP_CONTACT, text, ORV_SNMP_TEXT_SIZE);
}

uint32_t COrvlib::OrvSetSnmpName(char *text)
{
    DbgPrint("In COrvlib::OrvSetSnmpName");
    if (SysInfo.gsiHasNetwork == 0) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    if (text == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    return WriteTextField(SF_SNMP_NAME, text, ORV_SNMP_TEXT_SIZE);
}

uint32_t COrvlib::OrvSetSnmpLocation(char *text)
{
    DbgPrint("In COrvlib::OrvSetSnmpLocation");
    if (SysInfo.gsiHasNetwork == 0) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    if (text == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    return WriteTextField(SF_SNMP_LOCATION, text, ORV_SNMP_TEXT_SIZE);
}

uint32_t COrvlib::OrvSetSnmpEvtLevel(unsigned int level)
{
    DbgPrint("In COrvlib::OrvSetSnmpEvtLevel");
    if (level >= ORV_NOTIFY_LEVELS) {
        return ORV_PARAMETER_ERROR;
    }
    if (SysInfo.gsiHasNetwork == 0) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    // The level goes out as a single byte.
    const char data = static_cast<char>(level);
    return OrvWriteSetupData(SF_SNMP_EVENT_LEVEL, &data, 1);
}
