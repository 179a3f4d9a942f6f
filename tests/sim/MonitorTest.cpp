// The hardware monitor reply of channel controllers and the ORV-7105, and the
// enclosure reads of SAS controllers (command 0x1B).
#include <gtest/gtest.h>

#include "lib/OrvStatus.h"
#include "tests/sim/SimTestSupport.h"
#include "wire/records/MonitorRecords.h"

namespace {
// Little-endian. at() throws past the end, so a short reply fails the test instead of reading out
// of range.
uint16_t U16(const std::vector<uint8_t> &b, size_t at)
{
    return uint16_t(b.at(at) | b.at(at + 1) << 8);
}

// Assembled unsigned and then cast, so the bytes EC FF FF FF give -20, as the second enclosure's
// temperature expects.
int32_t I32(const std::vector<uint8_t> &b, size_t at)
{
    return int32_t(uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
                   uint32_t(b.at(at + 3)) << 24);
}

// The channel monitor reply taken apart by its counts.
struct sMonitor {
    // Fan speeds, one two-byte value per fan.
    std::vector<uint16_t> fans;
    // Two two-byte values per voltage, kept in reply order.
    std::vector<std::pair<uint16_t, uint16_t>> voltages;
    std::vector<uint8_t> temps;
    std::vector<uint8_t> powers;
    // Whatever follows the counted sections.
    std::vector<uint8_t> tail;
};

// Bytes 0 to 3 count fans, voltages, temperatures and power supplies. After them come the fans (2
// bytes each), the voltages (4 bytes each), then one byte per temperature and per power supply.
// For sata, 1 fan, 9 voltages, 17 temperatures and 0 powers end at byte 4+2+36+17 = 59, and the
// last 4 bytes form the tail.
sMonitor Decode(const std::vector<uint8_t> &b)
{
    sMonitor m;
    size_t at = 4;
    for (int i = 0; i < b.at(0); i++, at += 2) {
        m.fans.push_back(U16(b, at));
    }
    for (int i = 0; i < b.at(1); i++, at += 4) {
        m.voltages.emplace_back(U16(b, at), U16(b, at + 2));
    }
    m.temps.assign(b.begin() + at, b.begin() + at + b.at(2));
    at += b.at(2);
    m.powers.assign(b.begin() + at, b.begin() + at + b.at(3));
    at += b.at(3);
    m.tail.assign(b.begin() + at, b.end());
    return m;
}

// Entry i is the i-th fixed slot of ENC_NAME_SIZE bytes, cut at its first NUL.
std::string Name(const std::vector<uint8_t> &body, size_t i)
{
    std::string text(body.begin() + i * ENC_NAME_SIZE, body.begin() + (i + 1) * ENC_NAME_SIZE);
    return text.substr(0, text.find('\0'));
}
}  // namespace

TEST(MonitorTest, SataMonitorWithDriveTemperaturesAndBattery)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    CSimEngine engine(model);
    sReply reply = Ask(engine, ORV_CMD_HWMON);
    ASSERT_FALSE(reply.isStatus);
    sMonitor m = Decode(reply.body);
    EXPECT_EQ(m.fans, (std::vector<uint16_t>{3245}));
    ASSERT_EQ(m.voltages.size(), 9u);
    EXPECT_EQ(m.voltages[0], std::make_pair(uint16_t(12000), uint16_t(12160)));
    EXPECT_EQ(m.voltages[8], std::make_pair(uint16_t(900), uint16_t(904)));
    // The older layout of board type 8: the controller temperature, then one
    // per channel (0 for an empty one).
    ASSERT_EQ(m.temps.size(), 1u + 16u);
    EXPECT_EQ(m.temps[0], 48);
    EXPECT_EQ(m.temps[1], 34);
    EXPECT_EQ(m.temps[1 + 7], 30);
    EXPECT_EQ(m.temps[1 + 8], 0);
    EXPECT_TRUE(m.powers.empty());
    // The sata profile ends with four more bytes, while the old profile has none (next test).
    EXPECT_EQ(m.tail, (std::vector<uint8_t>{0x55, 0xAA, 0x01, 100}));
}

TEST(MonitorTest, OldMonitorHasNoTail)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("old", model));
    CSimEngine engine(model);
    sMonitor m = Decode(Ask(engine, ORV_CMD_HWMON).body);
    // The second fan slot exists but reports HWMON_FAN_NOT_AVAILABLE.
    EXPECT_EQ(m.fans, (std::vector<uint16_t>{4218, HWMON_FAN_NOT_AVAILABLE}));
    EXPECT_EQ(m.voltages.size(), 3u);
    // One controller temperature, then one per channel of the eight-channel old profile.
    EXPECT_EQ(m.temps.size(), 1u + 8u);
    EXPECT_EQ(m.temps[0], 38);
    EXPECT_TRUE(m.tail.empty());
}

