// Controller settings with a command code of their own: identity strings, MAC
// address, beeper, host mode, rebuild priority, ATA mode, network address,
// terminal port, password and the identify check.
#include <arpa/inet.h>
#include <cctype>
#include <cstring>

#include "lib/COrvlib.h"
#include "lib/OrvTrace.h"
#include "wire/records/SetupRecords.h"

namespace {

// Sends controller settings that each have a command code of their own, all through SendSetting,
// which drops the reply and returns only the exchange status. A setter whose arguments fail its
// checks returns ORV_PARAMETER_ERROR without sending anything. The identity setters build their
// requests in a Params buffer. Vendor, model and MAC requests start with the vendor access code
// and ORV_ACCESS_CODE_LEN fill bytes, and the serial request starts with the serial code; each
// then carries the value padded to its fixed width. OrvIdentify and IsEnclosure instead read the
// identify string and compare its first 20 bytes with the two product names.
constexpr int SERIAL_FIELD_LEN = 16;
constexpr int VENDOR_FIELD_LEN = 40;
constexpr int MODEL_FIELD_LEN = 8;
constexpr int MAC_LEN = 6;
constexpr int PASSWORD_MAX = 15;
constexpr int IDENTIFY_STRING_SIZE = 44;
constexpr int PRODUCT_TEXT_LEN = 20;
constexpr char RAID_PRODUCT[] = "Orvan RAID Subsystem";
constexpr char JBOD_PRODUCT[] = "Orvan JBOD Subsystem";
constexpr unsigned char ATA_REVERSED_CONTROLLER = 1;
constexpr unsigned char ATA_MODE_MAX = 3;

// Request parameters put together piece by piece; never longer than the largest request here.
class Params {
public:
    Params &Byte(unsigned char value)
    {
        // Each call appends at length_, so the order of calls is the order of the bytes on the
        // wire; callers must keep each request within the 64 bytes of bytes_.
        bytes_[length_++] = value;
        return *this;
    }
    Params &Text(const char *text, int count)
    {
        std::memcpy(bytes_ + length_, text, static_cast<size_t>(count));
        length_ += count;
        return *this;
    }
    // count bytes of text, then pad up to width bytes.
    Params &Padded(const char *text, int count, int width, unsigned char pad)
    {
        Text(text, count);
        // width - count is the pad length; e.g. serial "AB12" with width 16 gets 12 spaces, and
        // count must not exceed width.
        std::memset(bytes_ + length_, pad, static_cast<size_t>(width - count));
        length_ += width - count;
        return *this;
    }
    // text, then pad up to width bytes.
    Params &Padded(const char *text, int width, unsigned char pad)
    {
        // This form measures text with strlen; passing "" gives width pad bytes alone, which is
        // how the fill field after the access code is built.
        const int used = static_cast<int>(std::strlen(text));
        Text(text, used);
        std::memset(bytes_ + length_, pad, static_cast<size_t>(width - used));
        length_ += width - used;
        return *this;
    }
    unsigned char *Data() { return bytes_; }
    int Length() const { return length_; }

private:
    unsigned char bytes_[64] = {};
    int length_ = 0;
};

bool IsAlphanumeric(const char *text)
{
    // An empty string passes, so this check never refuses an empty password.
    for (; *text != '\0'; ++text) {
        if (std::isalnum(static_cast<unsigned char>(*text)) == 0) {
            return false;
        }
    }
    return true;
}

bool LengthIn(const char *text, size_t low, size_t high)
{
    if (text == nullptr) {
        return false;
    }
    // strnlen stops at high + 1, so an overlong string is seen as too long without being scanned
    // further; e.g. with high 16 a 20-character serial measures 17 and is refused, and a null text
    // is refused too.
    const size_t length = strnlen(text, high + 1);
    return length >= low && length <= high;
}

Params VendorCodeHead()
{
    Params params;
    // The head is a length byte equal to ORV_ACCESS_CODE_LEN followed by the vendor access code
    // itself.
    params.Byte(ORV_ACCESS_CODE_LEN).Text(ORV_VENDOR_CODE, ORV_ACCESS_CODE_LEN);
    return params;
}

}  // namespace

uint32_t COrvlib::SendSetting(unsigned char cmd, const void *params, int length)
{
    unsigned char reply[16];
    int retLen = 0;
    // The reply lands in a 16-byte buffer and is dropped, and retLen is ignored as well, so only
    // the exchange status reaches the caller.
    return OrvCmdReadWrite(cmd, const_cast<void *>(params), length, reply, sizeof(reply), retLen,
                           ORV_TIMEOUT_DEFAULT_MS);
}

uint32_t COrvlib::SendSerialRequest(unsigned char cmd, const char *serial, int length)
{
    Params params;
    params.Byte(ORV_SERIAL_CODE_LEN - 1).Text(ORV_SERIAL_CODE, ORV_SERIAL_CODE_LEN);
    // The serial follows the serial code and is space-padded to 16 bytes.
    params.Padded(serial, length, SERIAL_FIELD_LEN, ' ');
    return SendSetting(cmd, params.Data(), params.Length());
}

