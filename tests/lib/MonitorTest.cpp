// Hardware monitor of channel controllers and of the ORV-7105: requests, the
// decoding of every kind, and damaged replies.
#include <gtest/gtest.h>

#include "tests/lib/InfoReplies.h"

namespace {

using namespace info_test;

// A monitor reply: the four counts, then fans, voltage pairs, temperatures,
// power states and the tail, as the controller lays them out.
Bytes MonitorReply(const std::vector<uint16_t> &fans, const std::vector<uint16_t> &voltagePairs, const Bytes &temps,
                   const Bytes &powers, const Bytes &tail)
{
    // Four counts come first: fans, voltage pairs (half the list given), temperatures and power
    // states. Each fan and voltage value follows as two bytes, low byte first.
    Bytes body{static_cast<unsigned char>(fans.size()), static_cast<unsigned char>(voltagePairs.size() / 2),
               static_cast<unsigned char>(temps.size()), static_cast<unsigned char>(powers.size())};
    for (uint16_t v : fans) {
        body.push_back(static_cast<unsigned char>(v));
        body.push_back(static_cast<unsigned char>(v >> 8));
    }
    for (uint16_t v : voltagePairs) {
        body.push_back(static_cast<unsigned char>(v));
        body.push_back(static_cast<unsigned char>(v >> 8));
    }
    body.insert(body.end(), temps.begin(), temps.end());
    body.insert(body.end(), powers.begin(), powers.end());
    body.insert(body.end(), tail.begin(), tail.end());
    return body;
}

// Two fans, three voltage pairs, temperature 0x85, power byte 0x05 and no tail; the cases reuse it
// for several kinds.
const Bytes kBasic = MonitorReply({1500, 0xFFFF}, {12000, 12150, 5000, 4950, 3300, 3310}, {0x85}, {0x05}, {});

struct KindCase {
    const char *name;
    unsigned int type;
    Bytes reply;
    std::vector<uint16_t> values;  // count and values expected
};

TEST(MonitorTest, EveryKindIsDecoded)
{
    // As the expected values show, temperature 0x85 with bit 7 set reads as 0, and three supplies
    // with 0x05, 0x00, 0x00 give 0x01, 0x00, 0x04. The UPS and battery values come only from the
    // tail bytes after the power states.
    const KindCase cases[] = {
        {"fans", HWMON_FANS, kBasic, {1500, 65535}},
        {"voltages", HWMON_VOLTAGES, kBasic, {12000, 12150, 5000, 4950, 3300, 3310}},
        {"temperature with bit 7 set", HWMON_TEMPS, MonitorReply({}, {}, {0x85, 45}, {}, {}), {0, 45}},
        {"power supplies", HWMON_POWERS, MonitorReply({}, {}, {}, {0x05, 0x00, 0x00}, {}), {0x01, 0x00, 0x04}},
        {"ups attached", HWMON_UPS, MonitorReply({100}, {}, {}, {1}, {0x03}), {0x03}},
        {"no ups", HWMON_UPS, MonitorReply({100}, {}, {}, {1}, {0x55}), {}},
        {"no tail, no ups", HWMON_UPS, kBasic, {}},
        {"battery failed", HWMON_BATTERY, MonitorReply({}, {}, {40}, {}, {0x55, 0xAA, 0x01, 0xFE}), {254}},
        {"battery charge", HWMON_BATTERY, MonitorReply({}, {}, {}, {}, {0x55, 0xAA, 0x01, 87}), {87}},
        {"battery mark without its byte", HWMON_BATTERY, MonitorReply({}, {}, {}, {}, {0x55, 0xAA, 0x01}), {}},
        {"two tail bytes", HWMON_BATTERY, MonitorReply({}, {}, {}, {}, {0x55, 0xAA}), {}},
        {"ups byte is no battery", HWMON_BATTERY, MonitorReply({}, {}, {}, {}, {0x03, 0xAA, 0x01, 50}), {}},
        {"kind 7 decodes nothing", 7, kBasic, {}},
    };
    for (const KindCase &c : cases) {
        Controller ctrl;
        ctrl.Script({FakeTransport::Reply(c.reply)});
        _HWMON_INFO info;
        // Filling the record with 0xAA first shows that every value past the count up to
        // HWMON_MAX_VALUES is zeroed.
        std::memset(&info, 0xAA, sizeof(info));
        ASSERT_EQ(ctrl.lib.OrvGetHWMon(c.type, &info), ORV_SUCCESS) << c.name;
        // Every kind sends the same 7-byte request, and the kind only picks what is decoded from
        // the reply.
        EXPECT_EQ(ctrl.Request(0), (Bytes{0x5E, 0x01, 0x61, 0x01, 0x00, 0x1B, 0x1C})) << c.name;
        ASSERT_EQ(Val(info.hmiCount), c.values.size()) << c.name;
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(Val(info.hmiValues[i]), c.values[i]) << c.name << " value " << i;
        }
        for (size_t i = c.values.size(); i < HWMON_MAX_VALUES; ++i) {
            EXPECT_EQ(Val(info.hmiValues[i]), 0) << c.name << " value " << i;
        }
    }
}

