// orvcli-demo as a user meets it: at a terminal, and one command at a time
// with its controllers' state kept between runs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/MainScreenText.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/PtySession.h"
#include "tests/e2e/SimProcess.h"
#include "tests/support/ScratchDir.h"

namespace {

const std::string kDefaultControllers = "Controller#01(PCI): ORV-7151\n"
                                        "Controller#02(PCI): ORV-9680\n";

// Each test keeps its controllers' state in a folder of its own.
class DemoTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(stateDir.empty()); }
    std::vector<std::string> Environment(const std::vector<std::string> &more = {}) const
    {
        // The home folder too, where the prompt keeps its history.
        std::vector<std::string> settings = {"ORVCLI_DEMO_STATE=" + stateDir, "HOME=" + stateDir};
        settings.insert(settings.end(), more.begin(), more.end());
        return settings;
    }
    ProcessResult Run(const std::vector<std::string> &args, const std::vector<std::string> &more = {}) const
    {
        return RunProcess(ORVCLI_DEMO_PATH, args, "", Environment(more));
    }
    bool Exists(const std::string &name) const
    {
        struct stat st = {};
        return stat((stateDir + "/" + name).c_str(), &st) == 0;
    }

    ScratchDir scratch{"orvcli-demo-test"};
    const std::string &stateDir = scratch.Path();
};

TEST_F(DemoTest, AtATerminalItListsTheControllersAndTakesCommandsUntilExit)
{
    PtySession session;
    ASSERT_TRUE(session.Start(ORVCLI_DEMO_PATH, {}, Environment()));
    ASSERT_TRUE(session.WaitFor("CLI> ")) << session.Screen();
    EXPECT_EQ(session.Screen(), MainScreen(kDefaultControllers) + "CLI> ");

    size_t mark = session.Screen().size();
    ASSERT_TRUE(session.Type("main\n"));
    ASSERT_TRUE(session.WaitFor("CLI> ", mark)) << session.Screen();
    EXPECT_EQ(session.Screen().substr(mark), "main\n" + MainScreen(kDefaultControllers) + "\nCLI> ");

    // The end-of-input key gives two line ends and the prompt again.
    mark = session.Screen().size();
    ASSERT_TRUE(session.TypeEndOfInput());
    ASSERT_TRUE(session.WaitFor("CLI> ", mark)) << session.Screen();
    EXPECT_EQ(session.Screen().substr(mark), "\n\nCLI> ");

    mark = session.Screen().size();
    ASSERT_TRUE(session.Type("exit\n"));
    // The terminal echoes the line at once; once the program has ended, what is left
    // unread on the terminal may be gone, so the echo is read first.
    ASSERT_TRUE(session.WaitFor("exit\n", mark)) << session.Screen();
    EXPECT_EQ(session.Wait(), 255);
    EXPECT_EQ(session.Screen().substr(mark), "exit\n");
}

TEST_F(DemoTest, ClosingTheTerminalEndsIt)
{
    PtySession session;
    ASSERT_TRUE(session.Start(ORVCLI_DEMO_PATH, {}, Environment()));
    ASSERT_TRUE(session.WaitFor("CLI> ")) << session.Screen();
    session.HangUp();
    EXPECT_NE(session.Wait(), -1);
}

TEST_F(DemoTest, OneCommandChoosesAmongTheControllers)
{
    struct Case {
        std::vector<std::string> args;
        std::string output;
        int status;
    } cases[] = {
        {{"curctrl=2", "test"}, "", 0},
        {{"curctrl=1", "test"}, "", 0},
        {{"curctrl=3", "test"}, "ErrMsg: Invalid Controller#.\n", 1},
        {{"curctrl=0", "test"}, "ErrMsg: Invalid Controller#.\n", 1},
    };
    for (const Case &c : cases) {
        const ProcessResult result = Run(c.args);
        EXPECT_EQ(result.output, c.output) << c.args[0];
        EXPECT_EQ(result.exitStatus, c.status) << c.args[0];
        EXPECT_EQ(result.errors, "") << c.args[0];
    }
}