uint32_t COrvlib::OrvSetSerial(char *serial)
{
    DbgPrint("In COrvlib::OrvSetSerial");
    if (!LengthIn(serial, 1, SERIAL_FIELD_LEN)) {
        return ORV_PARAMETER_ERROR;
    }
    // LengthIn has already bounded the string to 1 to 16 characters, so the length passed never
    // exceeds the 16-byte field.
    return SendSerialRequest(ORV_CMD_SET_SERIAL, serial, static_cast<int>(std::strlen(serial)));
}

uint32_t COrvlib::OrvSetVendor(char *vendor)
{
    DbgPrint("In COrvlib::OrvSetVendor");
    if (!LengthIn(vendor, 1, VENDOR_FIELD_LEN)) {
        DbgPrint("OrvSetVendor: ORV_PARAMETER_ERROR(strlen(szVerdorName) > 40)");
        return ORV_PARAMETER_ERROR;
    }
    Params params = VendorCodeHead();
    // The layout is the access-code head, ORV_ACCESS_CODE_LEN spaces, then the vendor space-padded
    // to 40; e.g. "ACME" gets 36 trailing spaces.
    params.Padded("", ORV_ACCESS_CODE_LEN, ' ').Padded(vendor, VENDOR_FIELD_LEN, ' ');
    return SendSetting(ORV_CMD_SET_VENDOR, params.Data(), params.Length());
}

uint32_t COrvlib::OrvSetModel(char *model)
{
    DbgPrint("In COrvlib::OrvSetModel");
    if (!LengthIn(model, 1, MODEL_FIELD_LEN)) {
        DbgPrint("OrvSetModel: ORV_PARAMETER_ERROR(strlen(szModelName) > 8)");
        return ORV_PARAMETER_ERROR;
    }
    Params params = VendorCodeHead();
    params.Padded("", ORV_ACCESS_CODE_LEN, ' ').Padded(model, MODEL_FIELD_LEN, ' ');
    return SendSetting(ORV_CMD_SET_MODEL, params.Data(), params.Length());
}

