// The password read and the unit serial numbers of the COrvlibALL layer.
#include <cstring>

#include "lib/COrvlibALL.h"
#include "lib/OrvTrace.h"
#include "wire/records/SetupRecords.h"

namespace {

constexpr int PASSWORD_FIELD_LEN = 15;
constexpr int UNIT_SERIAL_LEN = 16;

}  // namespace

// Each OrvReadSetupData call reads all setup pages again, so the characters and their stored
// length come from two separate reads.
uint32_t COrvlibALL::OrvGetPassword(char *password, int size)
{
    DbgPrint("In COrvlibALL::OrvGetPassword");
    if (password == nullptr || size == 0) {
        return ORV_PARAMETER_ERROR;
    }
    char characters[PASSWORD_FIELD_LEN] = {};
    int length = 0;
    uint32_t status = OrvReadSetupData(SF_PASSWORD, characters, sizeof(characters), &length);
    if (status != ORV_SUCCESS) {
        return status;
    }
    char stored = 0;
    status = OrvReadSetupData(SF_PASSWORD_LENGTH, &stored, 1, &length);
    if (status != ORV_SUCCESS) {
        return status;
    }
    const int storedLength = static_cast<unsigned char>(stored);
    // A length beyond the field is damaged data, not a reason to read past the field.
    if (storedLength > PASSWORD_FIELD_LEN) {
        return ORV_INVALID_DATA;
    }
    // The stored length, not the field width, decides the room needed: a stored length of 8 with
    // size 6 is refused, while size 6 holds a stored length of 5.
    if (size < storedLength) {
        return ORV_PARAMETER_ERROR;
    }
    // Only storedLength bytes are copied and no terminator is added; bytes of password beyond them
    // are left as they were.
    std::memcpy(password, characters, static_cast<size_t>(storedLength));
    return ORV_SUCCESS;
}

uint32_t COrvlibALL::OrvSetUnitSerial(char *serial, int length)
{
    DbgPrint("In COrvlibALL::OrvSetUnitSerial");
    if (serial == nullptr || length < 1 || length > UNIT_SERIAL_LEN) {
        return ORV_PARAMETER_ERROR;
    }
    char field[UNIT_SERIAL_LEN + 1] = {};
    // The serial is space-padded to the full 16 bytes, so "AB12" with length 4 goes out as "AB12"
    // followed by 12 spaces.
    std::memset(field, ' ', UNIT_SERIAL_LEN);
    std::memcpy(field, serial, static_cast<size_t>(length));
    if (IsEnclosure()) {
        return SendSerialRequest(ORV_CMD_SET_UNIT_SERIAL, field, UNIT_SERIAL_LEN);
    }
    return OrvWriteSetupData(SF_UNIT_SERIAL, field, UNIT_SERIAL_LEN);
}

uint32_t COrvlibALL::OrvSetEnclosureUnitSerialNumber(char *serial, int)
{
    DbgPrint("In COrvlibALL::OrvSetEnclosureUnitSerialNumber");
    // strnlen stops at 17, so an unterminated serial longer than 16 is caught without scanning
    // further; the length argument is ignored.
    if (serial == nullptr || serial[0] == '\0' || strnlen(serial, UNIT_SERIAL_LEN + 1) > UNIT_SERIAL_LEN) {
        return ORV_PARAMETER_ERROR;
    }
    if (!IsEnclosure()) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    return SendSerialRequest(ORV_CMD_SET_UNIT_SERIAL, serial, static_cast<int>(std::strlen(serial)));
}