TEST_F(DemoTest, ProfilesChooseTheControllers)
{
    const ProcessResult result = Run({"main"}, {"ORVCLI_DEMO_PROFILES=sas, old,ext7105"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, MainScreen("Controller#01(PCI): ORV-9680\n"
                                        "Controller#02(PCI): ORV-9220\n"
                                        "Controller#03(PCI): ORV-7105\n"));
    const ProcessResult missing = Run({"main"}, {"ORVCLI_DEMO_PROFILES=sata,nosuch"});
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_NE(missing.errors.find("nosuch"), std::string::npos) << missing.errors;
}

// ORVCLI_DEMO_ANSWER_US takes a number of microseconds (its effect is the
// time replies take; tests/sim checks that); anything else stops the program.
TEST_F(DemoTest, AnswerTimeMustBeANumberOfMicroseconds)
{
    EXPECT_EQ(Run({"main"}, {"ORVCLI_DEMO_ANSWER_US=0"}).exitStatus, 0);
    EXPECT_EQ(Run({"main"}, {"ORVCLI_DEMO_ANSWER_US=200"}).exitStatus, 0);
    for (const char *bad : {"fast", "-5", "1e3", "600000001", "99999999999999999999"}) {
        const ProcessResult refused = Run({"main"}, {std::string("ORVCLI_DEMO_ANSWER_US=") + bad});
        EXPECT_EQ(refused.exitStatus, 2) << bad;
        EXPECT_EQ(refused.output, "") << bad;
        EXPECT_EQ(refused.errors, std::string("orvcli-demo: ORVCLI_DEMO_ANSWER_US=") + bad +
                                      " is not a number of microseconds up to 600000000\n")
            << bad;
    }
}

TEST_F(DemoTest, EachRunBuildsOnTheLastUntilTheStateIsReset)
{
    EXPECT_EQ(Run({"rsf", "create", "drv=6~7", "name=Kept"}).exitStatus, 0);
    EXPECT_TRUE(Exists("controller01-sata.state"));
    EXPECT_TRUE(Exists("controller02-sas.state"));
    EXPECT_NE(Run({"rsf", "info"}).output.find("Kept"), std::string::npos);
    // The drives are taken now.
    EXPECT_EQ(Run({"rsf", "create", "drv=6~7", "name=Again"}).exitStatus, 1);
    // The second controller was not touched.
    EXPECT_EQ(Run({"curctrl=2", "rsf", "info"}).output.find("Kept"), std::string::npos);

    const ProcessResult reset = Run({"rsf", "info"}, {"ORVCLI_DEMO_RESET=1"});
    EXPECT_EQ(reset.exitStatus, 0);
    EXPECT_EQ(reset.output.find("Kept"), std::string::npos);
    EXPECT_EQ(Run({"rsf", "create", "drv=6~7", "name=Kept"}).exitStatus, 0);
}

// orvproxy-demo reaches the second simulated controller behind the simulated
// kernel driver: its agent, and its page for a request of several 0x16 frames.
TEST_F(DemoTest, ProxyForwardsToASimulatedControllerBehindTheKernelDriver)
{
    SimProcess proxy;
    ASSERT_TRUE(proxy.StartProgram(ORVPROXY_DEMO_PATH, {"--ctrl", "2", "--snmp", "0", "--http", "127.0.0.1:0"},
                                   "snmp on ", Environment()))
        << proxy.Error();
    const std::string snmp = proxy.Address() + ":" + std::to_string(proxy.Port());
    const std::string http = proxy.WaitForLine("http on ");
    ProcessResult get = RunProcess("/usr/bin/snmpget",
                                   {"-v1", "-c", "public", "-On", "-r0", "-t5", "udp:" + snmp, "1.3.6.1.2.1.1.5.0"});
    EXPECT_EQ(get.output, ".1.3.6.1.2.1.1.5.0 = STRING: \"ORV-9680-B\"\n") << get.errors;
    ProcessResult page = RunProcess("/usr/bin/curl", {"-s", "-i", "--max-time", "10", "-H",
                                                      "X-Padding: " + std::string(3000, 'p'), "http://" + http + "/"});
    EXPECT_EQ(page.output.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << page.output;
    EXPECT_NE(page.output.find("<h1>Orvan RAID Subsystem ORV-9680</h1>"), std::string::npos);
    proxy.Stop();
    EXPECT_EQ(proxy.ExitStatus(), 0);
}

}  // namespace

// A firmware load shows its progress on standard error at a terminal only;
// standard output keeps exactly its status lines either way.
TEST_F(DemoTest, FirmwareProgressOnlyAtATerminal)
{
    const std::string image = stateDir + "/fw.bin";
    const ProcessResult made =
        RunProcess(ORVSIM_PATH, {"--make-firmware", "--profile", "sata", "--version", "V1.60 2026-12-13", image});
    ASSERT_EQ(made.exitStatus, 0) << made.errors;
    const std::string lines = "Message: Updating...Please Wait, It May Takes 1 To 5 Minutes\n"
                              "Message: Please Restart Controller To Take Effect\n"
                              "GuiErrMsg<0x00>: Success.\n";
    const ProcessResult piped = Run({"curctrl=1", "sys", "updatefw", "path=" + image});
    EXPECT_EQ(piped.output, lines);
    EXPECT_EQ(piped.errors, "");
    EXPECT_EQ(piped.exitStatus, 0);

    PtySession session;
    ASSERT_TRUE(session.Start(ORVCLI_DEMO_PATH, {"curctrl=1", "sys", "updatefw", "path=" + image}, Environment()));
    EXPECT_TRUE(session.WaitFor("GuiErrMsg<0x00>: Success."));
    EXPECT_EQ(session.Wait(), 0);
    const std::string screen = session.Screen();
    // 262208 bytes: 513 blocks, redrawn in place.
    EXPECT_NE(screen.find("\rSent 1/513 Blocks (0%)"), std::string::npos);
    EXPECT_NE(screen.find("\rSent 257/513 Blocks (50%)"), std::string::npos);
    EXPECT_NE(screen.find("\rSent 513/513 Blocks (100%)\n"
                          "Message: Please Restart Controller To Take Effect\n"
                          "GuiErrMsg<0x00>: Success.\n"),
              std::string::npos)
        << screen.substr(screen.size() > 300 ? screen.size() - 300 : 0);
}