TEST(MonitorTest, ReplyShorterThanItsCountsIsRefused)
{
    Bytes cutVoltages = kBasic;
    // The layout is 4 count bytes, 4 fan bytes and 12 voltage bytes, so cutting to 14 keeps only
    // the first pair.
    cutVoltages.resize(4 + 4 + 6);  // the second voltage pair is missing
    const Bytes noPowers = MonitorReply({}, {}, {30}, {}, {});
    Bytes promisedPower = noPowers;
    promisedPower[3] = 1;
    const Bytes cases[] = {{0x02, 0x00, 0x00}, cutVoltages, promisedPower};
    // Each short reply is refused for every kind, even fans whose own values are complete, so the
    // check covers the whole body. The count is left at 0.
    for (unsigned int type : {HWMON_FANS, HWMON_TEMPS, HWMON_BATTERY}) {
        for (const Bytes &reply : cases) {
            Controller ctrl;
            ctrl.Script({FakeTransport::Reply(reply)});
            _HWMON_INFO info;
            EXPECT_EQ(ctrl.lib.OrvGetHWMon(type, &info), ORV_INVALID_DATA) << type << " " << reply.size();
            EXPECT_EQ(Val(info.hmiCount), 0);
        }
    }
}

TEST(MonitorTest, MoreSensorsThanTheRecordHoldsKeepsThoseThatFit)
{
    // 60 fans and 80 voltage values exceed the record. The first HWMON_MAX_VALUES are kept in
    // order, which puts 1049 at index 49.
    std::vector<uint16_t> fans(60);
    for (size_t i = 0; i < fans.size(); ++i) {
        fans[i] = static_cast<uint16_t>(1000 + i);
    }
    std::vector<uint16_t> voltages(2 * 40, 3300);
    Controller ctrl;
    ctrl.Script({FakeTransport::Reply(MonitorReply(fans, voltages, {}, {}, {})),
                 FakeTransport::Reply(MonitorReply(fans, voltages, {}, {}, {}))});
    _HWMON_INFO info;
    ASSERT_EQ(ctrl.lib.OrvGetHWMon(HWMON_FANS, &info), ORV_SUCCESS);
    EXPECT_EQ(Val(info.hmiCount), HWMON_MAX_VALUES);
    EXPECT_EQ(Val(info.hmiValues[49]), 1049);
    ASSERT_EQ(ctrl.lib.OrvGetHWMon(HWMON_VOLTAGES, &info), ORV_SUCCESS);
    EXPECT_EQ(Val(info.hmiCount), HWMON_MAX_VALUES);
}

