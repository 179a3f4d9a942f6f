// set at orvcli-demo's prompt: choosing the second controller, adding one by
// network address, the password of a protected controller, and the report of
// every controller, whose sections are the screens the commands print.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/PtySession.h"
#include "tests/e2e/SimProcess.h"
#include "tests/support/ScratchDir.h"

namespace {

const std::string kOk = "GuiErrMsg<0x00>: Success.\n";
const std::string kPrompt = "\nCLI> ";

// A file's whole text.
std::string Read(const ScratchDir &folder, const std::string &name)
{
    std::ifstream in(folder.File(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Has(const ScratchDir &folder, const std::string &name)
{
    return access(folder.File(name).c_str(), F_OK) == 0;
}

// orvcli-demo at a terminal: each command typed, its screen returned.
class Prompt {
public:
    bool Start(const std::string &stateDir)
    {
        // The home folder too, where the prompt keeps its history.
        return session.Start(ORVCLI_DEMO_PATH, {}, {"ORVCLI_DEMO_STATE=" + stateDir, "HOME=" + stateDir}) &&
               session.WaitFor("CLI> ");
    }
    // What the line printed, between its echo and the next prompt.
    std::string Type(const std::string &line)
    {
        const size_t mark = session.Screen().size();
        if (!session.Type(line + "\n") || !session.WaitFor(kPrompt, mark + line.size() + 1)) {
            ADD_FAILURE() << "no prompt after " << line << ":\n" << session.Screen().substr(mark);
            return "";
        }
        const std::string screen = session.Screen().substr(mark);
        const size_t echo = line.size() + 1;
        return screen.substr(echo, screen.rfind(kPrompt) - echo);
    }
    PtySession session;
};

// The report of the current controller as its six screens make it.
std::string ReportFromScreens(Prompt &prompt)
{
    return prompt.Type("sys info") + "\r\n\r\nRaidSet Information\n" + prompt.Type("rsf info") +
           "\r\n\r\nVolumeSet Information\n" + prompt.Type("vsf info") + "\r\n\r\nPhysical Drive Information\n" +
           prompt.Type("disk info") + "\r\n\r\n" + prompt.Type("hw info") + "\r\n\r\nEvent Information\n" +
           prompt.Type("event info");
}

TEST(SetAtThePrompt, ChoosesControllersAndSavesAReportOfEach)
{
    ScratchDir state("orv-set-state");
    ScratchDir reports("orv-set-report");
    ASSERT_FALSE(state.Path().empty() || reports.Path().empty());
    Prompt prompt;
    ASSERT_TRUE(prompt.Start(state.Path())) << prompt.session.Screen();

    const std::string firstRaidSets = prompt.Type("rsf info");
    EXPECT_EQ(prompt.Type("set curctrl=2"), kOk);
    const std::string secondRaidSets = prompt.Type("rsf info");
    EXPECT_NE(secondRaidSets, firstRaidSets);
    EXPECT_EQ(prompt.Type("set curctrl=3"), "ErrMsg: Invalid Controller#.\n");
    EXPECT_EQ(prompt.Type("rsf info"), secondRaidSets);  // still the second

    EXPECT_EQ(prompt.Type("set savecfg path=" + reports.Path()),
              "Message: Please Wait...\n" + kOk + "Message: Please Wait...\n" + kOk);
    // The controller the user chose is still current after the save.
    EXPECT_EQ(prompt.Type("rsf info"), secondRaidSets);
    const std::string first = Read(reports, "Controller01.txt");
    const std::string second = Read(reports, "Controller02.txt");
    EXPECT_FALSE(Has(reports, "Controller03.txt"));

    // Each section is what the command prints for that controller, byte for byte.
    EXPECT_EQ(second, ReportFromScreens(prompt));
    EXPECT_EQ(prompt.Type("set ctrl=1"), kOk);
    EXPECT_EQ(first, ReportFromScreens(prompt));
    EXPECT_NE(first.find("RaidSet Information\n"), std::string::npos);
}

TEST(SetAtThePrompt, AddsANetworkControllerThatNeedsAPassword)
{
    SimProcess sim;
    ASSERT_TRUE(sim.Start(ORVSIM_PATH, {"--profile", "old", "--password", "Secret01"})) << sim.Error();
    ScratchDir state("orv-set-state");
    ScratchDir reports("orv-set-report");
    ASSERT_FALSE(state.Path().empty() || reports.Path().empty());
    Prompt prompt;
    ASSERT_TRUE(prompt.Start(state.Path())) << prompt.session.Screen();

    // A port out of range is refused as in the one-command form, never cut to the
    // 16 bits that would reach this orvsim.
    for (const int port : {sim.Port() + 65536, 0, -1}) {
        EXPECT_EQ(prompt.Type("set curctrl=127.0.0.1 port=" + std::to_string(port)),
                  "ErrMsg: Invalid Port Number (1~65535).\n")
            << port;
    }
    EXPECT_EQ(prompt.Type("set curctrl=3"), "ErrMsg: Invalid Controller#.\n");  // nothing was added
    EXPECT_EQ(prompt.Type("set curctrl=127.0.0.1 port=" + std::to_string(sim.Port())), kOk);
    const std::string required = "GuiErrMsg<0x08>: Password Required.\n";
    EXPECT_EQ(prompt.Type("snmp port1 p=162"), required);
    EXPECT_EQ(prompt.Type("set password=Secret02"), "GuiErrMsg<0x4A>: Invalid Password.\n");
    EXPECT_EQ(prompt.Type("snmp port1 p=162"), required);
    EXPECT_EQ(prompt.Type("set password=Secret010123456x"), "ErrMsg: Invalid Password Length.\n");
    EXPECT_EQ(prompt.Type("set password=Secret01"), kOk);
    EXPECT_EQ(prompt.Type("snmp port1 p=162"), kOk);

    // The added controller is the third and is in the next report.
    EXPECT_EQ(prompt.Type("set savecfg path=" + reports.Path()), "Message: Please Wait...\n" + kOk +
                                                                     "Message: Please Wait...\n" + kOk +
                                                                     "Message: Please Wait...\n" + kOk);
    const std::string third = Read(reports, "Controller03.txt");
    EXPECT_EQ(third, ReportFromScreens(prompt));
    EXPECT_NE(third.find("ORV-9220"), std::string::npos);
}

TEST(SetAtThePrompt, APasswordSetWithSysChangepwdIsNeededForChanges)
{
    ScratchDir state("orv-set-state");
    ASSERT_FALSE(state.Path().empty());
    Prompt prompt;
    ASSERT_TRUE(prompt.Start(state.Path())) << prompt.session.Screen();
    EXPECT_EQ(prompt.Type("sys changepwd p=Secret01"), kOk);
    const std::string required = "GuiErrMsg<0x08>: Password Required.\n";
    EXPECT_EQ(prompt.Type("mail evtlevel p=1"), required);
    EXPECT_EQ(prompt.Type("set password=Secret02"), "GuiErrMsg<0x4A>: Invalid Password.\n");
    EXPECT_EQ(prompt.Type("mail evtlevel p=1"), required);
    EXPECT_EQ(prompt.Type("set curctrl=1 password=0123456789abcdef"), "ErrMsg: Invalid Password Length.\n");
    EXPECT_EQ(prompt.Type("set curctrl=1 password=Secret01"), kOk);
    EXPECT_EQ(prompt.Type("mail evtlevel p=1"), kOk);
    // The second controller has no password.
    EXPECT_EQ(prompt.Type("set curctrl=2"), kOk);
    EXPECT_EQ(prompt.Type("mail evtlevel p=1"), kOk);
}

}  // namespace
