// Controller settings kept in a setup field: each setter checks its value and
// writes the field through the memory channel.
#include "lib/COrvlib.h"
#include "lib/OrvTrace.h"
#include "wire/records/SetupRecords.h"

namespace {

// The controller's own range of service ports, refused for the network services.
constexpr unsigned short RESERVED_PORT_FIRST = 7168;
// Writes single settings into the controller's setup area through OrvWriteSetupData, which looks
// up the field in the layout and sends it over the memory channel. Byte settings go through
// WriteSettingByte, which accepts only values below a per-setting limit. The HTTP, Telnet and SMTP
// ports go through WriteServicePort, which needs a controller with network support and writes the
// port as two bytes, low byte first.
constexpr unsigned short RESERVED_PORT_LAST = 8191;

}  // namespace

uint32_t COrvlib::WriteSettingByte(int field, unsigned char value, unsigned char limit)
{
    // The limit is exclusive: stagger power-on with limit 13 accepts 0 to 12, and the settings
    // with limit 2 accept only 0 and 1.
    if (value >= limit) {
        return ORV_PARAMETER_ERROR;
    }
    const char data = static_cast<char>(value);
    return OrvWriteSetupData(field, &data, 1);
}

uint32_t COrvlib::WriteServicePort(int field, unsigned short port)
{
    // Without network support nothing is checked or written.
    if (SysInfo.gsiHasNetwork == 0) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    // Port 0 and the whole range 7168 to 8191 are refused; e.g. 8191 fails while 8192 goes
    // through.
    if (port == 0 || (port >= RESERVED_PORT_FIRST && port <= RESERVED_PORT_LAST)) {
        return ORV_PARAMETER_ERROR;
    }
    // The port is written low byte first: 8192 becomes bytes 0x00, 0x20 and 80 becomes 0x50, 0x00.
    const char data[2] = {static_cast<char>(port & 0xFF), static_cast<char>(port >> 8)};
    return OrvWriteSetupData(field, data, sizeof(data));
}

uint32_t COrvlib::OrvSetStaggerPowerOn(unsigned char value)
{
    DbgPrint("In COrvlib::OrvSetStaggerPowerOn");
    return WriteSettingByte(SF_STAGGER_POWER_ON, value, 13);
}

uint32_t COrvlib::OrvSetDiskCache(unsigned char value)
{
    DbgPrint("In COrvlib::OrvSetDiskCache");
    return WriteSettingByte(SF_DISK_WRITE_CACHE, value, 3);
}

uint32_t COrvlib::OrvSetHddReadAhead(unsigned char value)
{
    DbgPrint("In COrvlib::OrvSetHddReadAhead");
    return WriteSettingByte(SF_HDD_READ_AHEAD, value, 3);
}

uint32_t COrvlib::OrvSetTruncateMode(unsigned char value)
{
    DbgPrint("In COrvlib::OrvSetTruncateMode");
    return WriteSettingByte(SF_TRUNCATE_MODE, value, 3);
}

uint32_t COrvlib::OrvSetHTTPPort(unsigned short port)
{
    DbgPrint("In COrvlib::OrvSetHTTPPort");
    return WriteServicePort(SF_HTTP_PORT, port);
}

uint32_t COrvlib::OrvSetTelnetPort(unsigned short port)
{
    DbgPrint("In COrvlib::OrvSetTelnetPort");
    return WriteServicePort(SF_TELNET_PORT, port);
}

uint32_t COrvlib::OrvSetSMTPPort(unsigned short port)
{
    DbgPrint("In COrvlib::OrvSetSMTPPort");
    return WriteServicePort(SF_SMTP_PORT, port);
}

uint32_t COrvlib::OrvSetAutoActivate(unsigned char value)
{
    DbgPrint("In COrvlib::OrvSetAutoActivate");
    return WriteSettingByte(SF_AUTO_ACTIVATE, value, 2);
}

uint32_t COrvlib::OrvSetSMARTHddPoll(unsigned char value)
{
    DbgPrint("In COrvlib::OrvSetSMARTHddPoll");
    return WriteSettingByte(SF_SMART_POLLING, value, 2);
}

uint32_t COrvlib::OrvSetHddSpinDownMode(unsigned char value)
{
    DbgPrint("In COrvlib::OrvSetHddSpinDownMode");
    return WriteSettingByte(SF_SPIN_DOWN, value, 10);
}

uint32_t COrvlib::OrvSetEmptyHddSlotLed(unsigned char value)
{
    DbgPrint("In COrvlib::OrvSetEmptyHddSlotLed");
    return WriteSettingByte(SF_EMPTY_SLOT_LED, value, 2);
}

uint32_t COrvlib::OrvSetCpuFanDetection(unsigned char value)
{
    DbgPrint("In COrvlib::OrvSetCpuFanDetection");
    return WriteSettingByte(SF_CPU_FAN_DETECTION, value, 2);
}