TEST(MonitorTest, RefusalsBeforeAnyExchange)
{
    _HWMON_INFO info;
    Controller channel;
    // Kinds 0 and 8 are outside the accepted range, while kind 7 passes and decodes nothing.
    EXPECT_EQ(channel.lib.OrvGetHWMon(0, &info), ORV_PARAMETER_ERROR);
    EXPECT_EQ(channel.lib.OrvGetHWMon(8, &info), ORV_PARAMETER_ERROR);
    EXPECT_EQ(channel.lib.OrvGetHWMon(HWMON_FANS, nullptr), ORV_PARAMETER_ERROR);
    Controller sas(Shape{3, 0, 1, 16, 16});
    // The SAS shape is refused without a request, as the total count below confirms.
    EXPECT_EQ(sas.lib.OrvGetHWMon(HWMON_FANS, &info), GUI_UNSUPPORTED_COMMAND);

    _HWMON_7105 monitor;
    // The default channel controller is not a 7105, so it is refused before any request.
    EXPECT_EQ(channel.lib.OrvGetHWMon7105(&monitor), ORV_PARAMETER_ERROR);  // 8 channels, not the 7105
    Controller model7105(Shape{2, 5, 0, 8, 8});
    EXPECT_EQ(model7105.lib.OrvGetHWMon7105(nullptr), ORV_PARAMETER_ERROR);
    EXPECT_EQ(channel.RequestCount() + sas.RequestCount() + model7105.RequestCount(), 0u);

    // A controller refusal is passed on.
    channel.Script({Status(0x48)});
    EXPECT_EQ(channel.lib.OrvGetHWMon(HWMON_FANS, &info), GUI_UNSUPPORTED_COMMAND);
}

Bytes Reply7105()
{
    // One fan, four voltage pairs and two temperatures make a 24-byte body.
    return MonitorReply({2250}, {12000, 11900, 5000, 5050, 3300, 3280, 1500, 1490}, {42, 35}, {}, {});
}

TEST(MonitorTest, Orv7105ReplyIsCopiedWhole)
{
    Controller ctrl(Shape{2, 5, 0, 8, 8});
    Bytes longer = Reply7105();
    longer.resize(200, 0x77);  // beyond the record: not interpreted
    Bytes cut = Reply7105();
    // 23 bytes is one byte short of the whole record, which gives ORV_INVALID_DATA on the third
    // call.
    cut.resize(23);
    ctrl.Script({FakeTransport::Reply(Reply7105()), FakeTransport::Reply(longer), FakeTransport::Reply(cut)});

    _HWMON_7105 monitor;
    std::memset(&monitor, 0xAA, sizeof(monitor));
    ASSERT_EQ(ctrl.lib.OrvGetHWMon7105(&monitor), ORV_SUCCESS);
    EXPECT_EQ(ctrl.Request(0), (Bytes{0x5E, 0x01, 0x61, 0x01, 0x00, 0x1B, 0x1C}));
    EXPECT_EQ(monitor.hm7Counts.hmhFans, 1);
    EXPECT_EQ(monitor.hm7Counts.hmhVoltages, 4);
    EXPECT_EQ(monitor.hm7Counts.hmhTemps, 2);
    EXPECT_EQ(Val(monitor.hm7FanSpeed), 2250);
    EXPECT_EQ(Val(monitor.hm7Voltages[0].hmvNominal), 12000);
    EXPECT_EQ(Val(monitor.hm7Voltages[0].hmvMeasured), 11900);
    EXPECT_EQ(Val(monitor.hm7Voltages[3].hmvMeasured), 1490);
    EXPECT_EQ(monitor.hm7ControllerTemp, 42);
    EXPECT_EQ(monitor.hm7BackplaneTemp, 35);
    // Reserved bytes beyond a short reply are zeroed, although the record was filled with 0xAA.
    EXPECT_EQ(monitor.hm7Reserved[0], 0);

    ASSERT_EQ(ctrl.lib.OrvGetHWMon7105(&monitor), ORV_SUCCESS);
    // Bytes past the known fields are copied into the reserved area as they are, so the 0x77
    // padding reaches its last byte.
    EXPECT_EQ(monitor.hm7Reserved[sizeof(monitor.hm7Reserved) - 1], 0x77);

    EXPECT_EQ(ctrl.lib.OrvGetHWMon7105(&monitor), ORV_INVALID_DATA);
}

}  // namespace
