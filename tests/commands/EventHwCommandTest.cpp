// The event and hw screens for controller replies the simulated controller
// never gives: skipped and unknown events, plain time stamps, channel names,
// the newer monitor layout of unlisted models and of more voltages than have
// names, failed batteries, and enclosures that are absent.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "commands/COrvlibCLI.h"
#include "tests/support/FakeTransport.h"
#include "tests/support/OutputCapture.h"
#include "wire/OrvFrame.h"

namespace {

using Bytes = std::vector<unsigned char>;

template <typename T> Bytes AsBytes(const T &record)
{
    const auto *p = reinterpret_cast<const unsigned char *>(&record);
    return Bytes(p, p + sizeof(record));
}

class Cli : public COrvlibCLI {
public:
    // Any request without a stored reply is answered with GUI_UNSUPPORTED_COMMAND. The system
    // information is both served and set directly, so handlers see it without a read first.
    explicit Cli(const sSYSTEM_INFO &sys) : controller(new FakeTransport)
    {
        pInterface = controller;
        controller->otherwise = GUI_UNSUPPORTED_COMMAND;  // what no reply is given for
        controller->replies[{ORV_CMD_SYSINFO}] = AsBytes(sys);
        controller->replies[{ORV_CMD_SET_TIME}] = {GUI_OK};
        SysInfo = sys;
        EXPECT_EQ(AllocateEventBuffers(), ORV_SUCCESS);
    }
    std::string Run(int (COrvlibCLI::*handler)(int, char **), const char *word, int &result)
    {
        // The copy gives the handler a writable word, and argv ends with a null pointer after it.
        std::string copy = word;
        char *argv[] = {copy.data(), nullptr};
        OutputCapture capture;
        result = (this->*handler)(1, argv);
        return capture.Text();
    }
    FakeTransport *controller;  // owned by the library object
};

sSYSTEM_INFO ChannelController(uint8_t boardType)
{
    // A controller of type 2 with 8 channels and 16 event records, on the given board type.
    sSYSTEM_INFO sys{};
    sys.gsiControllerType = 2;
    sys.gsiIdeChannels = 8;
    sys.gsiBoardType = boardType;
    sys.gsiEventCount = 16;
    return sys;
}

sEVET_DATA Event(uint8_t category, uint8_t code, uint8_t channel, uint32_t time, const char *name)
{
    sEVET_DATA event{};
    event.evCategory = category;
    event.evCode = code;
    event.evChannel = channel;
    event.evTime = time;
    // The name is copied without its terminator. The zeroed record ends a shorter name.
    std::memcpy(event.evSource, name, std::strlen(name));
    return event;
}

const std::string kRule79 = std::string(79, '=') + "\n";
const std::string kRule43 = std::string(43, '=') + "\n";

TEST(EventHwCommandTest, EventListingSkipsAndNamesEvents)
{
    // Board type 8 here; the monitor test below uses board type 2.
    Cli cli(ChannelController(8));
    // Record i of a one-page log is entry 15 - i of page 0.
    const sEVET_DATA records[] = {
        Event(1, 0, 0, 0x80000000u, "Raid Set # 000"),
        Event(0, 3, 0, 1, "hidden"),
        Event(1, 9, 0, 12345, "Raid Set # 001"),
        Event(3, 7, 0, 5, "ignored name"),
        Event(7, 0, 0, 5, "hidden"),
        Event(4, 0, 0, 5, ""),
        Event(6, 22, 0, 5, "NNNNNNNNNNNNNNNN"),
    };
    Bytes page(EVENT_PAGE_SIZE, 0);
    for (size_t i = 0; i < std::size(records); ++i) {
        // Record i goes to slot 15 - i, so records[0] is the first line of the listing.
        std::memcpy(&page[(15 - i) * EVENT_RECORD_SIZE], &records[i], EVENT_RECORD_SIZE);
    }
    cli.controller->replies[{ORV_CMD_POLL_EVENT}] = {9};
    cli.controller->replies[{ORV_CMD_GET_EVENT, 0}] = page;
    int result = -1;
    const std::string screen = cli.Run(&COrvlibCLI::ExeEVENTCmd, "info", result);
    // Five lines for seven records: the two "hidden" ones are left out.
    EXPECT_EQ(screen, "Date-Time               Device              Event Type\t       \n" + kRule79 +
                          "2000-00-00  00:00:00    Raid Set # 000      Create RaidSet\n"
                          "12345                   Raid Set # 001      Unknown Event\n"
                          "5                       IDE Channel #01     Device Failed\n"
                          "5                       HOST                IDE Bus Reset\n"
                          "5                       NNNNNNNNNNNNNNNN    Added\n" +
                          kRule79 + "GuiErrMsg<0x00>: Success.\n");
    EXPECT_EQ(result, 0);
}

// A channel controller's monitor reply: counts, fans, voltage pairs, temperatures, no supplies, tail.
Bytes MonitorReply(const std::vector<uint16_t> &fans, int voltagePairs, const Bytes &temps, const Bytes &tail)
{
    // Four count bytes come first: fans, voltage pairs, temperatures and a zero supply count.
    Bytes body{static_cast<unsigned char>(fans.size()), static_cast<unsigned char>(voltagePairs),
               static_cast<unsigned char>(temps.size()), 0};
    for (uint16_t fan : fans) {
        // Each fan speed is 16 bits, low byte first; 0xFFFF is shown as N.A.
        body.push_back(static_cast<unsigned char>(fan));
        body.push_back(static_cast<unsigned char>(fan >> 8));
    }
    for (int j = 0; j < voltagePairs; ++j) {
        // Each pair is a fixed 1000 (E8 03) and a measured 1000 + j, both little-endian. For
        // example, j = 3 gives EB 03 and shows as 1.003.
        const uint16_t measured = static_cast<uint16_t>(1000 + j);
        body.insert(body.end(),
                    {0xE8, 0x03, static_cast<unsigned char>(measured), static_cast<unsigned char>(measured >> 8)});
    }
    body.insert(body.end(), temps.begin(), temps.end());
    body.insert(body.end(), tail.begin(), tail.end());
    return body;
}

Bytes Identify(const char *model)
{
    // The body is 44 zero bytes: the vendor text goes in the first 20 and the model's 8 bytes at
    // offset 20.
    Bytes body(44, 0);
    std::memcpy(body.data(), "Orvan RAID Subsystem", 20);
    std::memcpy(body.data() + 20, model, 8);
    return body;
}

TEST(EventHwCommandTest, NewerMonitorLayout)
{
    struct Case {
        const char *name;
        const char *model;
        Bytes monitor;
        std::string lines;
    };
    const Bytes failedBattery{0x55, 0xAA, 0x01, 0xFE};
    // In the first case, 11 voltage pairs are sent but only the 9 named ones print. The three
    // temperatures print as CPU, Ctrl and then one drive. In the second case, an unlisted model
    // prints both temperatures as drive temperatures. The tails differ only in the last byte: FE
    // shows Failed and FF shows Not Installed.
    const Case cases[] = {
        {"voltages beyond the named ones are left out", "ORV-7151",
         MonitorReply({0xFFFF}, 11, {50, 40, 33}, failedBattery),
         "Fan#1 Speed (RPM)   : N.A.\n"
         "Battery Status      : Failed\n"
         "CPU Temperature     : 50\n"
         "Ctrl Temperature    : 40\n"
         "Power +12V          : 1.000\n"
         "Power +5V           : 1.001\n"
         "Power +3.3V         : 1.002\n"
         "SATA PHY +2.5V      : 1.003\n"
         "DDR-II +1.8V        : 1.004\n"
         "PCI-E +1.8V         : 1.005\n"
         "CPU +1.8V           : 1.006\n"
         "CPU +1.2V           : 1.007\n"
         "DDR-II +0.9V        : 1.008\n"
         "HDD #1  Temp.       : 33\n"},
        {"unlisted model shows every temperature as a drive's", "ORV-9130",
         MonitorReply({2500}, 2, {50, 40}, {0x55, 0xAA, 0x01, 0xFF}),
         "Fan#1 Speed (RPM)   : 2500\n"
         "Battery Status      : Not Installed\n"
         "HDD #1  Temp.       : 50\n"
         "HDD #2  Temp.       : 40\n"},
    };
    for (const Case &c : cases) {
        Cli cli(ChannelController(2));
        cli.controller->replies[{ORV_CMD_IDENTIFY}] = Identify(c.model);
        cli.controller->replies[{ORV_CMD_HWMON}] = c.monitor;
        int result = -1;
        EXPECT_EQ(cli.Run(&COrvlibCLI::ExeHWCmd, "info", result),
                  "The Hardware Monitor Information\n" + kRule43 + c.lines + kRule43 + "GuiErrMsg<0x00>: Success.\n")
            << c.name;
        EXPECT_EQ(result, 0) << c.name;
    }
}

TEST(EventHwCommandTest, AbsentEnclosureIsSkipped)
{
    // Two enclosures on a SAS controller. Only the enclosure property replies are given; every
    // other monitor request is unsupported.
    sSYSTEM_INFO sys{};
    sys.gsiControllerType = ORV_CONTROLLER_SAS;
    sys.gsiEnclosures = 2;
    sys.gsiEventCount = 16;
    Cli cli(sys);
    // An all-zero property record counts as absent and prints no header.
    sGUI_ENC_PROPERTY absent{};
    sGUI_ENC_PROPERTY present{};
    // The vendor fills all 8 bytes, so it prints directly against the product name with no
    // separator.
    std::memcpy(present.gepVendor, "VENDOR12", 8);  // fills its field: no terminator of its own
    std::memcpy(present.gepProduct, "Product", 7);
    std::memcpy(present.gepRevision, "0001", 4);
    present.gepType = 1;
    cli.controller->replies[{ORV_CMD_HWMON, 0, ENC_PROPERTY}] = AsBytes(absent);
    cli.controller->replies[{ORV_CMD_HWMON, 1, ENC_PROPERTY}] = AsBytes(present);
    int result = -1;
    // The controller's own monitor (number 2) is not answered; the present
    // enclosure's sensor values are not either, so only its header shows.
    EXPECT_EQ(cli.Run(&COrvlibCLI::ExeHWCmd, "info", result),
              "The Hardware Monitor Information\n" + std::string(53, '=') +
                  "\n[Controller H/W Monitor]\n"
                  "[Enclosure#2 : VENDOR12Product0001]\n" +
                  std::string(53, '=') + "\nGuiErrMsg<0x48>: Unsupported Command.\n");
    EXPECT_EQ(result, GUI_UNSUPPORTED_COMMAND);
}

TEST(EventHwCommandTest, ControlCharactersOfEnclosureNamesArePrintedAsQuestionMarks)
{
    sSYSTEM_INFO sys{};
    sys.gsiControllerType = ORV_CONTROLLER_SAS;
    sys.gsiEnclosures = 1;
    sys.gsiEventCount = 16;
    Cli cli(sys);
    sGUI_ENC_PROPERTY enclosure{};
    // ESC, BEL, DEL, tab and newline each print as '?', while printable bytes such as '[' and '~'
    // stay. Reply text therefore cannot clear the screen or move the cursor.
    std::memcpy(enclosure.gepVendor, "\x1b[2J\x1b]0;", 8);
    std::memcpy(enclosure.gepProduct, "pwned\x07\x7f~", 8);
    std::memcpy(enclosure.gepRevision, "\t01\n", 4);
    enclosure.gepType = 1;
    cli.controller->replies[{ORV_CMD_HWMON, 0, ENC_PROPERTY}] = AsBytes(enclosure);
    int result = -1;
    const std::string screen = cli.Run(&COrvlibCLI::ExeHWCmd, "info", result);
    EXPECT_NE(screen.find("[Enclosure#1 : ?[2J?]0;pwned??~?01?]\n"), std::string::npos) << screen;
}

}  // namespace
