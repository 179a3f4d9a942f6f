// The settings commands of the simulated controller: what each request
// changes, the requests it refuses, and the enclosure-only unit serial number.
#include <gtest/gtest.h>

#include <functional>

#include "lib/OrvStatus.h"
#include "tests/sim/SimTestSupport.h"
#include "wire/records/SetupRecords.h"

namespace {
using Params = std::vector<uint8_t>;

// Concatenates the bytes of the pieces in order into one parameter block.
Params Join(std::initializer_list<std::string> pieces)
{
    Params params;
    for (const std::string &piece : pieces) {
        params.insert(params.end(), piece.begin(), piece.end());
    }
    return params;
}

// A length byte followed by that many characters of code, then the new value in a fixed-width
// field. kVendorHead is built the same way with 8 characters.
const std::string kSerialHead = std::string(1, char(15)) + "ZoRvEnTaLmIqUeX ";
const std::string kVendorHead = std::string(1, char(8)) + "KiTmUxOl";

// One settings request: the command byte, its parameters, the status expected, and an optional
// check on the controller afterwards.
struct Case {
    const char *name;
    uint8_t cmd;
    Params params;
    uint8_t status;
    std::function<void(const CSimController &)> check;
};

TEST(SettingCommandsTest, SettingsChangeTheControllerOrAreRefused)
{
    // Each case loads a fresh sata controller and engine, so a change made by one case never shows
    // in another. The refused cases check that the profile's value stayed as it was.
    const std::vector<Case> cases = {
        {"serial", 0x10, Join({kSerialHead, "SN77            "}), GUI_OK,
         [](auto &m) { EXPECT_EQ(m.identity.serial, "SN77"); }},
        {"serial wrong code", 0x10, Join({std::string(1, char(15)), "ZoRvEnTaLmIqUeY SN77            "}),
         GUI_INVALID_PARAMETER, [](auto &m) { EXPECT_EQ(m.identity.serial, "ORS7151X00000231"); }},
        {"model", 0x12, Join({kVendorHead, std::string(8, ' '), "X9      "}), GUI_OK,
         [](auto &m) { EXPECT_EQ(m.identity.model, "X9"); }},
        {"vendor", 0x11, Join({kVendorHead, std::string(8, ' '), std::string(40, 'V')}), GUI_OK, nullptr},
        {"vendor short", 0x11, Join({kVendorHead, "V"}), GUI_INVALID_PARAMETER, nullptr},
        {"mac", 0x17, Join({kVendorHead, std::string(8, '\0'), "\x01\x02\x03\x04\x05\x06"}), GUI_OK,
         [](auto &m) {
             EXPECT_EQ(m.identity.mac, (std::array<uint8_t, 6>{1, 2, 3, 4, 5, 6}));
         }},
        {"mute", 0x30, {}, GUI_OK, nullptr},
        {"beeper off", 0x31, {0}, GUI_OK, [](auto &m) { EXPECT_EQ(m.setup.FieldNumber(SF_BEEPER), 0u); }},
        {"beeper 2", 0x31, {2}, GUI_INVALID_PARAMETER, [](auto &m) { EXPECT_EQ(m.setup.FieldNumber(SF_BEEPER), 1u); }},
        {"password", 0x32, Join({std::string(1, char(3)), "abc", std::string(12, '\0')}), GUI_OK,
         [](auto &m) { EXPECT_EQ(m.setup.Password(), "abc"); }},
        {"password 16", 0x32, Join({std::string(1, char(16)), std::string(15, 'a')}), GUI_INVALID_PARAMETER,
         [](auto &m) { EXPECT_EQ(m.setup.Password(), ""); }},
        {"host mode", 0x33, {1}, GUI_OK, nullptr},
        {"host mode 2", 0x33, {2}, GUI_INVALID_PARAMETER, nullptr},
        {"rebuild", 0x34, {2}, GUI_OK, [](auto &m) { EXPECT_EQ(m.setup.FieldNumber(SF_BACKGROUND_PRIORITY), 2u); }},
        {"rebuild 4", 0x34, {4}, GUI_INVALID_PARAMETER, nullptr},
        {"ata mode", 0x35, {1}, GUI_OK, [](auto &m) { EXPECT_EQ(m.identity.maxSataMode, 1); }},
        {"term port", 0x37, {1, 7, 1, 1, 0, 0}, GUI_OK, nullptr},
        {"term baud 8", 0x37, {1, 8, 1, 1, 0, 0}, GUI_INVALID_PARAMETER, nullptr},
        {"dhcp ip",
         0x39,
         {1, 10, 1, 2, 3},
         GUI_OK,
         [](auto &m) {
             EXPECT_EQ(m.setup.FieldNumber(SF_DHCP), 1u);
             EXPECT_EQ(m.setup.Field(SF_LOCAL_IP), (std::vector<uint8_t>{10, 1, 2, 3}));
         }},
        {"dhcp short", 0x39, {1, 10}, GUI_INVALID_PARAMETER, nullptr},
        {"unit serial on a controller", 0xEF, Join({kSerialHead, "U1              "}), GUI_UNSUPPORTED_COMMAND,
         nullptr},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        CSimController model;
        ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
        // The checks read model itself, so the test expects the engine to change the controller it
        // was given.
        CSimEngine engine(model);
        sReply reply = Ask(engine, test.cmd, test.params);
        ASSERT_TRUE(reply.valid);
        ASSERT_TRUE(reply.isStatus);
        EXPECT_EQ(reply.status, test.status);
        if (test.check) {
            test.check(model);
        }
    }
}

// The same 0xEF request that a controller refuses as unsupported sets the serial number on the
// ext7105 enclosure profile.
TEST(SettingCommandsTest, EnclosureTakesItsUnitSerialByCommand)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("ext7105", model));
    CSimEngine engine(model);
    sReply reply = Ask(engine, 0xEF, Join({kSerialHead, "ENC-0001        "}));
    ASSERT_TRUE(reply.isStatus);
    EXPECT_EQ(reply.status, GUI_OK);
    EXPECT_EQ(model.identity.serial, "ENC-0001");
}

TEST(SettingCommandsTest, ChangesNeedALoginWhileAPasswordIsSet)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    model.setup.SetPassword("secret");
    CSimEngine engine(model);
    // No login yet, so the change is refused and the beeper keeps its value of 1.
    EXPECT_EQ(Ask(engine, 0x31, {0}).status, GUI_PASSWORD_REQUIRED);
    EXPECT_EQ(model.setup.FieldNumber(SF_BEEPER), 1u);
    // A login with the 6-byte password in a length-prefixed field; after it the same change goes
    // through.
    EXPECT_EQ(Ask(engine, 0x14, Join({std::string(1, char(6)), "secret", std::string(9, '\0')})).status, GUI_OK);
    EXPECT_EQ(Ask(engine, 0x31, {0}).status, GUI_OK);
    EXPECT_EQ(model.setup.FieldNumber(SF_BEEPER), 0u);
}
}  // namespace
