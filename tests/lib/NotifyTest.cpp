// Mail and SNMP alert settings: the exact field writes in each layout, the
// refusals that send nothing, the network-port rule, and the two summaries
// read back from the setup pages.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lib/COrvlibALL.h"
#include "tests/lib/ArrayTestSupport.h"

namespace {

using Frame = std::vector<unsigned char>;

// Sent after the leading byte 8 in every setup-page request built here, page reads and field
// writes alike.
const std::string kChannelCode = "PeLvOrUn";

// Scripted controller for the alert tests: the constructor fills the cached system information,
// and each helper queues one reply, which the fake transport hands out in the order queued.
class NotifyController : public ArrayController {
public:
    explicit NotifyController(uint8_t board = 0, bool network = true)
    {
        // V1.49 is newer than V1.42, the last version the setup-page commands refuse, so page
        // reads and field writes are allowed; sizeof minus one leaves the terminator out.
        const char version[] = "V1.49";
        std::memcpy(Info().gsiFirmwareVersion, version, sizeof(version) - 1);
        Info().gsiBoardType = board;
        // Board type and volume-set count together pick the layout; the tests vary only the board
        // type, 0 or 8.
        Info().gsiMaxVolumeSets = 16;
        // Decides whether the mail and SNMP calls are accepted at all; OrvSetSnmpTrapPort is
        // accepted without it.
        Info().gsiHasNetwork = network ? 1 : 0;
    }
    void Body(const Frame &body) { transport->answers.push_back(FakeTransport::Reply(body)); }
    void Identify(const std::string &model = "ORV-9680")
    {
        // A 44-byte identify reply: the product text fills the first 20 bytes and the model starts
        // at byte 20, with the rest left zero.
        Frame body(44, 0);
        std::memcpy(body.data(), "Orvan RAID Subsystem", 20);
        std::memcpy(body.data() + 20, model.data(), model.size());
        Body(body);
    }
    // The setup area page by page; a short area ends with the end-of-data status.
    void Pages(const Frame &area)
    {
        // Each 512-byte slice becomes one page reply, so the area is expected to be a whole number
        // of pages.
        for (size_t at = 0; at < area.size(); at += 512) {
            Body(Frame(area.begin() + static_cast<long>(at), area.begin() + static_cast<long>(at + 512)));
        }
        // Answers the request that follows the last page, so a reader asking for one page more
        // stops there.
        Status(GUI_END_OF_DATA);
    }
};

// Expected bytes of one field write: the byte 8, the channel code, the bytes 0x41 and 1, the
// offset low byte first, a one-byte length, the data, then padding to 1037 bytes; offset 3844
// (0x0F04), for example, goes out as 0x04, 0x0F.
Frame FieldWrite(int offset, const Frame &data)
{
    Bytes params;
    params.u8(8).text(kChannelCode).u8(0x41).u8(1).u8(offset & 0xFF).u8(offset >> 8);
    params.u8(static_cast<unsigned char>(data.size()));
    for (unsigned char byte : data) {
        params.u8(byte);
    }
    return RequestFrame(ORV_CMD_MEMORY_CHANNEL, params.padTo(1037)());
}

// Fixed-width field: the text is cut to the width and the remainder zero-filled, so Text("Rack 4",
// 32) is 6 letters and 26 zeros.
Frame Text(const std::string &text, size_t width)
{
    Frame bytes(width, 0);
    std::memcpy(bytes.data(), text.data(), std::min(text.size(), width));
    return bytes;
}

Frame Concat(Frame a, const Frame &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The setters take non-const char pointers; a temporary string passed here lives until the end of
// the full expression, so the pointer is valid only for the call it appears in.
char *Mutable(const std::string &text)
{
    return const_cast<char *>(text.c_str());
}

// One setter call, the offset it must write on board type 0 and on board type 8, and the bytes
// written there.
struct WriteCase {
    const char *name;
    std::function<uint32_t(NotifyController &)> call;
    int offset0;   // layout 0
    int offset12;  // layouts 1 and 2
    Frame data;
};

TEST(NotifyTest, EachSetterWritesItsFieldInEachLayout)
{
    // Static so the capture-free lambdas can use them; the 40-character community shows that only
    // the first 16 bytes are sent.
    static const std::string kCommunity40(40, 'c');
    static _MAIL_ADDR sender{};
    std::memcpy(sender.maName, "Ops Desk", 8);
    std::memcpy(sender.maAddress, "ops@example.org", 15);
    // An address record is written whole: 20 bytes of name then 50 of address, 70 bytes in all.
    const Frame senderBytes = Concat(Text("Ops Desk", 20), Text("ops@example.org", 50));
    // Mail address index 0 is the sender at 256 and each further index starts 70 bytes on, so
    // index 4 is 256 + 4 × 70 = 536; trap addresses are 4 bytes apart from 220, so index 2 is 228,
    // and ports 2 bytes apart from 232, so index 1 is 234, with 4464 (0x1170) sent low byte first
    // as 0x70, 0x11. A no-event value of 7 is written as 1.
    const std::vector<WriteCase> cases = {
        {"smtp ip", [](auto &c) { return c.OrvSetMailSmtpIp(Mutable("10.1.2.254")); }, 160, 160, {10, 1, 2, 254}},
        {"sender", [](auto &c) { return c.OrvSetMailAddr(0, &sender); }, 256, 256, senderBytes},
        {"recipient 4", [](auto &c) { return c.OrvSetMailAddr(4, &sender); }, 536, 536, senderBytes},
        {"mail level 4", [](auto &c) { return c.OrvSetMailEvtLevel(4); }, 157, 157, {4}},
        {"no event 7", [](auto &c) { return c.OrvSetMailNoEvtFor24Hours(7); }, 158, 158, {1}},
        {"no event 0", [](auto &c) { return c.OrvSetMailNoEvtFor24Hours(0); }, 158, 158, {0}},
        {"trap ip 3",
         [](auto &c) { return c.OrvSetSnmpTrapIp(2, Mutable("192.168.0.9")); },
         228,
         228,
         {192, 168, 0, 9}},
        {"trap port 2", [](auto &c) { return c.OrvSetSnmpTrapPort(1, 4464); }, 234, 234, {0x70, 0x11}},
        {"community cut to 16", [](auto &c) { return c.OrvSetSnmpCommunity(Mutable(kCommunity40)); }, 626, 626,
         Text(kCommunity40, 16)},
        {"empty community", [](auto &c) { return c.OrvSetSnmpCommunity(Mutable("")); }, 626, 626, Text("", 16)},
        {"contact", [](auto &c) { return c.OrvSetSnmpContact(Mutable("admin@example.org")); }, 642, 3844,
         Text("admin@example.org", 32)},
        {"location", [](auto &c) { return c.OrvSetSnmpLocation(Mutable("Rack 4")); }, 674, 3876, Text("Rack 4", 32)},
        {"name", [](auto &c) { return c.OrvSetSnmpName(Mutable("orv-a")); }, 706, 3908, Text("orv-a", 32)},
        {"snmp level 0", [](auto &c) { return c.OrvSetSnmpEvtLevel(0); }, 238, 238, {0}},
    };
    // Every case runs twice on a fresh controller, for board 0 and board 8; only contact, location
    // and name move between the layouts, to 3844, 3876 and 3908, each 32 bytes after the one
    // before.
    for (const WriteCase &test : cases) {
        for (uint8_t board : {0, 8}) {
            SCOPED_TRACE(std::string(test.name) + " board " + std::to_string(board));
            NotifyController ctrl(board);
            // The queued identify reply answers the read that picks the layout, so the field write
            // is the second request.
            ctrl.Identify();
            ctrl.Status(GUI_OK);
            EXPECT_EQ(test.call(ctrl), ORV_SUCCESS);
            ASSERT_EQ(ctrl.Requests().size(), 2u);
            EXPECT_EQ(ctrl.Requests()[1], FieldWrite(board == 0 ? test.offset0 : test.offset12, test.data));
        }
    }
}

TEST(NotifyTest, LoginAccountWritesWhatFitsAndStopsAtAFailure)
{
    // Two identify replies are queued because the account and the password go out as separate
    // field writes, each after its own identify read, four requests in all.
    NotifyController both;
    both.Identify();
    both.Status(GUI_OK);
    both.Identify();
    both.Status(GUI_OK);
    EXPECT_EQ(both.OrvSetMailSmtpLoginAccount(Mutable("alerts"), Mutable("s3cret")), ORV_SUCCESS);
    ASSERT_EQ(both.Requests().size(), 4u);
    // The account goes to 164 in a 50-byte field and the password to 606 in a 20-byte field, each
    // zero-padded.
    EXPECT_EQ(both.Requests()[1], FieldWrite(164, Text("alerts", 50)));
    EXPECT_EQ(both.Requests()[3], FieldWrite(606, Text("s3cret", 20)));

    // A 50-character account is skipped; the password is written and its status returned.
    NotifyController longAccount;
    longAccount.Identify();
    longAccount.Status(GUI_INTERNAL_ERROR);
    // One identify reply suffices since the account write is skipped; the internal error answering
    // the password write is what the call returns.
    EXPECT_EQ(longAccount.OrvSetMailSmtpLoginAccount(Mutable(std::string(50, 'a')), Mutable("pw")), GUI_INTERNAL_ERROR);
    ASSERT_EQ(longAccount.Requests().size(), 2u);
    EXPECT_EQ(longAccount.Requests()[1], FieldWrite(606, Text("pw", 20)));

    // Neither fits: nothing is sent and nothing fails.
    NotifyController neither;
    // A 50-character account and a 20-character password each fill their whole field and are not
    // written; null pointers are skipped the same way, and no identify read is made.
    EXPECT_EQ(neither.OrvSetMailSmtpLoginAccount(Mutable(std::string(50, 'a')), Mutable(std::string(20, 'p'))),
              ORV_SUCCESS);
    EXPECT_EQ(neither.OrvSetMailSmtpLoginAccount(nullptr, nullptr), ORV_SUCCESS);
    EXPECT_TRUE(neither.Requests().empty());

    // A refused account write is the answer; the password is not written after it.
    NotifyController refused;
    refused.Identify();
    refused.Status(GUI_PASSWORD_REQUIRED);
    // The controller's GUI_PASSWORD_REQUIRED comes back as ORV_PASSWORD_REQUIRED, and only the
    // identify read and the account write are sent.
    EXPECT_EQ(refused.OrvSetMailSmtpLoginAccount(Mutable("alerts"), Mutable("pw")), ORV_PASSWORD_REQUIRED);
    EXPECT_EQ(refused.Requests().size(), 2u);
}

TEST(NotifyTest, RefusalsSendNothing)
{
    using Call = std::function<uint32_t(NotifyController &)>;
    struct Case {
        const char *name;
        bool network;
        Call call;
        uint32_t status;
    };
    static _MAIL_ADDR entry{};
    // Parameter checks come before the network check: a bad index or level is a parameter error
    // even without the network port, while a valid call without it is an unsupported command.
    // Index 5 would start at 256 + 5 × 70 = 606, the password field. A null summary record gives
    // GUI_INVALID_PARAMETER, not ORV_PARAMETER_ERROR.
    const std::vector<Case> cases = {
        {"mail addr 5", true, [](auto &c) { return c.OrvSetMailAddr(5, &entry); }, ORV_PARAMETER_ERROR},
        {"mail addr 5 no nic", false, [](auto &c) { return c.OrvSetMailAddr(5, &entry); }, ORV_PARAMETER_ERROR},
        {"mail addr null", true, [](auto &c) { return c.OrvSetMailAddr(0, nullptr); }, ORV_PARAMETER_ERROR},
        {"mail level 5 no nic", false, [](auto &c) { return c.OrvSetMailEvtLevel(5); }, ORV_PARAMETER_ERROR},
        {"snmp level 5 no nic", false, [](auto &c) { return c.OrvSetSnmpEvtLevel(5); }, ORV_PARAMETER_ERROR},
        {"smtp ip null", true, [](auto &c) { return c.OrvSetMailSmtpIp(nullptr); }, ORV_PARAMETER_ERROR},
        {"smtp ip short", true, [](auto &c) { return c.OrvSetMailSmtpIp(Mutable("10.0.1")); }, ORV_PARAMETER_ERROR},
        {"smtp ip all ones", true, [](auto &c) { return c.OrvSetMailSmtpIp(Mutable("255.255.255.255")); },
         ORV_PARAMETER_ERROR},
        {"trap ip index 3", true, [](auto &c) { return c.OrvSetSnmpTrapIp(3, Mutable("10.0.0.1")); },
         ORV_PARAMETER_ERROR},
        {"trap ip words", true, [](auto &c) { return c.OrvSetSnmpTrapIp(0, Mutable("host")); }, ORV_PARAMETER_ERROR},
        {"trap port index 3", false, [](auto &c) { return c.OrvSetSnmpTrapPort(3, 162); }, ORV_PARAMETER_ERROR},
        {"community null", true, [](auto &c) { return c.OrvSetSnmpCommunity(nullptr); }, ORV_PARAMETER_ERROR},
        {"contact null", true, [](auto &c) { return c.OrvSetSnmpContact(nullptr); }, ORV_PARAMETER_ERROR},
        {"mail info null", true, [](auto &c) { return c.OrvGetMailInfo(nullptr); }, GUI_INVALID_PARAMETER},
        {"snmp info null", true, [](auto &c) { return c.OrvGetSnmpInfo(nullptr); }, GUI_INVALID_PARAMETER},
        // Without the network port.
        {"mail info", false,
         [](auto &c) {
             _MAIL_CONFIG m;
             return c.OrvGetMailInfo(&m);
         },
         GUI_UNSUPPORTED_COMMAND},
        {"smtp ip", false, [](auto &c) { return c.OrvSetMailSmtpIp(Mutable("10.0.0.1")); }, GUI_UNSUPPORTED_COMMAND},
        {"account", false, [](auto &c) { return c.OrvSetMailSmtpLoginAccount(Mutable("a"), nullptr); },
         GUI_UNSUPPORTED_COMMAND},
        {"sender", false, [](auto &c) { return c.OrvSetMailAddr(0, &entry); }, GUI_UNSUPPORTED_COMMAND},
        {"mail level", false, [](auto &c) { return c.OrvSetMailEvtLevel(1); }, GUI_UNSUPPORTED_COMMAND},
        {"no event", false, [](auto &c) { return c.OrvSetMailNoEvtFor24Hours(1); }, GUI_UNSUPPORTED_COMMAND},
        {"trap ip", false, [](auto &c) { return c.OrvSetSnmpTrapIp(0, Mutable("10.0.0.1")); }, GUI_UNSUPPORTED_COMMAND},
        {"community", false, [](auto &c) { return c.OrvSetSnmpCommunity(Mutable("private")); },
         GUI_UNSUPPORTED_COMMAND},
        {"contact", false, [](auto &c) { return c.OrvSetSnmpContact(Mutable("x")); }, GUI_UNSUPPORTED_COMMAND},
        {"name", false, [](auto &c) { return c.OrvSetSnmpName(Mutable("x")); }, GUI_UNSUPPORTED_COMMAND},
        {"location", false, [](auto &c) { return c.OrvSetSnmpLocation(Mutable("x")); }, GUI_UNSUPPORTED_COMMAND},
        {"snmp level", false, [](auto &c) { return c.OrvSetSnmpEvtLevel(2); }, GUI_UNSUPPORTED_COMMAND},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // Board type 0 and no replies queued; the empty request list shows each refusal happens
        // before the identify read.
        NotifyController ctrl(0, test.network);
        EXPECT_EQ(test.call(ctrl), test.status);
        EXPECT_TRUE(ctrl.Requests().empty());
    }
}

TEST(NotifyTest, TrapPortNeedsNoNetworkPort)
{
    NotifyController ctrl(0, false);
    ctrl.Identify();
    ctrl.Status(GUI_OK);
    EXPECT_EQ(ctrl.OrvSetSnmpTrapPort(0, 162), ORV_SUCCESS);
    ASSERT_EQ(ctrl.Requests().size(), 2u);
    // Port 162 at trap index 0 goes to 232, low byte first.
    EXPECT_EQ(ctrl.Requests()[1], FieldWrite(232, {162, 0}));
}

TEST(NotifyTest, MailSummaryComesFromTheFieldsOfTheLayout)
{
    // Two pages of setup area, with the fields at their layout-0 offsets since the controller has
    // board type 0.
    Frame area(1024, 0);
    const uint8_t ip[4] = {10, 0, 0, 25};
    std::memcpy(area.data() + 160, ip, 4);
    std::memcpy(area.data() + 164, "alerts", 6);
    std::memcpy(area.data() + 606, "s3cret", 6);
    std::memcpy(area.data() + 256, "Ops", 3);
    std::memcpy(area.data() + 276, "ops@example.org", 15);
    // 466 is the record of mcMailTo[2], 256 + 3 × 70, and its address starts after the 20-byte
    // name.
    std::memcpy(area.data() + 466 + 20, "third@example.org", 17);
    area[157] = 3;
    area[158] = 1;
    NotifyController ctrl;
    ctrl.Pages(area);
    ctrl.Identify();
    _MAIL_CONFIG mail;
    // The 0x5A fill shows that every checked field is written by the call rather than left from
    // before.
    std::memset(&mail, 0x5A, sizeof(mail));
    ASSERT_EQ(ctrl.OrvGetMailInfo(&mail), ORV_SUCCESS);
    EXPECT_EQ(Frame(mail.mcSmtpIp, mail.mcSmtpIp + 4), Frame(ip, ip + 4));
    EXPECT_STREQ(mail.mcAccount, "alerts");
    EXPECT_STREQ(mail.mcPassword, "s3cret");
    EXPECT_STREQ(mail.mcSender.maName, "Ops");
    EXPECT_STREQ(mail.mcSender.maAddress, "ops@example.org");
    EXPECT_STREQ(mail.mcMailTo[2].maAddress, "third@example.org");
    // mcMailTo[3] is read from 536, which holds zeros here.
    EXPECT_EQ(mail.mcMailTo[3].maName[0], 0);
    EXPECT_EQ(uint32_t{mail.mcEventLevel}, 3u);
    EXPECT_EQ(uint32_t{mail.mcNoEventFor24Hours}, 1u);
    // Two pages, the end of data, and the identify string for the layout.
    EXPECT_EQ(ctrl.Requests().size(), 4u);

    NotifyController enclosure;
    enclosure.Pages(area);
    enclosure.Identify("ORV-7106");
    // The enclosure model is refused after the pages and the identify string are read.
    EXPECT_EQ(enclosure.OrvGetMailInfo(&mail), GUI_UNSUPPORTED_COMMAND);

    NotifyController failing;
    failing.Status(GUI_INTERNAL_ERROR);
    // A failure answering the first page read is returned as it is.
    EXPECT_EQ(failing.OrvGetMailInfo(&mail), GUI_INTERNAL_ERROR);
}

TEST(NotifyTest, SnmpSummaryReadsTheEighthPageOnLayoutOne)
{
    Frame area(4096, 0);
    // Three 4-byte trap addresses from 220 and three 2-byte ports from 232, low byte first: 0x1170
    // reads as 4464 and 0xFFFF as 65535, with no range check.
    const uint8_t traps[12] = {10, 0, 0, 1, 10, 0, 0, 2, 10, 0, 0, 3};
    std::memcpy(area.data() + 220, traps, 12);
    const uint8_t ports[6] = {162, 0, 0x70, 0x11, 0xFF, 0xFF};
    std::memcpy(area.data() + 232, ports, 6);
    area[238] = 2;
    std::memcpy(area.data() + 626, "public", 6);
    std::memcpy(area.data() + 3844, "admin@example.org", 17);
    std::memcpy(area.data() + 3876, "Server Room 2", 13);
    // The name fills all 32 bytes with no terminator, so it is compared by length below.
    std::memcpy(area.data() + 3908, std::string(32, 'n').data(), 32);
    // What layout 0 would find at its own offsets must not be taken.
    std::memcpy(area.data() + 642, "wrong", 5);
    // Board type 8 takes contact, location and name from 3844, 3876 and 3908 on the eighth page;
    // the controller has no network port and the read still succeeds.
    NotifyController ctrl(8, false);
    ctrl.Pages(area);
    ctrl.Identify();
    _SNMP_CONFIG snmp{};
    ASSERT_EQ(ctrl.OrvGetSnmpInfo(&snmp), ORV_SUCCESS);
    EXPECT_EQ(Frame(&snmp.scTrapIp[0][0], &snmp.scTrapIp[0][0] + 12), Frame(traps, traps + 12));
    EXPECT_EQ(uint16_t{snmp.scTrapPort[0]}, 162);
    EXPECT_EQ(uint16_t{snmp.scTrapPort[1]}, 4464);
    EXPECT_EQ(uint16_t{snmp.scTrapPort[2]}, 65535);
    EXPECT_STREQ(snmp.scCommunity, "public");
    EXPECT_STREQ(snmp.scContact, "admin@example.org");
    EXPECT_STREQ(snmp.scLocation, "Server Room 2");
    EXPECT_EQ(std::string(snmp.scName, 32), std::string(32, 'n'));
    EXPECT_EQ(uint32_t{snmp.scEventLevel}, 2u);  // packed fields are copied out before comparing
    EXPECT_EQ(snmp.scReserved[0], ' ');          // the record is space-filled before the fields go in
    // Eight pages, the end of data, and the identify string.
    ASSERT_EQ(ctrl.Requests().size(), 10u);
    // The ninth request asks for page 8 and is answered with the end-of-data status; the identify
    // read comes last.
    EXPECT_EQ(ctrl.Requests()[8], RequestFrame(ORV_CMD_MEMORY_CHANNEL,
                                               Bytes().u8(8).text(kChannelCode).u8(0x40).u8(0).u8(8).padTo(1037)()));
}

}  // namespace
