// Controller settings: the exact request bytes of the settings commands and of
// the setup-field writes, the refusals that send nothing, the setup-page read
// (firmware gate, end of data, buffer bound), the layout choice by model and
// board type, and the records built from the pages.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lib/COrvlibALL.h"
#include "tests/lib/ArrayTestSupport.h"

namespace {

using Frame = std::vector<unsigned char>;

// Sent after a leading byte of 15 in the serial and unit-serial commands.
const std::string kSerialCode = "ZoRvEnTaLmIqUeX ";
// Sent after a leading byte of 8 in the vendor, model and MAC commands.
const std::string kVendorCode = "KiTmUxOl";
// Sent after a leading byte of 8 in every setup-page read and field write.
const std::string kChannelCode = "PeLvOrUn";

// Scripted controller: firmware V1.50 passes the setup-page gate and the network flag is on; each
// helper queues a reply, and replies are handed out in the order queued.
class SettingsController : public ArrayController {
public:
    SettingsController()
    {
        SetFirmware("V1.50");
        Info().gsiHasNetwork = 1;
    }
    void SetFirmware(const char *version)
    {
        // Cleared first so that a shorter version leaves none of the old characters behind.
        std::memset(Info().gsiFirmwareVersion, 0, sizeof(Info().gsiFirmwareVersion));
        std::memcpy(Info().gsiFirmwareVersion, version, std::strlen(version));
    }
    void Body(const Frame &body) { transport->answers.push_back(FakeTransport::Reply(body)); }
    // The identify string of a product and a model name such as "ORV-9680".
    void Identify(const std::string &product, const std::string &model)
    {
        Frame body(44, 0);
        // Product and model are cut to 20 and 8 bytes so neither spills past its place in the
        // 44-byte reply.
        std::memcpy(body.data(), product.data(), std::min<size_t>(product.size(), 20));
        std::memcpy(body.data() + 20, model.data(), std::min<size_t>(model.size(), 8));
        Body(body);
    }
    void RaidIdentify(const std::string &model = "ORV-9680") { Identify("Orvan RAID Subsystem", model); }
    void JbodIdentify() { Identify("Orvan JBOD Subsystem", "ORV-7105"); }
    // The setup area as pages, then the end-of-data status.
    void Pages(const Frame &area)
    {
        for (size_t at = 0; at < area.size(); at += 512) {
            Body(Frame(area.begin() + static_cast<long>(at), area.begin() + static_cast<long>(at + 512)));
        }
        // A full 4096-byte area fills the eight-page buffer of readers such as
        // OrvGetSystemConfigInfo, which then stop without asking for more, so no end-of-data reply
        // is queued for it.
        if (area.size() < 4096) {
            Status(GUI_END_OF_DATA);
        }
    }
};

Frame PageRead(unsigned char page)
{
    // Differs from a field write in the byte after the channel code, 0x40 instead of 0x41,
    // followed by 0 and the page number.
    return RequestFrame(ORV_CMD_MEMORY_CHANNEL, Bytes().u8(8).text(kChannelCode).u8(0x40).u8(0).u8(page).padTo(1037)());
}

Frame FieldWrite(int offset, const Frame &data)
{
    Bytes params;
    // Offset low byte first, then a one-byte length and the data; offset 3973 (0x0F85), for
    // example, goes out as 0x85, 0x0F.
    params.u8(8)
        .text(kChannelCode)
        .u8(0x41)
        .u8(1)
        .u8(offset & 0xFF)
        .u8(offset >> 8)
        .u8(static_cast<unsigned char>(data.size()));
    for (unsigned char byte : data) {
        params.u8(byte);
    }
    return RequestFrame(ORV_CMD_MEMORY_CHANNEL, params.padTo(1037)());
}

Frame IdentifyRequest()
{
    return RequestFrame(ORV_CMD_IDENTIFY, {});
}

std::string Spaces(size_t count)
{
    return std::string(count, ' ');
}

// ---- settings with a command code of their own ----

struct CommandCase {
    // One call with the command code and the parameters of the single request it must send.
    const char *name;
    std::function<uint32_t(SettingsController &)> call;
    unsigned char cmd;
    Frame params;
};

TEST(SettingsTest, CommandSettingsSendTheirExactBytes)
{
    const unsigned char mac[6] = {0x06, 0xA0, 0xD5, 0xA0, 0xB1, 0xC2};
    // Text fields are space-padded to fixed widths: serial to 16 (SN0042 plus 10 spaces), vendor
    // to 40 after 8 spaces (12 + 28), model to 8 (2 + 6); passwords are zero-filled to 15 after a
    // length byte (3 + 12). Password checking accepts the underscore in pass_1, and an ATA mode of
    // 6 is sent unchecked when the controller type is not 1.
    const std::vector<CommandCase> cases = {
        {"serial", [](auto &c) { return c.OrvSetSerial(const_cast<char *>("SN0042")); }, 0x10,
         Bytes().u8(15).text(kSerialCode).text("SN0042" + Spaces(10))()},
        {"serial of 16", [](auto &c) { return c.OrvSetSerial(const_cast<char *>("ABCDEFGHIJKLMNOP")); }, 0x10,
         Bytes().u8(15).text(kSerialCode).text("ABCDEFGHIJKLMNOP")()},
        {"vendor", [](auto &c) { return c.OrvSetVendor(const_cast<char *>("Acme Storage")); }, 0x11,
         Bytes().u8(8).text(kVendorCode).text(Spaces(8)).text("Acme Storage" + Spaces(28))()},
        {"model", [](auto &c) { return c.OrvSetModel(const_cast<char *>("X1")); }, 0x12,
         Bytes().u8(8).text(kVendorCode).text(Spaces(8)).text("X1" + Spaces(6))()},
        {"mac", [&](auto &c) { return c.OrvSetMacAddr(reinterpret_cast<char *>(const_cast<unsigned char *>(mac))); },
         0x17, Bytes().u8(8).text(kVendorCode).fill(8).u8(0x06).u8(0xA0).u8(0xD5).u8(0xA0).u8(0xB1).u8(0xC2)()},
        {"mute", [](auto &c) { return c.OrvMuteBeeper(); }, 0x30, {}},
        {"beeper", [](auto &c) { return c.OrvSetBeeper(1); }, 0x31, {1}},
        {"host mode", [](auto &c) { return c.OrvSetHostMode(0); }, 0x33, {0}},
        {"rebuild", [](auto &c) { return c.OrvSetRebuildPriority(3); }, 0x34, {3}},
        {"ata unchecked", [](auto &c) { return c.OrvSetMaxAtaMode(6); }, 0x35, {6}},
        {"dhcp ip",
         [](auto &c) { return c.OrvSetDhcpIp(1, (unsigned char *)"192.168.1.20"); },
         0x39,
         {1, 192, 168, 1, 20}},
        {"term port", [](auto &c) { return c.OrvSetTermPort(1, 7, 1); }, 0x37, {1, 7, 1, 1, 0, 0}},
        {"password", [](auto &c) { return c.OrvSetPassword(const_cast<char *>("Ab3")); }, 0x32,
         Bytes().u8(3).text("Ab3").fill(12)()},
        {"empty password", [](auto &c) { return c.OrvSetPassword(const_cast<char *>("")); }, 0x32,
         Bytes().u8(0).fill(15)()},
        {"check password", [](auto &c) { return c.OrvChkPassword(const_cast<char *>("pass_1")); }, 0x14,
         Bytes().u8(6).text("pass_1").fill(9)()},
        {"logout", [](auto &c) { return c.OrvLogOut(); }, 0x15, {}},
    };
    for (const CommandCase &test : cases) {
        SCOPED_TRACE(test.name);
        SettingsController ctrl;
        // Command settings make no identify read, so one queued status answers the one request.
        ctrl.Status(GUI_OK);
        EXPECT_EQ(test.call(ctrl), ORV_SUCCESS);
        ASSERT_EQ(ctrl.Requests().size(), 1u);
        EXPECT_EQ(ctrl.Requests()[0], RequestFrame(test.cmd, test.params));
    }
}

TEST(SettingsTest, MuteBeeperUsesTheShortTimeLimit)
{
    SettingsController ctrl;
    ctrl.Status(GUI_OK);
    ASSERT_EQ(ctrl.OrvMuteBeeper(), ORV_SUCCESS);
    // The first transfer block carries ORV_TIMEOUT_SHORT_MS as its time limit.
    EXPECT_EQ(ctrl.transport->blocks.at(0).nTimeOut, static_cast<int>(ORV_TIMEOUT_SHORT_MS));
}

TEST(SettingsTest, WrongPasswordIsTheControllersStatus)
{
    SettingsController ctrl;
    ctrl.Status(GUI_INVALID_PASSWORD);
    // The controller's rejection comes back unchanged.
    EXPECT_EQ(ctrl.OrvChkPassword(const_cast<char *>("guess")), GUI_INVALID_PASSWORD);
}

TEST(SettingsTest, ParameterErrorsSendNothing)
{
    // Each is refused before anything is sent: empty and 17-character serials, an empty vendor or
    // one of 41 characters, a 9-character model, the value 2 for on-off and port arguments,
    // rebuild priority 4, baud index 8, DHCP addresses that are short, above 255, words or all
    // 255, and passwords of 16 characters or, when setting one, containing an underscore.
    const std::vector<std::pair<const char *, std::function<uint32_t(SettingsController &)>>> cases = {
        {"serial null", [](auto &c) { return c.OrvSetSerial(nullptr); }},
        {"serial empty", [](auto &c) { return c.OrvSetSerial(const_cast<char *>("")); }},
        {"serial 17", [](auto &c) { return c.OrvSetSerial(const_cast<char *>("ABCDEFGHIJKLMNOPQ")); }},
        {"vendor empty", [](auto &c) { return c.OrvSetVendor(const_cast<char *>("")); }},
        {"vendor 41", [](auto &c) { return c.OrvSetVendor(const_cast<char *>(std::string(41, 'v').c_str())); }},
        {"model 9", [](auto &c) { return c.OrvSetModel(const_cast<char *>("ORV-9999A")); }},
        {"mac null", [](auto &c) { return c.OrvSetMacAddr(nullptr); }},
        {"beeper 2", [](auto &c) { return c.OrvSetBeeper(2); }},
        {"host mode 2", [](auto &c) { return c.OrvSetHostMode(2); }},
        {"rebuild 4", [](auto &c) { return c.OrvSetRebuildPriority(4); }},
        {"dhcp null", [](auto &c) { return c.OrvSetDhcpIp(0, nullptr); }},
        {"dhcp short", [](auto &c) { return c.OrvSetDhcpIp(0, (unsigned char *)"10.0.1"); }},
        {"dhcp 256", [](auto &c) { return c.OrvSetDhcpIp(0, (unsigned char *)"10.0.1.256"); }},
        {"dhcp words", [](auto &c) { return c.OrvSetDhcpIp(0, (unsigned char *)"gateway"); }},
        {"dhcp all ones", [](auto &c) { return c.OrvSetDhcpIp(0, (unsigned char *)"255.255.255.255"); }},
        {"term port 2", [](auto &c) { return c.OrvSetTermPort(2, 0, 0); }},
        {"term baud 8", [](auto &c) { return c.OrvSetTermPort(0, 8, 0); }},
        {"term stop 2", [](auto &c) { return c.OrvSetTermPort(0, 0, 2); }},
        {"password null", [](auto &c) { return c.OrvSetPassword(nullptr); }},
        {"password underscore", [](auto &c) { return c.OrvSetPassword(const_cast<char *>("pass_1")); }},
        {"password 16", [](auto &c) { return c.OrvSetPassword(const_cast<char *>("ABCDEFGHIJKLMNOP")); }},
        {"check null", [](auto &c) { return c.OrvChkPassword(nullptr); }},
        {"check 16", [](auto &c) { return c.OrvChkPassword(const_cast<char *>("ABCDEFGHIJKLMNOP")); }},
    };
    for (const auto &[name, call] : cases) {
        SCOPED_TRACE(name);
        SettingsController ctrl;
        EXPECT_EQ(call(ctrl), ORV_PARAMETER_ERROR);
        EXPECT_TRUE(ctrl.Requests().empty());
    }
}

TEST(SettingsTest, MaxAtaModeIsReversedOnKindOneControllers)
{
    // On controller type 1 the mode is sent as 3 minus the mode, so 1 goes out as 2; 4 is refused
    // with nothing sent.
    const std::vector<std::pair<unsigned char, unsigned char>> cases = {{0, 3}, {1, 2}, {2, 1}, {3, 0}};
    for (const auto &[mode, sent] : cases) {
        SettingsController ctrl;
        ctrl.Info().gsiControllerType = 1;
        ctrl.Status(GUI_OK);
        EXPECT_EQ(ctrl.OrvSetMaxAtaMode(mode), ORV_SUCCESS);
        EXPECT_EQ(ctrl.Requests().at(0), RequestFrame(0x35, {sent}));
    }
    SettingsController ctrl;
    ctrl.Info().gsiControllerType = 1;
    EXPECT_EQ(ctrl.OrvSetMaxAtaMode(4), ORV_PARAMETER_ERROR);
    EXPECT_TRUE(ctrl.Requests().empty());
}

TEST(SettingsTest, IdentifyAcceptsOnlyTheMakersProducts)
{
    const std::vector<std::pair<std::string, uint32_t>> cases = {
        {"Orvan RAID Subsystem", ORV_SUCCESS}, {"Orvan JBOD Subsystem", ORV_SUCCESS}, {"Other RAID Subsystem", 1}};
    for (const auto &[product, expected] : cases) {
        SettingsController ctrl;
        ctrl.Identify(product, "ORV-9680");
        EXPECT_EQ(ctrl.OrvIdentify(), expected) << product;
        EXPECT_EQ(ctrl.Requests().at(0), IdentifyRequest());
    }
    // With no reply queued the read fails, 1 is returned and the controller is not taken for an
    // enclosure.
    SettingsController failing;  // no reply at all
    EXPECT_EQ(failing.OrvIdentify(), 1u);
    EXPECT_FALSE(failing.IsEnclosure());
}

// ---- setup pages ----

// Reads and writes alike: older firmware is told so with nothing sent.
TEST(SettingsTest, SetupPagesNeedFirmwareNewerThanV142)
{
    // Only versions after V1.42 pass; the v may be lower case and text may follow the number.
    const std::vector<std::pair<const char *, bool>> cases = {
        {"V1.42", false}, {"v1.42 2009", false}, {"V1.41", false}, {"V1.43", true}, {"v1.50", true}};
    for (const auto &[version, allowed] : cases) {
        SCOPED_TRACE(version);
        SettingsController ctrl;
        ctrl.SetFirmware(version);
        ctrl.Pages(Frame(512, 0x11));
        unsigned char pages[1024] = {};
        EXPECT_EQ(ctrl.OrvGetSetupPage(pages, sizeof(pages)), allowed ? ORV_SUCCESS : GUI_UNSUPPORTED_COMMAND);
        // An accepted read sends the first page request and a second that the end-of-data status
        // answers; a refused one sends nothing.
        EXPECT_EQ(ctrl.Requests().size(), allowed ? 2u : 0u);

        SettingsController writer;
        writer.SetFirmware(version);
        writer.RaidIdentify();
        writer.Status(GUI_OK);
        // The gate comes before the identify read, so a refused write sends nothing at all.
        EXPECT_EQ(writer.OrvSetDiskCache(1), allowed ? ORV_SUCCESS : GUI_UNSUPPORTED_COMMAND);
        EXPECT_EQ(writer.Requests().size(), allowed ? 2u : 0u);
    }
}

TEST(SettingsTest, PagesAreReadUntilEndOfData)
{
    SettingsController ctrl;
    Frame area(1024, 0);
    area[0] = 0xA0;
    area[512] = 0xA1;
    ctrl.Pages(area);
    // The 0xEE fill shows that bytes past the pages received are left untouched.
    std::vector<unsigned char> pages(4096, 0xEE);
    EXPECT_EQ(ctrl.OrvGetSetupPage(pages.data(), 4096), ORV_SUCCESS);
    // Pages 0 and 1 return data, and the request for page 2 gets the end-of-data status, which
    // ends the read with success.
    ASSERT_EQ(ctrl.Requests().size(), 3u);
    for (unsigned char page = 0; page < 3; ++page) {
        EXPECT_EQ(ctrl.Requests()[page], PageRead(page));
    }
    EXPECT_EQ(pages[0], 0xA0);
    EXPECT_EQ(pages[512], 0xA1);
    EXPECT_EQ(pages[1024], 0xEE);  // no third page
}

TEST(SettingsTest, PageReadStopsAtTheBufferAndAtAFailure)
{
    SettingsController ctrl;
    ctrl.Pages(Frame(3 * 512, 0x22));
    std::vector<unsigned char> pages(1024 + 16, 0xEE);
    // A 1024-byte buffer holds two pages, so the third queued page is never requested.
    EXPECT_EQ(ctrl.OrvGetSetupPage(pages.data(), 1024), ORV_SUCCESS);
    EXPECT_EQ(ctrl.Requests().size(), 2u);
    EXPECT_EQ(pages[1023], 0x22);
    EXPECT_EQ(pages[1024], 0xEE);

    SettingsController failing;
    failing.Body(Frame(512, 0x33));
    // The failure on the second page is returned, and the first page stays in the buffer.
    failing.Status(GUI_INTERNAL_ERROR);
    std::vector<unsigned char> kept(1024, 0);
    EXPECT_EQ(failing.OrvGetSetupPage(kept.data(), 1024), GUI_INTERNAL_ERROR);
    EXPECT_EQ(kept[511], 0x33);

    SettingsController small;
    // 1023 bytes, one short of two pages, and a null buffer are refused without a request.
    EXPECT_EQ(small.OrvGetSetupPage(kept.data(), 1023), ORV_PARAMETER_ERROR);
    EXPECT_EQ(small.OrvGetSetupPage(nullptr, 1024), ORV_PARAMETER_ERROR);
    EXPECT_TRUE(small.Requests().empty());
}

TEST(SettingsTest, LayoutTableByModelAndBoardType)
{
    struct Case {
        const char *model;
        uint8_t board;
        uint8_t maxVolumes;
        int table;
    };
    // Board types 8 and 9 pick layout 2 with 128 volume sets and layout 1 with 16 or 64; boards 0
    // and 7 use layout 0 whatever the count; ORV-7105 and ORV-7106 have no layout, -1, even on
    // board 8.
    const std::vector<Case> cases = {
        {"ORV-9680", 0, 128, 0}, {"ORV-9680", 7, 16, 0}, {"ORV-9880", 8, 128, 2},  {"ORV-9880", 9, 128, 2},
        {"ORV-9880", 8, 16, 1},  {"ORV-9880", 9, 64, 1}, {"ORV-7105", 8, 128, -1}, {"ORV-7106", 0, 16, -1},
    };
    for (const Case &test : cases) {
        SettingsController ctrl;
        ctrl.Info().gsiBoardType = test.board;
        ctrl.Info().gsiMaxVolumeSets = test.maxVolumes;
        ctrl.RaidIdentify(test.model);
        EXPECT_EQ(ctrl.DetermineTableNumber(), test.table) << test.model << " board " << int(test.board);
    }
    SettingsController unreadable;
    // With no identify reply queued the model is unknown and no layout is chosen.
    EXPECT_EQ(unreadable.DetermineTableNumber(), -1);
}

TEST(SettingsTest, UnreadableModelGivesTheReadStatusNotUnsupported)
{
    // The layout depends on the model; when its identify read fails, that
    // failure is the outcome, not "Unsupported Command." (the controller
    // supports the setting; its reply was lost or broken).
    struct Case {
        const char *name;
        FakeTransport::Answer identify;
        uint32_t status;
    };
    const Case cases[] = {
        {"reply lost", FakeTransport::Result(IF_REPLY_TIMEOUT), ORV_REPLY_TIMEOUT},
        {"wrong checksum", FakeTransport::Bytes({0x5E, 0x01, 0x61, 0x02, 0x00, 0x4F, 0x52, 0x00}), ORV_INVALID_DATA},
        {"refused", FakeTransport::Reply({GUI_INTERNAL_ERROR}), GUI_INTERNAL_ERROR},
    };
    for (const Case &c : cases) {
        const char data[1] = {1};
        SettingsController writer;
        writer.transport->answers.push_back(c.identify);
        // The identify read is the only request; its failure is returned before any field write.
        EXPECT_EQ(writer.OrvWriteSetupData(15, data, 1), c.status) << c.name;
        EXPECT_EQ(writer.Requests().size(), 1u) << c.name;  // nothing written

        SettingsController reader;
        // The eight pages are answered first, so the identify read is the one that fails.
        reader.Pages(Frame(4096, 0));
        reader.transport->answers.push_back(c.identify);
        _SYS_CONFIG_INFO config;
        EXPECT_EQ(reader.OrvGetSystemConfigInfo(&config), c.status) << c.name;
    }
}

TEST(SettingsTest, FieldLookupByTableAndNumber)
{
    // Rows 81 and 82 of table 0, row -1 and table 3 give null; a row that exists but has no place
    // in its layout, such as row 23 of table 1, has offset -1 and size 0.
    EXPECT_EQ(COrvlib::gettablefieldinfo(0, 81), nullptr);
    EXPECT_EQ(COrvlib::gettablefieldinfo(0, 82), nullptr);
    EXPECT_EQ(COrvlib::gettablefieldinfo(3, 10), nullptr);
    EXPECT_EQ(COrvlib::gettablefieldinfo(0, -1), nullptr);
    const _SETUP_FIELD_INFO *absent = COrvlib::gettablefieldinfo(1, 23);
    ASSERT_NE(absent, nullptr);
    EXPECT_EQ(absent->sfOffset, -1);
    EXPECT_EQ(absent->sfSize, 0);
    EXPECT_EQ(COrvlib::gettablefieldinfo(0, 74)->sfOffset, 768);
    EXPECT_EQ(COrvlib::gettablefieldinfo(2, 72)->sfOffset, 3948);
}

// ---- setup-field writes ----

struct FieldCase {
    const char *name;
    std::function<uint32_t(SettingsController &)> call;
    int offset0;
    int offset12;
    Frame data;
};

TEST(SettingsTest, FieldSettersWriteTheirFieldInEachLayout)
{
    // The moved fields sit at 769 to 780 in layout 0 and 3972 to 3982 in layouts 1 and 2, not in
    // the same order; ports go low byte first, 7167 (0x1BFF) as 0xFF, 0x1B and 8192 (0x2000) as
    // 0x00, 0x20.
    const std::vector<FieldCase> cases = {
        {"stagger 12", [](auto &c) { return c.OrvSetStaggerPowerOn(12); }, 773, 3973, {12}},
        {"disk cache 2", [](auto &c) { return c.OrvSetDiskCache(2); }, 159, 159, {2}},
        {"read ahead 2", [](auto &c) { return c.OrvSetHddReadAhead(2); }, 769, 3972, {2}},
        {"truncate 2", [](auto &c) { return c.OrvSetTruncateMode(2); }, 239, 239, {2}},
        {"http 7167", [](auto &c) { return c.OrvSetHTTPPort(7167); }, 214, 214, {0xFF, 0x1B}},
        {"http 8192", [](auto &c) { return c.OrvSetHTTPPort(8192); }, 214, 214, {0x00, 0x20}},
        {"telnet 23", [](auto &c) { return c.OrvSetTelnetPort(23); }, 240, 240, {23, 0}},
        {"smtp 25", [](auto &c) { return c.OrvSetSMTPPort(25); }, 770, 3974, {25, 0}},
        {"auto activate 1", [](auto &c) { return c.OrvSetAutoActivate(1); }, 780, 3982, {1}},
        {"smart poll 1", [](auto &c) { return c.OrvSetSMARTHddPoll(1); }, 247, 247, {1}},
        {"spin down 9", [](auto &c) { return c.OrvSetHddSpinDownMode(9); }, 777, 3979, {9}},
        {"slot led 1", [](auto &c) { return c.OrvSetEmptyHddSlotLed(1); }, 776, 3978, {1}},
        {"cpu fan 1", [](auto &c) { return c.OrvSetCpuFanDetection(1); }, 249, 249, {1}},
    };
    for (const FieldCase &test : cases) {
        for (uint8_t board : {0, 8}) {
            SCOPED_TRACE(std::string(test.name) + " board " + std::to_string(board));
            SettingsController ctrl;
            ctrl.Info().gsiBoardType = board;
            ctrl.RaidIdentify();
            ctrl.Status(GUI_OK);
            EXPECT_EQ(test.call(ctrl), ORV_SUCCESS);
            ASSERT_EQ(ctrl.Requests().size(), 2u);
            // Every field write comes after the identify read that picks the layout.
            EXPECT_EQ(ctrl.Requests()[0], IdentifyRequest());
            EXPECT_EQ(ctrl.Requests()[1], FieldWrite(board == 0 ? test.offset0 : test.offset12, test.data));
        }
    }
}

TEST(SettingsTest, FieldSettersRefuseOutOfRangeValues)
{
    // Refused values: stagger above 12, each flag or mode one past its top, HTTP port 0 and the
    // two ends, 7168 and 8191, of the gap between the accepted 7167 and 8192, Telnet 7500, SMTP 0
    // and spin-down above 9.
    const std::vector<std::pair<const char *, std::function<uint32_t(SettingsController &)>>> cases = {
        {"stagger 13", [](auto &c) { return c.OrvSetStaggerPowerOn(13); }},
        {"disk cache 3", [](auto &c) { return c.OrvSetDiskCache(3); }},
        {"read ahead 3", [](auto &c) { return c.OrvSetHddReadAhead(3); }},
        {"truncate 3", [](auto &c) { return c.OrvSetTruncateMode(3); }},
        {"http 0", [](auto &c) { return c.OrvSetHTTPPort(0); }},
        {"http 7168", [](auto &c) { return c.OrvSetHTTPPort(7168); }},
        {"http 8191", [](auto &c) { return c.OrvSetHTTPPort(8191); }},
        {"telnet 7500", [](auto &c) { return c.OrvSetTelnetPort(7500); }},
        {"smtp 0", [](auto &c) { return c.OrvSetSMTPPort(0); }},
        {"auto activate 2", [](auto &c) { return c.OrvSetAutoActivate(2); }},
        {"smart poll 2", [](auto &c) { return c.OrvSetSMARTHddPoll(2); }},
        {"spin down 10", [](auto &c) { return c.OrvSetHddSpinDownMode(10); }},
        {"slot led 2", [](auto &c) { return c.OrvSetEmptyHddSlotLed(2); }},
        {"cpu fan 2", [](auto &c) { return c.OrvSetCpuFanDetection(2); }},
    };
    for (const auto &[name, call] : cases) {
        SCOPED_TRACE(name);
        SettingsController ctrl;
        EXPECT_EQ(call(ctrl), ORV_PARAMETER_ERROR);
        EXPECT_TRUE(ctrl.Requests().empty());
    }
}

TEST(SettingsTest, UnsupportedSetupWritesAnswer0x48)
{
    SettingsController noNetwork;
    noNetwork.Info().gsiHasNetwork = 0;
    // The port setters check the network flag before anything is sent.
    EXPECT_EQ(noNetwork.OrvSetHTTPPort(80), GUI_UNSUPPORTED_COMMAND);
    EXPECT_EQ(noNetwork.OrvSetTelnetPort(23), GUI_UNSUPPORTED_COMMAND);
    EXPECT_EQ(noNetwork.OrvSetSMTPPort(25), GUI_UNSUPPORTED_COMMAND);
    EXPECT_TRUE(noNetwork.Requests().empty());

    SettingsController enclosure;
    enclosure.RaidIdentify("ORV-7106");
    // The enclosure model is only known from the identify read, so that one request goes out
    // before the refusal.
    EXPECT_EQ(enclosure.OrvSetDiskCache(1), GUI_UNSUPPORTED_COMMAND);
    EXPECT_EQ(enclosure.Requests().size(), 1u);  // the identify read only

    SettingsController layout1;
    layout1.Info().gsiBoardType = 9;
    layout1.RaidIdentify();
    const char data[8] = {};
    // Row 23 exists in layout 1 with no offset, so the write is unsupported there rather than a
    // parameter error.
    EXPECT_EQ(layout1.OrvWriteSetupData(23, data, 8), GUI_UNSUPPORTED_COMMAND);
    EXPECT_EQ(layout1.Requests().size(), 1u);
}

TEST(SettingsTest, SetupDataArgumentChecks)
{
    const char data[80] = {};
    SettingsController ctrl;
    // Null data, zero length and a null record give GUI_INVALID_PARAMETER before the identify
    // read.
    EXPECT_EQ(ctrl.OrvWriteSetupData(15, nullptr, 1), GUI_INVALID_PARAMETER);
    EXPECT_EQ(ctrl.OrvWriteSetupData(15, data, 0), GUI_INVALID_PARAMETER);
    EXPECT_EQ(ctrl.OrvReadSetupData(15, nullptr, 1, nullptr), GUI_INVALID_PARAMETER);
    EXPECT_EQ(ctrl.OrvGetSystemConfigInfo(nullptr), GUI_INVALID_PARAMETER);
    EXPECT_TRUE(ctrl.Requests().empty());

    ctrl.RaidIdentify();
    // Row and length checks come after the identify read that each call makes, so one identify
    // reply is queued per call.
    EXPECT_EQ(ctrl.OrvWriteSetupData(81, data, 1), ORV_PARAMETER_ERROR);  // no such row
    ctrl.RaidIdentify();
    EXPECT_EQ(ctrl.OrvWriteSetupData(16, data, 5), ORV_PARAMETER_ERROR);  // longer than the field
    EXPECT_EQ(ctrl.Requests().size(), 2u);

    SettingsController reader;
    reader.Pages(Frame(512, 0));
    reader.RaidIdentify();
    char small[3];
    int length = 0;
    // A 3-byte buffer is too small for field 16, which the 5-byte write also overruns.
    EXPECT_EQ(reader.OrvReadSetupData(16, small, sizeof(small), &length), ORV_PARAMETER_ERROR);

    SettingsController old;
    old.SetFirmware("V1.42");
    char field[4];
    // The firmware gate refuses the read before any request.
    EXPECT_EQ(old.OrvReadSetupData(16, field, sizeof(field), &length), GUI_UNSUPPORTED_COMMAND);
    EXPECT_TRUE(old.Requests().empty());
}

TEST(SettingsTest, WriteOfAPartialFieldSendsOnlyThoseBytes)
{
    SettingsController ctrl;
    ctrl.RaidIdentify();
    ctrl.Status(GUI_OK);
    const char name[3] = {'a', 'b', 'c'};
    EXPECT_EQ(ctrl.OrvWriteSetupData(40, name, 3), ORV_SUCCESS);
    // Row 40 lies at 164 in layout 0, and the length byte is 3, not the field width.
    EXPECT_EQ(ctrl.Requests().at(1), FieldWrite(164, {'a', 'b', 'c'}));
}

// ---- records built from the pages ----

TEST(SettingsTest, SystemConfigFollowsTheLayout)
{
    // Each field gets its own value so that a wrong offset shows in the record.
    Frame area(4096, 0);
    // Layout 0 places.
    area[15] = 1;
    area[152] = 2;
    area[156] = 3;
    area[769] = 4;
    area[773] = 5;
    area[777] = 6;
    area[776] = 7;
    area[249] = 8;
    area[247] = 9;
    area[780] = 10;
    area[159] = 11;
    area[239] = 12;
    // Layout 1 places of the moved fields.
    area[3972] = 40;
    area[3973] = 50;
    area[3979] = 60;
    area[3978] = 70;
    area[3982] = 100;

    SettingsController table0;
    table0.Pages(area);
    table0.RaidIdentify();
    _SYS_CONFIG_INFO config{};
    ASSERT_EQ(table0.OrvGetSystemConfigInfo(&config), ORV_SUCCESS);
    // The first 12 bytes of the record follow the order of the offsets set above, one byte each.
    const Frame expect0{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(Frame(reinterpret_cast<uint8_t *>(&config), reinterpret_cast<uint8_t *>(&config) + 12), expect0);
    EXPECT_EQ(table0.Requests().size(), 9u);  // eight pages fill the buffer, then the identify read

    SettingsController table1;
    table1.Info().gsiBoardType = 8;
    table1.Pages(area);
    table1.RaidIdentify();
    ASSERT_EQ(table1.OrvGetSystemConfigInfo(&config), ORV_SUCCESS);
    // The fourth to seventh and the tenth fields come from their layout-1 places; the rest are
    // shared between the layouts.
    const Frame expect1{1, 2, 3, 40, 50, 60, 70, 8, 9, 100, 11, 12};
    EXPECT_EQ(Frame(reinterpret_cast<uint8_t *>(&config), reinterpret_cast<uint8_t *>(&config) + 12), expect1);

    SettingsController enclosure;
    enclosure.Pages(area);
    enclosure.RaidIdentify("ORV-7105");
    // Enclosure models are refused after the pages and the identify string are read.
    EXPECT_EQ(enclosure.OrvGetSystemConfigInfo(&config), GUI_UNSUPPORTED_COMMAND);
}

TEST(SettingsTest, NetInfoReadsTwoPagesAndTheSystemInformation)
{
    Frame area(3 * 512, 0);
    area[150] = 1;
    const Frame local{10, 0, 0, 5}, gateway{10, 0, 0, 1}, mask{255, 255, 255, 0};
    std::copy(local.begin(), local.end(), area.begin() + 16);
    std::copy(gateway.begin(), gateway.end(), area.begin() + 136);
    std::copy(mask.begin(), mask.end(), area.begin() + 20);
    // HTTP 0x0050 is 80, Telnet 0x0017 is 23 and SMTP 0x0119 is 281, each stored low byte first.
    area[214] = 0x50;
    area[240] = 0x17;
    area[770] = 0x19;
    area[771] = 0x01;
    SettingsController ctrl;
    const uint8_t current[4] = {192, 168, 0, 9};
    const uint8_t mac[6] = {0x06, 0xA0, 0xD5, 1, 2, 3};
    std::memcpy(ctrl.Info().gsiIpAddress, current, 4);
    std::memcpy(ctrl.Info().gsiMacAddress, mac, 6);
    ctrl.Pages(area);
    _NET_INFO net{};
    ASSERT_EQ(ctrl.OrvGetOnBoardNetInfo(&net), ORV_SUCCESS);
    EXPECT_EQ(ctrl.Requests().size(), 2u);  // the third page does not fit the two-page buffer
    EXPECT_EQ(net.niDhcp, 1);
    EXPECT_EQ(Frame(net.niLocalIp, net.niLocalIp + 4), local);
    EXPECT_EQ(Frame(net.niGateway, net.niGateway + 4), gateway);
    EXPECT_EQ(Frame(net.niSubnetMask, net.niSubnetMask + 4), mask);
    EXPECT_EQ(int(net.niHttpPort), 80);
    EXPECT_EQ(int(net.niTelnetPort), 23);
    EXPECT_EQ(int(net.niSmtpPort), 0x119);
    // The current IP and MAC come from the cached system information, not from the pages.
    EXPECT_EQ(0, std::memcmp(net.niCurrentIp, current, 4));
    EXPECT_EQ(0, std::memcmp(net.niMacAddress, mac, 6));

    SettingsController refused;
    EXPECT_EQ(refused.OrvGetOnBoardNetInfo(nullptr), ORV_PARAMETER_ERROR);
    refused.Info().gsiHasNetwork = 0;
    // The record is checked before the network flag, and neither refusal sends anything.
    EXPECT_EQ(refused.OrvGetOnBoardNetInfo(&net), GUI_UNSUPPORTED_COMMAND);
    EXPECT_TRUE(refused.Requests().empty());
}

TEST(SettingsTest, NetInfoTakesTheSmtpPortFromItsLayout)
{
    // Board type 8: layout 1 keeps the SMTP port at 3974, where its setter writes it.
    Frame area(8 * 512, 0);
    area[770] = 0x19;  // what a layout-0 reading would take
    area[3974] = 0xE5;
    area[3975] = 0x09;
    SettingsController ctrl;
    ctrl.Info().gsiBoardType = 8;
    ctrl.Info().gsiMaxVolumeSets = 16;
    // The first two replies answer the two-page read; the full area and the identify reply are
    // queued for the reading that finds the port in its layout, where 0x09E5 at 3974 is 2533.
    ctrl.Body(Frame(area.begin(), area.begin() + 512));
    ctrl.Body(Frame(area.begin() + 512, area.begin() + 1024));
    ctrl.Pages(area);
    ctrl.RaidIdentify("ORV-7151");
    _NET_INFO net{};
    ASSERT_EQ(ctrl.OrvGetOnBoardNetInfo(&net), ORV_SUCCESS);
    EXPECT_EQ(int(net.niSmtpPort), 2533);
}

// ---- password read and unit serial numbers ----

TEST(SettingsTest, PasswordIsCopiedWithoutTerminator)
{
    Frame area(512, 0);
    // Byte 72 holds the password length, with the characters from 73; the 'd' lies past the length
    // 3 and must not be copied.
    area[72] = 3;
    area[73] = 'a';
    area[74] = 'b';
    area[75] = 'c';
    area[76] = 'd';
    // Each controller is given two rounds of pages and identify replies.
    auto scripted = [&](SettingsController &ctrl) {
        for (int read = 0; read < 2; ++read) {
            ctrl.Pages(area);
            ctrl.RaidIdentify();
        }
    };
    SettingsController ctrl;
    scripted(ctrl);
    char password[8];
    std::memset(password, 'Z', sizeof(password));
    ASSERT_EQ(ctrl.OrvGetPassword(password, sizeof(password)), ORV_SUCCESS);
    // Three characters are copied and no terminator, so the fourth byte keeps its 'Z'.
    EXPECT_EQ(std::string(password, 4), "abcZ");

    SettingsController tooSmall;
    scripted(tooSmall);
    // A 2-byte buffer cannot hold the three characters.
    EXPECT_EQ(tooSmall.OrvGetPassword(password, 2), ORV_PARAMETER_ERROR);

    area[72] = 200;  // a length the 15-character field cannot hold
    SettingsController damaged;
    scripted(damaged);
    EXPECT_EQ(damaged.OrvGetPassword(password, sizeof(password)), ORV_INVALID_DATA);

    SettingsController refused;
    EXPECT_EQ(refused.OrvGetPassword(nullptr, 8), ORV_PARAMETER_ERROR);
    // A null buffer or a zero length is refused before any request.
    EXPECT_EQ(refused.OrvGetPassword(password, 0), ORV_PARAMETER_ERROR);
    EXPECT_TRUE(refused.Requests().empty());
}

TEST(SettingsTest, UnitSerialGoesToTheEnclosureOrToField72)
{
    // Only the given number of characters is used, padded with spaces to 16: "U12xyz" with 3 gives
    // U12 and 13 spaces.
    const Frame serialRequest = RequestFrame(0xEF, Bytes().u8(15).text(kSerialCode).text("U12" + Spaces(13))());

    SettingsController enclosure;
    enclosure.JbodIdentify();
    enclosure.Status(GUI_OK);
    EXPECT_EQ(enclosure.OrvSetUnitSerial(const_cast<char *>("U12xyz"), 3), ORV_SUCCESS);
    ASSERT_EQ(enclosure.Requests().size(), 2u);
    EXPECT_EQ(enclosure.Requests()[1], serialRequest);

    SettingsController raid;
    // Two identify replies are queued before the write of field 72, which lies at 752 in layout 0
    // and takes 16 space-padded bytes.
    raid.RaidIdentify();
    raid.RaidIdentify();
    raid.Status(GUI_OK);
    EXPECT_EQ(raid.OrvSetUnitSerial(const_cast<char *>("U12"), 3), ORV_SUCCESS);
    ASSERT_EQ(raid.Requests().size(), 3u);
    const std::string field = "U12" + Spaces(13);
    EXPECT_EQ(raid.Requests()[2], FieldWrite(752, Frame(field.begin(), field.end())));

    SettingsController named;
    named.JbodIdentify();
    named.Status(GUI_OK);
    // With a length of 0 the request matches the one for three characters, the whole of U12.
    EXPECT_EQ(named.OrvSetEnclosureUnitSerialNumber(const_cast<char *>("U12"), 0), ORV_SUCCESS);
    EXPECT_EQ(named.Requests().at(1), serialRequest);

    SettingsController notEnclosure;
    notEnclosure.RaidIdentify();
    // A RAID model is refused after its identify read.
    EXPECT_EQ(notEnclosure.OrvSetEnclosureUnitSerialNumber(const_cast<char *>("U12"), 0), GUI_UNSUPPORTED_COMMAND);
    EXPECT_EQ(notEnclosure.Requests().size(), 1u);

    SettingsController refused;
    EXPECT_EQ(refused.OrvSetUnitSerial(nullptr, 3), ORV_PARAMETER_ERROR);
    // OrvSetUnitSerial refuses a zero length, unlike OrvSetEnclosureUnitSerialNumber, and 17
    // characters exceed the 16 sent.
    EXPECT_EQ(refused.OrvSetUnitSerial(const_cast<char *>("U"), 0), ORV_PARAMETER_ERROR);
    EXPECT_EQ(refused.OrvSetUnitSerial(const_cast<char *>("ABCDEFGHIJKLMNOPQ"), 17), ORV_PARAMETER_ERROR);
    EXPECT_EQ(refused.OrvSetEnclosureUnitSerialNumber(const_cast<char *>(""), 0), ORV_PARAMETER_ERROR);
    EXPECT_EQ(refused.OrvSetEnclosureUnitSerialNumber(const_cast<char *>("ABCDEFGHIJKLMNOPQ"), 0), ORV_PARAMETER_ERROR);
    EXPECT_TRUE(refused.Requests().empty());
}

}  // namespace