TEST(MonitorTest, Orv7105MonitorRecord)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("ext7105", model));
    CSimEngine engine(model);
    sReply reply = Ask(engine, ORV_CMD_HWMON);
    ASSERT_FALSE(reply.isStatus);
    // Bounding the size by the struct first keeps the memcpy inside mon. The zero-initialised
    // struct leaves any bytes not sent at 0.
    ASSERT_LE(reply.body.size(), sizeof(_HWMON_7105));
    ASSERT_EQ(reply.body.size(), 24u);
    _HWMON_7105 mon{};
    memcpy(&mon, reply.body.data(), reply.body.size());
    // Unary + promotes the byte fields to int, so failures print numbers rather than characters.
    EXPECT_EQ(+mon.hm7Counts.hmhFans, 1);
    EXPECT_EQ(+mon.hm7Counts.hmhVoltages, 4);
    EXPECT_EQ(+mon.hm7Counts.hmhTemps, 2);
    EXPECT_EQ(+mon.hm7FanSpeed, 2903);
    // The four voltage values are read at offsets 8, 12, 16 and 20, four bytes apart.
    EXPECT_EQ(U16(reply.body, 8), 12048);
    EXPECT_EQ(U16(reply.body, 12), 4992);
    EXPECT_EQ(U16(reply.body, 16), 3312);
    EXPECT_EQ(U16(reply.body, 20), 1504);
    EXPECT_EQ(+mon.hm7ControllerTemp, 39);
    EXPECT_EQ(+mon.hm7BackplaneTemp, 31);
}

TEST(MonitorTest, EnclosurePropertyDescriptorsAndValues)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sas", model));
    CSimEngine engine(model);
    // The parameters are the enclosure index, then the read kind; As converts the reply body to
    // the record.
    sGUI_ENC_PROPERTY property = As<sGUI_ENC_PROPERTY>(Ask(engine, ORV_CMD_HWMON, {0, ENC_PROPERTY}));
    // Text keeps the full field width, so the vendor's padding spaces are part of the value.
    EXPECT_EQ(Text(property.gepVendor, 8), "ORVAN   ");
    EXPECT_EQ(Text(property.gepProduct, 16), "SAS Backplane 12");
    EXPECT_EQ(Text(property.gepRevision, 4), "0105");
    EXPECT_EQ(+property.gepType, 1);
    EXPECT_EQ(+property.gepSlots, 12);
    EXPECT_EQ(+property.gepVoltages, 2);
    EXPECT_EQ(+property.gepFans, 2);
    EXPECT_EQ(+property.gepPowers, 2);
    EXPECT_EQ(+property.gepTemps, 2);

    // The third byte picks the sensor class, and the reply holds one name slot per item: 12 slots
    // give 12 × ENC_NAME_SIZE bytes.
    sReply slots = Ask(engine, ORV_CMD_HWMON, {0, ENC_DESCRIPTOR, ENC_DESC_SLOTS});
    ASSERT_EQ(slots.body.size(), 12u * ENC_NAME_SIZE);
    EXPECT_EQ(Name(slots.body, 0), "SLOT 01");
    EXPECT_EQ(Name(slots.body, 11), "SLOT 12");
    sReply voltages = Ask(engine, ORV_CMD_HWMON, {0, ENC_DESCRIPTOR, ENC_DESC_VOLTAGES});
    ASSERT_EQ(voltages.body.size(), 2u * ENC_NAME_SIZE);
    EXPECT_EQ(Name(voltages.body, 1), "Enclosure +12V");
    EXPECT_EQ(Name(Ask(engine, ORV_CMD_HWMON, {0, ENC_DESCRIPTOR, ENC_DESC_TEMPS}).body, 0), "Backplane Temp");
    // Class 5 is unknown, and leaving out the class byte is refused the same way.
    EXPECT_EQ(Ask(engine, ORV_CMD_HWMON, {0, ENC_DESCRIPTOR, 5}).status, GUI_INVALID_PARAMETER);
    EXPECT_EQ(Ask(engine, ORV_CMD_HWMON, {0, ENC_DESCRIPTOR}).status, GUI_INVALID_PARAMETER);

    // Blocks of 8 bytes per sensor, values in the first half: voltages,
    // fans, power supplies, temperatures.
    sReply values = Ask(engine, ORV_CMD_HWMON, {0, ENC_SENSOR_VALUES, 0});
    // Eight sensors, two of each class, fill 64 bytes. Each class takes 16 bytes with its two
    // values at the start, four bytes each: voltages at 0 and 4, fans at 16 and 20, powers at 32
    // and 36, temperatures at 48 and 52. Byte 8 reads 0.
    ASSERT_EQ(values.body.size(), 8u * 8u);
    EXPECT_EQ(I32(values.body, 0), 5020);
    EXPECT_EQ(I32(values.body, 4), 12080);
    EXPECT_EQ(I32(values.body, 8), 0);
    EXPECT_EQ(I32(values.body, 16), 3600);
    EXPECT_EQ(I32(values.body, 20), 3650);
    EXPECT_EQ(I32(values.body, 32), 1);
    EXPECT_EQ(I32(values.body, 48), 34);
    EXPECT_EQ(I32(values.body, 52), 46);
    // Enclosure index 1 is the second enclosure, with its own sensor values.
    sReply second = Ask(engine, ORV_CMD_HWMON, {1, ENC_SENSOR_VALUES, 0});
    EXPECT_EQ(I32(second.body, 36), 0);    // a failed power supply
    EXPECT_EQ(I32(second.body, 52), -20);  // a temperature sensor that reads nothing
}

