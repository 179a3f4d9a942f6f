// SAS enclosures: property, descriptor, sensor values and battery.
#include <gtest/gtest.h>

#include "tests/lib/InfoReplies.h"

namespace {

using namespace info_test;

// Controller shape shared by every SAS test here; a `Controller` built without it stands for a
// controller that answers each enclosure call with GUI_UNSUPPORTED_COMMAND.
const Shape kSas{3, 0, 2, 16, 16};

// A property record; counts are slots, voltages, fans, powers, temperatures.
Bytes PropertyBody(uint8_t type, uint8_t slots, uint8_t voltages, uint8_t fans, uint8_t powers, uint8_t temps)
{
    // 64-byte property record: vendor, product and revision texts at offsets 0, 8 and 24, the type
    // at 28 and the five counts at 30 to 34, in parameter order; byte 29 and the tail stay zero.
    Bytes body(64, 0);
    PutText(body, 0, "ORVAN");
    PutText(body, 8, "SAS EXPANDER");
    PutText(body, 24, "0110");
    body[28] = type;
    body[30] = slots;
    body[31] = voltages;
    body[32] = fans;
    body[33] = powers;
    body[34] = temps;
    return body;
}

Bytes Names(const std::vector<std::string> &names)
{
    // One 24-byte entry per name, so two names take 48 bytes; the zero fill left after each name
    // ends it as a C string.
    Bytes body(names.size() * 24, 0);
    for (size_t i = 0; i < names.size(); ++i) {
        PutText(body, i * 24, names[i]);
    }
    return body;
}

TEST(EnclosureTest, PropertyRequestAndRecord)
{
    Controller ctrl(kSas);
    // The second reply is only 28 bytes, all 0x41, and answers the enclosure 2 call below.
    ctrl.Script({FakeTransport::Reply(PropertyBody(1, 12, 2, 3, 1, 2)),
                 FakeTransport::Reply(Bytes(28, 0x41))});  // cut before the type byte
    sGUI_ENC_PROPERTY property;
    ASSERT_EQ(ctrl.lib.OrvGetEnclosureProperty(1, &property), ORV_SUCCESS);
    // The last frame byte is the sum of the bytes from index 3 on, 0x03 + 0x1B + 0x01 = 0x1F; the
    // enclosure number sits at index 6, which is 0x00 in the monitor frames.
    EXPECT_EQ(ctrl.Request(0), (Bytes{0x5E, 0x01, 0x61, 0x03, 0x00, 0x1B, 0x01, 0x00, 0x1F}));
    EXPECT_EQ(std::string(property.gepVendor, 5), "ORVAN");
    EXPECT_EQ(std::string(property.gepProduct, 12), "SAS EXPANDER");
    EXPECT_EQ(std::string(property.gepRevision, 4), "0110");
    EXPECT_EQ(property.gepType, 1);
    EXPECT_EQ(property.gepSlots, 12);
    EXPECT_EQ(property.gepVoltages, 2);
    EXPECT_EQ(property.gepFans, 3);
    EXPECT_EQ(property.gepPowers, 1);
    EXPECT_EQ(property.gepTemps, 2);

    // The controller's own monitor is addressed by the enclosure count itself.
    ASSERT_EQ(ctrl.lib.OrvGetEnclosureProperty(2, &property), ORV_SUCCESS);
    // The short reply covers the three texts but stops at offset 28, so type and counts read as
    // zero instead of keeping the 1 and 12 of the first call on the same record.
    EXPECT_EQ(property.gepRevision[0], 0x41);
    EXPECT_EQ(property.gepType, 0);
    EXPECT_EQ(property.gepSlots, 0);
}

TEST(EnclosureTest, RefusalsBeforeAnyExchange)
{
    Controller sas(kSas);
    Controller channel;
    sGUI_ENC_PROPERTY property;
    unsigned char names[768];
    sSENSORS sensors;
    // Null output and enclosure index 3 are refused as parameters, while index 2 was accepted
    // above; a non-SAS controller gets GUI_UNSUPPORTED_COMMAND instead.
    EXPECT_EQ(sas.lib.OrvGetEnclosureProperty(0, nullptr), GUI_INVALID_PARAMETER);
    EXPECT_EQ(sas.lib.OrvGetEnclosureProperty(3, &property), GUI_INVALID_PARAMETER);
    EXPECT_EQ(channel.lib.OrvGetEnclosureProperty(0, &property), GUI_UNSUPPORTED_COMMAND);
    EXPECT_EQ(sas.lib.OrvGetEnclosureDescriptor(0, 0, nullptr, 768), GUI_INVALID_PARAMETER);
    // Descriptor calls are also refused for a zero buffer size and for kind 5.
    EXPECT_EQ(sas.lib.OrvGetEnclosureDescriptor(0, 0, names, 0), GUI_INVALID_PARAMETER);
    EXPECT_EQ(sas.lib.OrvGetEnclosureDescriptor(0, 5, names, 768), GUI_INVALID_PARAMETER);
    EXPECT_EQ(sas.lib.OrvGetEnclosureDescriptor(3, 0, names, 768), GUI_INVALID_PARAMETER);
    EXPECT_EQ(channel.lib.OrvGetEnclosureDescriptor(0, 0, names, 768), GUI_UNSUPPORTED_COMMAND);
    EXPECT_EQ(sas.lib.OrvGetEnclosureHwMonitor(0, nullptr), GUI_INVALID_PARAMETER);
    EXPECT_EQ(channel.lib.OrvGetEnclosureHwMonitor(0, &sensors), GUI_UNSUPPORTED_COMMAND);
    // Each refusal so far was decided without a request reaching either transport.
    EXPECT_EQ(sas.RequestCount() + channel.RequestCount(), 0u);
    EXPECT_EQ(sas.lib.OrvGetEnclosureHwMonitor(3, &sensors), GUI_INVALID_PARAMETER);
}

TEST(EnclosureTest, DescriptorReadsThePropertyFirstAndFitsTheBuffer)
{
    Controller ctrl(kSas);
    const Bytes fans = Names({"Fan 1", "Fan 2"});
    // Three calls share this script: property and names for the full read, the same pair for the
    // too-small read, then a refusal for the third call's property read.
    ctrl.Script({FakeTransport::Reply(PropertyBody(1, 4, 0, 2, 0, 0)), FakeTransport::Reply(fans),
                 FakeTransport::Reply(PropertyBody(1, 4, 0, 2, 0, 0)), FakeTransport::Reply(fans), Status(0x46)});
    unsigned char names[48];
    std::memset(names, 0xAA, sizeof(names));
    ASSERT_EQ(ctrl.lib.OrvGetEnclosureDescriptor(1, ENC_DESC_FANS, names, sizeof(names)), ORV_SUCCESS);
    EXPECT_EQ(ctrl.Request(0), (Bytes{0x5E, 0x01, 0x61, 0x03, 0x00, 0x1B, 0x01, 0x00, 0x1F}));
    // Each descriptor read is preceded by its own property read, so one call sends two frames; the
    // last byte again sums from index 3: 0x04 + 0x1B + 0x01 + 0x01 + 0x02 = 0x23.
    EXPECT_EQ(ctrl.Request(1), (Bytes{0x5E, 0x01, 0x61, 0x04, 0x00, 0x1B, 0x01, 0x01, 0x02, 0x23}));
    // Two 24-byte entries fill the 48-byte buffer exactly, the second starting at offset 24.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(names)), "Fan 1");
    EXPECT_EQ(std::string(reinterpret_cast<char *>(names + 24)), "Fan 2");

    // One entry's room for two names: nothing is copied.
    unsigned char small[24];
    std::memset(small, 0xAA, sizeof(small));
    EXPECT_EQ(ctrl.lib.OrvGetEnclosureDescriptor(1, ENC_DESC_FANS, small, sizeof(small)), ORV_BUFFER_TOO_SMALL);
    // The 0xAA fill comes back all zero: the buffer is cleared although 48 bytes were needed and
    // only 24 given.
    EXPECT_EQ(std::count(small, small + sizeof(small), 0), 24);

    // A refused property read is the answer.
    EXPECT_EQ(ctrl.lib.OrvGetEnclosureDescriptor(1, ENC_DESC_FANS, names, sizeof(names)), GUI_NO_PHYSICAL_DRIVE);
    // Two frames for each of the first two calls and one for the third, whose refused property
    // read stops it before any descriptor request.
    EXPECT_EQ(ctrl.RequestCount(), 5u);
}

// Sensor values: per kind n blocks of 8 bytes, the first n 32-bit words the values.
Bytes ValueBlock(const std::vector<uint32_t> &values)
{
    // For n values the block is 8n bytes; the first 4n hold the values and the rest keep 0xEE, so
    // a word taken from the wrong half shows as 0xEEEEEEEE.
    Bytes block(values.size() * 8, 0xEE);  // the uninterpreted half
    for (size_t i = 0; i < values.size(); ++i) {
        Put32(block, 4 * i, values[i]);
    }
    return block;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

class HwMonitorTest : public ::testing::Test {
protected:
    // Script: property, values, then per kind with a count (property, descriptor), then the battery.
    void Run(const Bytes &property, const Bytes &values, std::vector<FakeTransport::Answer> descriptors,
             FakeTransport::Answer battery)
    {
        // Only kinds with a nonzero count get a property-descriptor pair, in the order the monitor
        // call reads them: slots, voltages, fans, powers, temperatures.
        std::deque<FakeTransport::Answer> answers{FakeTransport::Reply(property), FakeTransport::Reply(values)};
        for (FakeTransport::Answer &d : descriptors) {
            answers.push_back(FakeTransport::Reply(property));
            answers.push_back(d);
        }
        answers.push_back(battery);
        ctrl.transport->answers = answers;
        // The 0xAA fill tells fields the call cleared, which read zero, from fields it never
        // touched.
        std::memset(&sensors, 0xAA, sizeof(sensors));
        status = ctrl.lib.OrvGetEnclosureHwMonitor(0, &sensors);
    }

    Controller ctrl{kSas};
    sSENSORS sensors;
    uint32_t status = 0;
};

TEST_F(HwMonitorTest, GroupsTakeTheirValueBlocksInOrder)
{
    // Slots take no value block: the first 32 bytes are the four voltages' block and the next 16
    // the two fans', matching counts 4 and 2 in the property record.
    const Bytes values = Concat({ValueBlock({12000, 5000, 3300, 1800}), ValueBlock({4200, 4300})});
    Run(PropertyBody(1, 8, 4, 2, 0, 0), values,
        {FakeTransport::Reply(Names({"Slot 1"})), FakeTransport::Reply(Names({"+12V", "+5V", "+3.3V", "+1.8V"})),
         FakeTransport::Reply(Names({"Fan A", "Fan B"}))},
        FakeTransport::Reply({100, 0, 0, 0}));
    ASSERT_EQ(status, ORV_SUCCESS);
    EXPECT_EQ(ctrl.Request(0), (Bytes{0x5E, 0x01, 0x61, 0x03, 0x00, 0x1B, 0x00, 0x00, 0x1E}));
    EXPECT_EQ(ctrl.Request(1), (Bytes{0x5E, 0x01, 0x61, 0x04, 0x00, 0x1B, 0x00, 0x02, 0x00, 0x21}));
    // Request 2 is the repeated property read; request 3 reads the slot descriptor, which is read
    // first even though slot names are then dropped.
    EXPECT_EQ(ctrl.Request(3), (Bytes{0x5E, 0x01, 0x61, 0x04, 0x00, 0x1B, 0x00, 0x01, 0x00, 0x20}));
    EXPECT_EQ(ctrl.Request(ctrl.RequestCount() - 1),
              (Bytes{0x5E, 0x01, 0x61, 0x04, 0x00, 0x1B, 0x00, 0x03, 0x00, 0x22}));

    EXPECT_EQ(sensors.ssSlotCount, 8);
    EXPECT_EQ(sensors.ssSlotNames[0][0], 0);  // slot names are not kept
    EXPECT_EQ(sensors.ssVoltages.sgCount, 4);
    EXPECT_EQ(std::string(sensors.ssVoltages.sgNames[2]), "+3.3V");
    // Voltage values from reply bytes 0 to 15, their block is bytes 0 to 31.
    EXPECT_EQ(Val(sensors.ssVoltages.sgValues[0]), 12000);
    EXPECT_EQ(Val(sensors.ssVoltages.sgValues[3]), 1800);
    // Entries 4 to 7 come from the 0xEE half, since the group copies all eight words of its
    // 32-byte block; entry 8 lies past it and reads zero rather than the 0xAA fill.
    EXPECT_EQ(static_cast<uint32_t>(Val(sensors.ssVoltages.sgValues[4])), 0xEEEEEEEEu);
    EXPECT_EQ(Val(sensors.ssVoltages.sgValues[8]), 0);
    // Fan values from reply bytes 32 to 39, their block is bytes 32 to 47.
    EXPECT_EQ(sensors.ssFans.sgCount, 2);
    EXPECT_EQ(std::string(sensors.ssFans.sgNames[1]), "Fan B");
    EXPECT_EQ(Val(sensors.ssFans.sgValues[0]), 4200);
    EXPECT_EQ(Val(sensors.ssFans.sgValues[1]), 4300);
    EXPECT_EQ(sensors.ssPowers.sgCount, 0);
    EXPECT_EQ(sensors.ssTemps.sgCount, 0);
    // The battery group holds one entry with a fixed name, its value the first reply byte, 100.
    EXPECT_EQ(sensors.ssBattery.sgCount, 1);
    EXPECT_EQ(std::string(sensors.ssBattery.sgNames[0]), "Battery Status");
    EXPECT_EQ(Val(sensors.ssBattery.sgValues[0]), 100);
}

TEST_F(HwMonitorTest, FailedDescriptorLeavesItsGroupEmptyAndTheNextTakesItsPlace)
{
    const Bytes values = Concat({ValueBlock({1}), ValueBlock({38, 41})});
    // Power count 1 and temperature count 2: the 8-byte block is laid out for the power group and
    // the 16-byte one for the temperatures, but the power descriptor is refused.
    Run(PropertyBody(1, 0, 0, 0, 1, 2), values, {Status(0x47), FakeTransport::Reply(Names({"CPU", "Backplane"}))},
        Status(0x48));
    ASSERT_EQ(status, ORV_SUCCESS);
    EXPECT_EQ(sensors.ssPowers.sgCount, 0);
    EXPECT_EQ(sensors.ssTemps.sgCount, 2);
    EXPECT_EQ(Val(sensors.ssTemps.sgValues[0]), 1);  // the block the power group did not take
    // Values are signed: the 0xEE half read as a 32-bit value is 0xEEEEEEEE − 2^32 = −286331154.
    EXPECT_EQ(Val(sensors.ssTemps.sgValues[1]), 0xEEEEEEEE - 0x100000000ll);
    // No battery support: success with an empty battery group.
    EXPECT_EQ(sensors.ssBattery.sgCount, 0);
}

TEST_F(HwMonitorTest, DamagedRepliesAndRefusals)
{
    struct Case {
        const char *name;
        Bytes property;
        Bytes values;
        std::vector<FakeTransport::Answer> descriptors;
        FakeTransport::Answer battery;
        uint32_t status;
    } cases[] = {
        {"values shorter than the counts",
         PropertyBody(1, 0, 2, 0, 0, 0),
         ValueBlock({1}),
         {FakeTransport::Reply(Names({"a", "b"}))},
         FakeTransport::Reply({1}),
         ORV_INVALID_DATA},
        {"more sensors than the value area",
         PropertyBody(1, 0, 33, 0, 0, 0),
         ValueBlock(std::vector<uint32_t>(33)),
         {FakeTransport::Reply(Names({"a"}))},
         FakeTransport::Reply({1}),
         ORV_INVALID_DATA},
        {"battery refused", PropertyBody(1, 0, 0, 0, 0, 0), {}, {}, Status(0x4F), GUI_INTERNAL_ERROR},
        {"battery reply empty",
         PropertyBody(1, 0, 0, 0, 0, 0),
         {},
         {},
         FakeTransport::Bytes({0x5E, 0x01, 0x61, 0x00, 0x00, 0x00}),
         ORV_INVALID_DATA},
    };
    // Run replaces the script and refills sensors, so one fixture serves every case: two voltages
    // need a 16-byte block where the reply gives 8, a battery refusal other than the no-support
    // one fails the call, and a battery frame with no payload is invalid data.
    for (Case &c : cases) {
        Run(c.property, c.values, c.descriptors, c.battery);
        EXPECT_EQ(status, c.status) << c.name;
    }

    // A refused value read ends the walk.
    ctrl.transport->answers = {FakeTransport::Reply(PropertyBody(1, 0, 1, 0, 0, 0)), Status(0x48)};
    // The value read is the second request; its refusal status is returned and nothing after it is
    // scripted.
    EXPECT_EQ(ctrl.lib.OrvGetEnclosureHwMonitor(0, &sensors), GUI_UNSUPPORTED_COMMAND);
}

}  // namespace
