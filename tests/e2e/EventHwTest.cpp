// The event and hw commands run as orvcli processes against orvsim: whole
// screens of hw info on every profile, the event log as array changes fill
// it, clearing it, its refusals, and the single-word frame's errors.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/e2e/CliOnSim.h"

namespace {

// The success trailer that ends every command's screen; `hw info` and `event info` screens close
// with it after their last rule.
const std::string kOk = "GuiErrMsg<0x00>: Success.\n";
// Rule widths differ by layout: 43 for most `hw info` screens, 53 for the sas screen, 79 under and
// after the event log.
const std::string kRule43 = std::string(43, '=') + "\n";
const std::string kRule53 = std::string(53, '=') + "\n";
const std::string kRule79 = std::string(79, '=') + "\n";
// Compared byte for byte, so the tab and the trailing spaces after "Event Type" must stay exactly
// as they are.
const std::string kEventHeader = "Date-Time               Device              Event Type\t       \n" + kRule79;
// Exactly as long as a real stamp (20 characters), so swapping it in leaves every later column
// where it was.
const std::string kTimeText = "YYYY-MM-DD  hh:mm:ss";

// True when line starts with "YYYY-MM-DD  hh:mm:ss"; at receives that time.
bool CalendarStamp(const std::string &line, struct tm &at)
{
    // Each 'd' marks a place that must hold a digit, and every other character must match
    // literally; sizeof counts the terminating NUL, so the stamp itself is 20 characters.
    static const char shape[] = "dddd-dd-dd  dd:dd:dd";
    // A line shorter than a stamp cannot hold one, and stopping here also keeps the loop below
    // from reading past the line's end.
    if (line.size() < sizeof(shape) - 1) {
        return false;
    }
    // i + 1 < sizeof(shape) stops before the NUL, so only the 20 stamp characters are checked.
    for (size_t i = 0; i + 1 < sizeof(shape); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        // A digit place fails on a non-digit; a literal place such as '-', ':' or one of the two
        // spaces fails on anything else.
        if (shape[i] == 'd' ? !digit : line[i] != shape[i]) {
            return false;
        }
    }
    // Zeroing first clears the struct tm fields that are not set below, such as tm_wday and
    // tm_yday, which mktime recomputes.
    at = {};
    // Fixed offsets: year 0–3, month 5–6, day 8–9, two spaces at 10–11, then hour 12–13, minute
    // 15–16 and second 18–19. struct tm counts years from 1900 and months from 0, so a month of
    // "07" gives tm_mon 6.
    at.tm_year = std::stoi(line.substr(0, 4)) - 1900;
    at.tm_mon = std::stoi(line.substr(5, 2)) - 1;
    at.tm_mday = std::stoi(line.substr(8, 2));
    at.tm_hour = std::stoi(line.substr(12, 2));
    at.tm_min = std::stoi(line.substr(15, 2));
    at.tm_sec = std::stoi(line.substr(18, 2));
    // -1 lets mktime decide whether daylight saving applies, so the stamp is read as the host's
    // local wall-clock time.
    at.tm_isdst = -1;
    return true;
}

// Event lines carry the controller's clock, which event info has just set
// to the host's local time: each must read as a calendar time within a
// few minutes of now. They are replaced by kTimeText for the comparison.
std::string WithoutTimes(const std::string &screen)
{
    std::string out;
    size_t start = 0;
    // Walks the screen one line at a time, each line keeping its newline, so joining the pieces
    // back gives the same screen when no stamp is found.
    while (start < screen.size()) {
        size_t end = screen.find('\n', start);
        // end is one past the newline, or the screen's end for a last line that has none, so the
        // substring below always includes the line's terminator.
        end = end == std::string::npos ? screen.size() : end + 1;
        std::string line = screen.substr(start, end - start);
        struct tm at {};
        if (CalendarStamp(line, at)) {
            // Positive when the stamp lies in the past; both times are local, so the difference is
            // in seconds.
            const double age = difftime(time(nullptr), mktime(&at));
            // Together with the next check, this keeps every stamp within 300 seconds (five
            // minutes) either side of now; a failure prints the offending line.
            EXPECT_LT(age, 300) << line;
            EXPECT_GT(age, -300) << line;
            // Only the first 20 characters are replaced; the device and event columns after them
            // are kept for the comparison.
            line = kTimeText + line.substr(kTimeText.size());
        }
        out += line;
        start = end;
    }
    return out;
}

// Builds an expected log line: the time column padded to 24 characters, the device to 20, then the
// event. For example, "Data" becomes "Data" followed by 16 spaces, then "Create RaidSet".
std::string EventLine(const std::string &device, const std::string &event)
{
    // snprintf cuts anything longer than 127 characters, which none of the device and event texts
    // used here approach.
    char line[128];
    snprintf(line, sizeof(line), "%-24s%-20s%s\n", kTimeText.c_str(), device.c_str(), event.c_str());
    return line;
}

// One `hw info` expectation: the simulator profile to start, and the exact screen it must print.
struct HwCase {
    const char *profile;
    std::string screen;
};

class HwInfo : public ::testing::TestWithParam<HwCase> {};

// Each profile gets its own simulator and CLI, so no reading or state carries over from one screen
// to another.
TEST_P(HwInfo, WholeScreen)
{
    CliOnSim cli;
    // On a failed start the simulator's own error text explains why, and the test stops there.
    ASSERT_TRUE(cli.Start({"--profile", GetParam().profile})) << cli.sim.Error();
    ProcessResult result = cli.Cli({"hw", "info"});
    // The whole screen is compared at once, rules and success line included, so any changed label,
    // spacing or value fails.
    EXPECT_EQ(result.output, GetParam().screen);
    EXPECT_EQ(result.exitStatus, 0);
}

// One entry per profile. Each layout has its own label widths, and "N.A." or 0 stand where a
// sensor or drive gives no reading.
const HwCase kHwCases[] = {
    // Board type 8: the older layout.
    {"sata", "The Hardware Monitor Information\n" + kRule43 +
                 "Power +12.00V       : 12.160\n"
                 "Power +5.00 V       : 5.080\n"
                 "Power +3.30 V       : 3.344\n"
                 "Power +2.50 V       : 2.512\n"
                 "Power +1.80 V       : 1.808\n"
                 "Power +1.80 V       : 1.792\n"
                 "Power +1.80 V       : 1.824\n"
                 "Power +1.20 V       : 1.216\n"
                 "Power +0.90 V       : 0.904\n"
                 "Fan#1 Speed (RPM)  : 3245\n"
                 "Controller Temp     : 48\n"
                 "HDD #1  Temp.       : 34\n"
                 "HDD #2  Temp.       : 35\n"
                 "HDD #3  Temp.       : 35\n"
                 "HDD #4  Temp.       : 36\n"
                 "HDD #5  Temp.       : 33\n"
                 "HDD #6  Temp.       : 31\n"
                 "HDD #7  Temp.       : 32\n"
                 "HDD #8  Temp.       : 30\n"
                 "HDD #9  Temp.       : 0\n"
                 "HDD #10 Temp.       : 0\n"
                 "HDD #11 Temp.       : 0\n"
                 "HDD #12 Temp.       : 0\n"
                 "HDD #13 Temp.       : 0\n"
                 "HDD #14 Temp.       : 0\n"
                 "HDD #15 Temp.       : 0\n"
                 "HDD #16 Temp.       : 0\n" +
                 kRule43 + kOk},
    // The older layout with a fan that reads 0xFFFF.
    {"old", "The Hardware Monitor Information\n" + kRule43 +
                "Power +12.00V       : 12.064\n"
                "Power +5.00 V       : 5.056\n"
                "Power +3.30 V       : 3.328\n"
                "Fan#1 Speed (RPM)  : 4218\n"
                "Fan#2 Speed (RPM)  : N.A.\n"
                "Controller Temp     : 38\n"
                "HDD #1  Temp.       : 36\n"
                "HDD #2  Temp.       : 37\n"
                "HDD #3  Temp.       : 35\n"
                "HDD #4  Temp.       : 35\n"
                "HDD #5  Temp.       : 0\n"
                "HDD #6  Temp.       : 33\n"
                "HDD #7  Temp.       : 34\n"
                "HDD #8  Temp.       : 0\n" +
                kRule43 + kOk},
    {"ext7105", "The Hardware Monitor Information\n" + kRule43 +
                    "Controller Temp : 39\n"
                    "BackPlane Temp  : 31\n"
                    "Fan Speed (RPM) : 2903\n"
                    "Power +12.00V   : 12.048\n"
                    "Power +5.00V    : 4.992\n"
                    "Power +3.30V    : 3.312\n"
                    "Power +1.50V    : 1.504\n" +
                    kRule43 + kOk},
    // Board type 1, model 7141: the newer layout with controller sensors.
    {"sata-newmon", "The Hardware Monitor Information\n" + kRule43 +
                        "Fan#1 Speed (RPM)   : 3010\n"
                        "Battery Status      : 87%\n"
                        "CPU Temperature     : 51\n"
                        "Ctrl Temperature    : 43\n"
                        "Power +12V          : 12.096\n"
                        "Power +5V           : 5.040\n"
                        "Power +3.3V         : 3.312\n"
                        "SATA PHY +2.5V      : 2.496\n"
                        "DDR-II +1.8V        : 1.808\n"
                        "PCI-E +1.8V         : 1.800\n"
                        "CPU +1.8V           : 1.792\n"
                        "CPU +1.2V           : 1.208\n"
                        "DDR-II +0.9V        : 0.896\n"
                        "HDD #1  Temp.       : 35\n"
                        "HDD #2  Temp.       : 36\n"
                        "HDD #3  Temp.       : 36\n"
                        "HDD #4  Temp.       : 0\n"
                        "HDD #5  Temp.       : 34\n"
                        "HDD #6  Temp.       : 0\n"
                        "HDD #7  Temp.       : 0\n"
                        "HDD #8  Temp.       : 0\n" +
                        kRule43 + kOk},
    // The controller's own monitor, then both enclosures; the JBOD has a failed
    // supply and a temperature sensor it cannot read.
    {"sas", "The Hardware Monitor Information\n" + kRule53 +
                "[Controller H/W Monitor]\n"
                "  CPU Temperature  : 52 C\n"
                "  Ctrl Temperature : 44 C\n"
                "  CPU Fan          : 2736 RPM\n"
                "  Power +12V       : 12.096 V\n"
                "  Power +5V        : 5.040 V\n"
                "  Power +3.3V      : 3.328 V\n"
                "  DDR-II +1.8V     : 1.808 V\n"
                "  CPU +1.2V        : 1.200 V\n"
                // Power supplies show their state, as in the enclosure sections.
                "  PSU A            : OK\n"
                "  PSU B            : OK\n"
                "  Battery Status   : 100%\n"
                "[Enclosure#1 : ORVAN   SAS Backplane 120105]\n"
                "  Enclosure +5V    : 5.020 V\n"
                "  Enclosure +12V   : 12.080 V\n"
                "  Enclosure Fan 1  : 3600 RPM\n"
                "  Enclosure Fan 2  : 3650 RPM\n"
                "  Power Supply 1   : OK\n"
                "  Power Supply 2   : OK\n"
                "  Backplane Temp   : 34 C\n"
                "  Expander Temp    : 46 C\n"
                "[Enclosure#2 : ORVAN   SAS JBOD 8      0102]\n"
                "  JBOD +5V         : 4.980 V\n"
                "  JBOD +12V        : 11.960 V\n"
                "  JBOD Fan 1       : 4100 RPM\n"
                "  JBOD Fan 2       : 4050 RPM\n"
                "  Power Supply 1   : OK\n"
                "  Power Supply 2   : FAILED\n"
                "  JBOD Temp        : 33 C\n"
                "  Ambient Temp     : N.A.\n" +
                kRule53 + kOk},
};

// GoogleTest accepts only letters, digits and underscores in parameter names, so the hyphen in
// "sata-newmon" is turned into an underscore.
INSTANTIATE_TEST_SUITE_P(Profiles, HwInfo, ::testing::ValuesIn(kHwCases), [](const auto &info) {
    std::string name = info.param.profile;
    return name == "sata-newmon" ? std::string("sata_newmon") : name;
});

// Per profile, the drive the test can turn into a hot spare and back, and the text its events
// show, which differs between profiles (Channel# versus Enc# Slot#).
struct EventCase {
    const char *profile;
    const char *freeDrive;  // drv= of a free drive
    std::string driveName;  // how its events name it
};

class EventLog : public ::testing::TestWithParam<EventCase> {
protected:
    // An ASSERT in SetUp ends the test before its body runs, so the body never talks to a
    // simulator that failed to start.
    void SetUp() override { ASSERT_TRUE(cli.Start({"--profile", GetParam().profile})) << cli.sim.Error(); }
    void Expect(const std::vector<std::string> &words, const std::string &output, int status)
    {
        ProcessResult result = cli.Cli(words);
        // WithoutTimes also checks that each stamp is near the current time, so this one line
        // checks both the text and the clock.
        EXPECT_EQ(WithoutTimes(result.output), output) << JoinWords(words);
        EXPECT_EQ(result.exitStatus, status) << JoinWords(words);
    }
    // Setup steps must print exactly the success line; their output carries no stamps, so nothing
    // is stripped.
    void Run(const std::vector<std::string> &words) { ASSERT_EQ(cli.Cli(words).output, kOk) << JoinWords(words); }
    CliOnSim cli;
};

TEST_P(EventLog, ListsNewestFirstAndClears)
{
    const EventCase &c = GetParam();
    // Right after start the log holds a single event: the power-on.
    const std::string powerOn = EventLine("H/W MONITOR", "Raid Powered On");
    Expect({"event", "info"}, kEventHeader + powerOn + kRule79 + kOk, 0);

    // Enough changes to fill three pages of the log.
    const std::string drive = std::string("drv=") + c.freeDrive;
    // Built newest first: each cycle's pair goes in front of the earlier ones, and within a pair
    // Removed (the deletehs) sits above Added (the createhs).
    std::string lines;
    // 17 cycles give 34 events; with the raid set's creation and the power-on, that makes 36
    // lines.
    for (int i = 0; i < 17; ++i) {
        Run({"rsf", "createhs", drive});
        Run({"rsf", "deletehs", drive});
        lines = EventLine(c.driveName, "Removed") + EventLine(c.driveName, "Added") + lines;
    }
    // The raid set's creation is logged under its name, not under the drive.
    Run({"rsf", "create", drive, "name=Data"});
    Expect({"event", "info"}, kEventHeader + EventLine("Data", "Create RaidSet") + lines + powerOn + kRule79 + kOk, 0);

    Expect({"event", "clear"}, kOk, 0);
    // An empty log prints no header and no rules, only the success line.
    Expect({"event", "info"}, kOk, 0);
    // raid=2 is the set just created on the free drive; its deletion is the only event after the
    // clear.
    Run({"rsf", "delete", "raid=2"});
    Expect({"event", "info"}, kEventHeader + EventLine("Data", "Delete RaidSet") + kRule79 + kOk, 0);
    // Command words are matched without regard to case.
    Expect({"EVENT", "Info"}, kEventHeader + EventLine("Data", "Delete RaidSet") + kRule79 + kOk, 0);
}

// Named by profile alone, since each profile appears once.
INSTANTIATE_TEST_SUITE_P(Profiles, EventLog,
                         ::testing::Values(EventCase{"sata", "8", "Channel#8"}, EventCase{"sas", "6", "Enc#1 Slot#6"}),
                         [](const auto &info) { return std::string(info.param.profile); });

// A log smaller than what happened keeps only the newest events.
TEST(EventLogRing, FullLogShowsItsNewestEvents)
{
    CliOnSim cli;
    ASSERT_TRUE(cli.Start({"--profile", "ext7105"})) << cli.sim.Error();  // room for 64 events
    // 33 cycles log 66 events, plus the power-on, 67 in all; a 64-event log drops the oldest
    // three: the power-on and the first Added and Removed.
    for (int i = 0; i < 33; ++i) {
        ASSERT_EQ(cli.Cli({"rsf", "createhs", "drv=5"}).exitStatus, 0);
        ASSERT_EQ(cli.Cli({"rsf", "deletehs", "drv=5"}).exitStatus, 0);
    }
    ProcessResult result = cli.Cli({"event", "info"});
    std::string lines;
    // 32 pairs make exactly 64 lines, newest first, and the power-on line is gone.
    for (int i = 0; i < 32; ++i) {
        lines += EventLine("Channel#5", "Removed") + EventLine("Channel#5", "Added");
    }
    EXPECT_EQ(WithoutTimes(result.output), kEventHeader + lines + kRule79 + kOk);
    EXPECT_EQ(result.exitStatus, 0);
}

// The help screen, matched exactly, with its blank first line and 60-character rules.
const std::string kEventHelp = "\n"
                               "Sub-Command & Parameters Of [ event ]\n"
                               "Sub-Command Description\n"
                               "============================================================\n"
                               "info        Parameter: None.\n"
                               "            Fn: Display System Events.\n"
                               "            Command: event info [Enter]\n"
                               "\n"
                               "clear       Parameter: None.\n"
                               "            Fn: Clear System Events.\n"
                               "            Command: event clear [Enter]\n"
                               "============================================================\n";
const std::string kHwHelp = "\n"
                            "Sub-Command & Parameters Of [ hw ]\n"
                            "Sub-Command Description\n"
                            "============================================================\n"
                            "info        Parameter: None.\n"
                            "            Fn: Display Hardware Monitor Information.\n"
                            "            Command: hw info [Enter]\n"
                            "============================================================\n";

// A missing sub-command, or extra words even after -h, gives the usage message; an unknown
// sub-command gives "Invalid command."; help exits 0, even in mixed case.
TEST(EventHwFrame, WordsHelpAndUnknownSubCommands)
{
    CliOnSim cli;
    ASSERT_TRUE(cli.Start({"--profile", "sata"})) << cli.sim.Error();
    const std::string eventUsage = "ErrMsg: Invalid Parameter. Use \"event -h\" For Details\n";
    const std::string hwUsage = "ErrMsg: Invalid Parameter. Use \"hw -h\" For Details\n";
    struct Case {
        std::vector<std::string> words;
        std::string output;
        int status;
    };
    // None of these cases changes the controller, so one simulator serves all of them in turn.
    const Case cases[] = {
        {{"event"}, eventUsage, 1},
        {{"event", "info", "x"}, eventUsage, 1},
        {{"event", "-h", "info"}, eventUsage, 1},
        {{"event", "list"}, "ErrMsg: Invalid command.\n", 1},
        {{"event", "-h"}, kEventHelp, 0},
        {{"Event", "-HELP"}, kEventHelp, 0},
        {{"hw"}, hwUsage, 1},
        {{"hw", "info", "all"}, hwUsage, 1},
        {{"hw", "foo"}, "ErrMsg: Invalid command.\n", 1},
        {{"hw", "-help"}, kHwHelp, 0},
    };
    for (const Case &c : cases) {
        ProcessResult result = cli.Cli(c.words);
        EXPECT_EQ(result.output, c.output) << JoinWords(c.words);
        EXPECT_EQ(result.exitStatus, c.status) << JoinWords(c.words);
    }
}

// Even the help needs a controller that answers its system information read:
// the controller falls silent after the address probe and the session start.
TEST(EventHwFrame, HelpNeedsAnAnsweringController)
{
    CliOnSim cli;
    // The simulator answers two requests and then nothing.
    ASSERT_TRUE(cli.Start({"--silent-after", "2"})) << cli.sim.Error();
    ProcessResult result = cli.Cli({"event", "-h"});
    EXPECT_EQ(result.output, "");
    // The exit status alone reports the time-out; nothing at all is printed.
    EXPECT_EQ(result.exitStatus, 0x14);  // reply time-out, without a message
}

// Each --fail pairs a request code with the status the simulator answers that request with; the
// printed GuiErrMsg and the exit status both carry that status.
TEST(EventHwFrame, RefusalsArePrintedWithTheirStatus)
{
    struct Case {
        std::vector<std::string> simArgs;
        std::vector<std::string> words;
        std::string output;
        int status;
    };
    // The password cases start a controller that wants a password the CLI was not given, which
    // answers with status 8.
    const Case cases[] = {
        {{"--fail", "0x1D=0x4F"}, {"event", "info"}, "GuiErrMsg<0x4F>: Internal Error.\n", 0x4F},
        {{"--fail", "0x1A=0x47"}, {"event", "info"}, "GuiErrMsg<0x47>: Invalid Parameter.\n", 0x47},
        {{"--password", "Secret1"}, {"event", "info"}, "GuiErrMsg<0x08>: Password Required.\n", 8},
        {{"--password", "Secret1"}, {"event", "clear"}, "GuiErrMsg<0x08>: Password Required.\n", 8},
        {{"--fail", "0x24=0x4F"}, {"event", "clear"}, "GuiErrMsg<0x4F>: Internal Error.\n", 0x4F},
        {{"--fail", "0x1B=0x48"}, {"hw", "info"}, "GuiErrMsg<0x48>: Unsupported Command.\n", 0x48},
        {{"--profile", "ext7105", "--fail", "0x1B=0x48"},
         {"hw", "info"},
         "GuiErrMsg<0x48>: Unsupported Command.\n",
         0x48},
        // Enclosure reads that fail leave their sections out.
        {{"--profile", "sas", "--fail", "0x1B=0x48"},
         {"hw", "info"},
         "The Hardware Monitor Information\n" + kRule53 + "[Controller H/W Monitor]\n" + kRule53 +
             "GuiErrMsg<0x48>: Unsupported Command.\n",
         0x48},
    };
    // Each case needs its own simulator arguments, so a fresh simulator and CLI are started for
    // each.
    for (const Case &c : cases) {
        CliOnSim cli;
        ASSERT_TRUE(cli.Start(c.simArgs)) << cli.sim.Error();
        ProcessResult result = cli.Cli(c.words);
        // Failure messages name both the simulator arguments and the command words, so the failing
        // case can be found in the loop.
        EXPECT_EQ(result.output, c.output) << JoinWords(c.simArgs) << JoinWords(c.words);
        EXPECT_EQ(result.exitStatus, c.status) << JoinWords(c.simArgs) << JoinWords(c.words);
    }
}

}  // namespace