uint32_t COrvlib::OrvSetMacAddr(char *mac)
{
    DbgPrint("In COrvlib::OrvSetMacAddr");
    if (mac == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    Params params = VendorCodeHead();
    // mac is six raw bytes, not text: exactly six are copied whatever they hold, and the fill
    // field before them is zero bytes rather than spaces.
    params.Padded("", ORV_ACCESS_CODE_LEN, 0).Text(mac, MAC_LEN);
    return SendSetting(ORV_CMD_SET_MAC, params.Data(), params.Length());
}

uint32_t COrvlib::OrvIdentify()
{
    DbgPrint("In COrvlib::OrvIdentify");
    char text[IDENTIFY_STRING_SIZE] = {};
    if (OrvGetIdentifyString(text) != ORV_SUCCESS) {
        return ORV_FAILURE;
    }
    // Only the 20 bytes of the product name, without a terminator, are compared, so anything after
    // the name in the identify string does not matter.
    const bool known = std::memcmp(text, RAID_PRODUCT, PRODUCT_TEXT_LEN) == 0 ||
                       std::memcmp(text, JBOD_PRODUCT, PRODUCT_TEXT_LEN) == 0;
    return known ? ORV_SUCCESS : ORV_FAILURE;
}

bool COrvlib::IsEnclosure()
{
    char text[IDENTIFY_STRING_SIZE] = {};
    // A failed identify read counts as not an enclosure.
    return OrvGetIdentifyString(text) == ORV_SUCCESS && std::memcmp(text, JBOD_PRODUCT, PRODUCT_TEXT_LEN) == 0;
}

uint32_t COrvlib::OrvMuteBeeper()
{
    DbgPrint("In COrvlib::OrvMuteBeeper");
    return SendSetting(ORV_CMD_MUTE_BEEPER, nullptr, 0);
}

uint32_t COrvlib::OrvSetBeeper(unsigned char on)
{
    DbgPrint("In COrvlib::OrvSetBeeper");
    if (on > 1) {
        return ORV_PARAMETER_ERROR;
    }
    return SendSetting(ORV_CMD_SET_BEEPER, &on, 1);
}

uint32_t COrvlib::OrvSetHostMode(unsigned char mode)
{
    DbgPrint("In COrvlib::OrvSetHostMode");
    if (mode > 1) {
        return ORV_PARAMETER_ERROR;
    }
    return SendSetting(ORV_CMD_SET_HOST_MODE, &mode, 1);
}

uint32_t COrvlib::OrvSetRebuildPriority(unsigned char priority)
{
    DbgPrint("In COrvlib::OrvSetRebuildPriority");
    if (priority >= 4) {
        return ORV_PARAMETER_ERROR;
    }
    return SendSetting(ORV_CMD_SET_REBUILD_PRIORITY, &priority, 1);
}

uint32_t COrvlib::OrvSetMaxAtaMode(unsigned char mode)
{
    DbgPrint("In COrvlib::OrvSetMaxAtaMode");
    // Controllers of kind 1 number the modes the other way round.
    if (SysInfo.gsiControllerType == ATA_REVERSED_CONTROLLER) {
        if (mode > ATA_MODE_MAX) {
            return ORV_PARAMETER_ERROR;
        }
        // E.g. mode 1 is sent as 2 and mode 3 as 0; on any other controller the mode is sent
        // unchecked and unchanged.
        mode = static_cast<unsigned char>(ATA_MODE_MAX - mode);
    }
    return SendSetting(ORV_CMD_SET_MAX_ATA_MODE, &mode, 1);
}

uint32_t COrvlib::OrvSetDhcpIp(unsigned char dhcp, unsigned char *ipText)
{
    DbgPrint("In COrvlib::OrvSetDhcpIp");
    in_addr address{};
    if (ipText == nullptr || inet_pton(AF_INET, reinterpret_cast<const char *>(ipText), &address) != 1 ||
        address.s_addr == INADDR_NONE) {
        return ORV_PARAMETER_ERROR;
    }
    Params params;
    params.Byte(dhcp).Text(reinterpret_cast<const char *>(&address.s_addr), 4);  // network order = dotted order
    return SendSetting(ORV_CMD_SET_DHCP_IP, params.Data(), params.Length());
}

uint32_t COrvlib::OrvSetTermPort(unsigned char port, unsigned char baudRate, unsigned char stopBit)
{
    DbgPrint("In COrvlib::OrvSetTermPort");
    if (port != 0 && port != 1) {
        DbgPrint("OrvSetRaidTermPort: ORV_PARAMETER_ERROR(nPort != 0 && nPort != 1)");
        return ORV_PARAMETER_ERROR;
    }
    if (baudRate > 7) {
        DbgPrint("OrvSetRaidTermPort: ORV_PARAMETER_ERROR(nBaudRate > 7)");
        return ORV_PARAMETER_ERROR;
    }
    if (stopBit != 0 && stopBit != 1) {
        DbgPrint("OrvSetRaidTermPort: ORV_PARAMETER_ERROR(nStopBit != 0 && nStopBit != 1)");
        return ORV_PARAMETER_ERROR;
    }
    // The third byte is always 1 and the last two are always 0; only port, baud rate and stop bit
    // come from the caller.
    const unsigned char params[6] = {port, baudRate, 1, stopBit, 0, 0};
    return SendSetting(ORV_CMD_SET_TERM_PORT, params, sizeof(params));
}

uint32_t COrvlib::SendPasswordRequest(unsigned char cmd, const char *password)
{
    Params params;
    // The request is a length byte, then the password zero-padded to 15 bytes, 16 bytes in all; an
    // empty password sends 0 followed by 15 zeros.
    params.Byte(static_cast<unsigned char>(std::strlen(password))).Padded(password, PASSWORD_MAX, 0);
    return SendSetting(cmd, params.Data(), params.Length());
}

uint32_t COrvlib::OrvSetPassword(char *password)
{
    DbgPrint("In COrvlib::OrvSetPassword");
    if (password == nullptr) {
        DbgPrint("OrvSetPassword: ORV_PARAMETER_ERROR(szNewPasswordString == NULL)");
        return ORV_PARAMETER_ERROR;
    }
    // The lower bound of 0 lets an empty password through; LengthIn would also refuse null, so the
    // check above only adds its own trace message.
    if (!LengthIn(password, 0, PASSWORD_MAX)) {
        DbgPrint("OrvSetPassword: ORV_PARAMETER_ERROR(strlen(szNewPasswordString) > 15)");
        return ORV_PARAMETER_ERROR;
    }
    // Setting a password requires letters and digits only, while checking one does not.
    if (!IsAlphanumeric(password)) {
        return ORV_PARAMETER_ERROR;
    }
    return SendPasswordRequest(ORV_CMD_SET_PASSWORD, password);
}

uint32_t COrvlib::OrvChkPassword(char *password)
{
    DbgPrint("In COrvlib::OrvChkPassword");
    if (password == nullptr) {
        DbgPrint("OrvChkPassword: ORV_PARAMETER_ERROR(szPassword == NULL)");
        return ORV_PARAMETER_ERROR;
    }
    if (!LengthIn(password, 0, PASSWORD_MAX)) {
        DbgPrint("OrvChkPassword: ORV_PARAMETER_ERROR(strlen(szPassword) > 15)");
        return ORV_PARAMETER_ERROR;
    }
    return SendPasswordRequest(ORV_CMD_CHECK_PASSWORD, password);
}

uint32_t COrvlib::OrvLogOut()
{
    DbgPrint("In COrvlib::OrvLogOut");
    return SendSetting(ORV_CMD_LOGOUT, nullptr, 0);
}