TEST(MonitorTest, ControllerAnswersAsTheEnclosureAfterTheLast)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sas", model));
    CSimEngine engine(model);
    // The sas profile has enclosures 0 and 1, so index 2 is answered by the controller itself,
    // with no slots; index 3 is refused further down.
    sGUI_ENC_PROPERTY own = As<sGUI_ENC_PROPERTY>(Ask(engine, ORV_CMD_HWMON, {2, ENC_PROPERTY}));
    EXPECT_EQ(+own.gepSlots, 0);
    EXPECT_EQ(+own.gepVoltages, 5);
    EXPECT_EQ(+own.gepFans, 1);
    EXPECT_EQ(+own.gepPowers, 2);
    EXPECT_EQ(+own.gepTemps, 2);
    EXPECT_EQ(Name(Ask(engine, ORV_CMD_HWMON, {2, ENC_DESCRIPTOR, ENC_DESC_TEMPS}).body, 1), "Ctrl Temperature");
    EXPECT_EQ(Name(Ask(engine, ORV_CMD_HWMON, {2, ENC_DESCRIPTOR, ENC_DESC_POWERS}).body, 1), "PSU B");
    // The engine reads the model on each request, so clearing the list after the engine exists
    // still changes the reply.
    model.controllerUnit.monitor.powers.clear();
    // An empty class answers No More Data rather than an empty body.
    EXPECT_EQ(Ask(engine, ORV_CMD_HWMON, {2, ENC_DESCRIPTOR, ENC_DESC_POWERS}).status, GUI_NO_MORE_DATA);
    // The battery byte comes padded, so that a charge of 75 % is no status.
    model.controllerUnit.monitor.battery = 75;
    EXPECT_EQ(Ask(engine, ORV_CMD_HWMON, {2, ENC_BATTERY, 0}).body, (std::vector<uint8_t>{75, 0, 0, 0}));
    // Enclosures without a battery answer "Unsupported Command.".
    EXPECT_EQ(Ask(engine, ORV_CMD_HWMON, {0, ENC_BATTERY, 0}).status, GUI_UNSUPPORTED_COMMAND);
    EXPECT_EQ(Ask(engine, ORV_CMD_HWMON, {3, ENC_PROPERTY}).status, GUI_INVALID_PARAMETER);
    // Read kind 9 is unknown.
    EXPECT_EQ(Ask(engine, ORV_CMD_HWMON, {0, 9, 0}).status, GUI_INVALID_PARAMETER);
}

TEST(MonitorTest, ChannelControllersHaveNoEnclosureReads)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    CSimEngine engine(model);
    // A channel controller refuses enclosure reads outright. A lone index byte is refused as a bad
    // parameter, while no parameters at all give the monitor reply.
    EXPECT_EQ(Ask(engine, ORV_CMD_HWMON, {0, ENC_PROPERTY}).status, GUI_UNSUPPORTED_COMMAND);
    EXPECT_EQ(Ask(engine, ORV_CMD_HWMON, {0}).status, GUI_INVALID_PARAMETER);
}
