// orvcli against a running orvsim of each profile, reached by address.
#include <gtest/gtest.h>

#include <string>

#include "tests/MainScreenText.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/SimProcess.h"

namespace {

struct Profile {
    const char *name;
    const char *controllerName;  // gsiControllerName as the list shows it
};

void PrintTo(const Profile &profile, std::ostream *out)
{
    *out << profile.name;
}

std::string ControllerListScreen(const std::string &controllerName)
{
    return MainScreen("Controller#01(ETHERNET): " + controllerName + "\n");
}

class SimControllerList : public ::testing::TestWithParam<Profile> {};

// "main" takes no parameter word, so "port=" cannot go with it: the simulated
// controller listens on the default port of a loopback address of its own.
TEST_P(SimControllerList, MainListsTheControllerAndTestAnswers)
{
    SimProcess sim;
    ASSERT_TRUE(sim.StartOnDefaultPort(ORVSIM_PATH, {"--profile", GetParam().name})) << sim.Error();

    ProcessResult list = RunProcess(ORVCLI_PATH, {sim.CtrlWord(), "main"});
    EXPECT_EQ(list.output, ControllerListScreen(GetParam().controllerName));
    EXPECT_EQ(list.exitStatus, 0);

    ProcessResult test = RunProcess(ORVCLI_PATH, {sim.CtrlWord(), "test"});
    EXPECT_EQ(test.output, "");
    EXPECT_EQ(test.exitStatus, 0);
}

// Any other port is named with "port=", passed on after the command word.
TEST_P(SimControllerList, TestAnswersOnAnyPort)
{
    SimProcess sim;
    ASSERT_TRUE(sim.Start(ORVSIM_PATH, {"--profile", GetParam().name})) << sim.Error();
    ProcessResult test = RunProcess(ORVCLI_PATH, {"curctrl=127.0.0.1", "test", sim.PortWord()});
    EXPECT_EQ(test.output, "");
    EXPECT_EQ(test.exitStatus, 0);
}

TEST(SimControllerPort, PortOutOfRangeIsRefusedNotCutToAnother)
{
    SimProcess sim;
    ASSERT_TRUE(sim.Start(ORVSIM_PATH, {"--profile", "sata"})) << sim.Error();
    // The simulator's port plus 65536 would reach it once cut to 16 bits.
    for (const std::string &port : {std::to_string(sim.Port() + 65536), std::string("0"), std::string("-1")}) {
        ProcessResult test = RunProcess(ORVCLI_PATH, {"curctrl=127.0.0.1", "test", "port=" + port});
        EXPECT_EQ(test.output, "ErrMsg: Invalid Port Number (1~65535).\n") << port;
        EXPECT_EQ(test.exitStatus, 1) << port;
    }
}

TEST(SimControllerNames, ControlCharactersArePrintedAsQuestionMarks)
{
    SimProcess sim;
    ASSERT_TRUE(sim.Start(ORVSIM_PATH, {"--profile", "sata"})) << sim.Error();
    // Clears the screen, retitles the terminal and rings the bell when printed raw.
    const std::string hostile = "\x1b[2J\x1b]0;pwned\x07";
    const std::string shown = "?[2J?]0;pwned?";
    auto run = [&sim](const std::vector<std::string> &words) { return RunProcess(ORVCLI_PATH, sim.CliArgs(words)); };
    ASSERT_EQ(run({"rsf", "create", "drv=6~7", "name=" + hostile}).exitStatus, 0);
    ASSERT_EQ(run({"vsf", "create", "raid=2", "capacity=1", "level=1", "name=" + hostile}).exitStatus, 0);
    for (const std::vector<std::string> &words : {std::vector<std::string>{"rsf", "info"},
                                                  {"rsf", "info", "raid=2"},
                                                  {"vsf", "info"},
                                                  {"vsf", "info", "vol=2"},
                                                  {"disk", "info"}}) {
        const ProcessResult screen = run(words);
        EXPECT_NE(screen.output.find(shown), std::string::npos) << words[0] << " " << words[1] << screen.output;
        EXPECT_EQ(screen.output.find_first_of("\x1b\x07"), std::string::npos) << words[0] << " " << words[1];
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, SimControllerList,
                         ::testing::Values(Profile{"sata", "ORV-7151"}, Profile{"sas", "ORV-9680"},
                                           Profile{"old", "ORV-9220"}, Profile{"ext7105", "ORV-7105"}),
                         [](const ::testing::TestParamInfo<Profile> &info) { return std::string(info.param.name); });

}  // namespace
