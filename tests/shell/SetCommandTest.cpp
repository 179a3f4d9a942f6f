// The set command against scripted controllers: its word forms and refusals,
// the password forms, and the report's refusals and failures (folder too long,
// a folder that cannot be written, a report name that is a link, a folder
// reached through another user's link, a controller that stops answering
// halfway, a write that fails).
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/CCLI.h"
#include "tests/support/FakeTransport.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/ScratchDir.h"
#include "wire/OrvFrame.h"
#include "wire/SystemInfo.h"

namespace {

std::vector<unsigned char> SysInfoBody()
{
    sSYSTEM_INFO info{};
    memcpy(info.gsiControllerName, "ORV-9680", 8);
    info.gsiEventCount = 16;
    std::vector<unsigned char> body(sizeof info);
    memcpy(body.data(), &info, sizeof info);
    return body;
}

// A controller whose session has started; its later answers are scripted by the test.
COrvlibCLI *ScriptedController(FakeTransport *&transport)
{
    transport = new FakeTransport();
    transport->answers.push_back(FakeTransport::Reply(SysInfoBody()));
    auto *controller = new COrvlibCLI();
    EXPECT_EQ(controller->OrvInitSession(transport), 0u);
    transport->requests.clear();
    return controller;
}

std::string Slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Files(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *entry = readdir(d)) {
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
                names.emplace_back(entry->d_name);
            }
        }
        closedir(d);
    }
    return names;
}

class SetCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (FakeTransport *&transport : transports) {
            shell.CtrlSet.Append(ScriptedController(transport));
        }
        shell.nCurrentUseCtrlNumber = 0;
        ASSERT_FALSE(dir.empty());
    }
    std::string Run(const std::string &line, int &result)
    {
        OutputCapture capture;
        result = shell.cmdParser(line.c_str());
        return capture.Text();
    }

    CCLI shell;
    FakeTransport *transports[2] = {};
    ScratchDir scratch{"orv-setcmd"};
    const std::string &dir = scratch.Path();
};

TEST_F(SetCommandTest, WordFormsAndRefusals)
{
    const std::string usage = "ErrMsg: Invalid Parameter. Use \"set -h\" For Details.\n";
    const std::string badNumber = "ErrMsg: Invalid Controller#.\n";
    const std::string ok = "GuiErrMsg<0x00>: Success.\n";
    struct Case {
        const char *line;
        int result;
        std::string output;
        int current;  // 0-based afterwards
    } cases[] = {
        {"set", 1, usage, 0},
        {"set curctrl=2", 0, ok, 1},
        {"set CTRL=1", 1, usage, 1},  // keys are case-sensitive
        {"set ctrl=1", 0, ok, 0},
        {"set curctrl=3", 1, badNumber, 0},
        {"set curctrl=0", 1, badNumber, 0},
        {"set curctrl=123", 1, badNumber, 0},  // three characters: a number, not an address
        {"set curctrl=x", 1, usage, 0},
        {"set savecfg", 1, usage, 0},
        {"set SaveCfg /tmp", 1, usage, 0},
        {"set savecfg path=", 1, usage, 0},        // not "/Controller01.txt"
        {"set ctrl=2 password=abc", 1, usage, 0},  // the two-word form needs curctrl=
        {"set curctrl=2 name=abc", 1, usage, 0},
        {"set curctrl=2 password=abc extra", 1, usage, 0},
        {"set password=0123456789abcdef", 1, "ErrMsg: Invalid Password Length.\n", 0},
        {"set curctrl=9 password=abc", 1, badNumber, 0},
        // The number is taken before the length is checked.
        {"set password=0123456789abcdef curctrl=2", 1, "ErrMsg: Invalid Password Length.\n", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        int result = 0;
        EXPECT_EQ(Run(c.line, result), c.output);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(shell.nCurrentUseCtrlNumber, c.current);
    }
    for (FakeTransport *transport : transports) {
        EXPECT_TRUE(transport->requests.empty());
    }
    int result = 0;
    const std::string help = Run("set -HELP", result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(help.substr(0, 37), "\nSub-Command & Parameters Of [ set ]\n");
}

TEST_F(SetCommandTest, PasswordIsStoredAndCheckedOnTheChosenController)
{
    transports[1]->answers.push_back(FakeTransport::Reply({GUI_INVALID_PASSWORD}));
    transports[1]->answers.push_back(FakeTransport::Reply({GUI_OK}));
    int result = 0;
    EXPECT_EQ(Run("set password=guess curctrl=2", result), "GuiErrMsg<0x4A>: Invalid Password.\n");
    EXPECT_EQ(result, 0x4A);
    // Fifteen characters are accepted and sent, length first, zero-padded.
    EXPECT_EQ(Run("set password=Abcdefghijklmn5", result), "GuiErrMsg<0x00>: Success.\n");
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(shell.CtrlSet.at(1)->GetPassword(), "Abcdefghijklmn5");
    ASSERT_EQ(transports[1]->requests.size(), 2u);
    std::vector<unsigned char> params = {15};
    for (char c : std::string("Abcdefghijklmn5")) {
        params.push_back(static_cast<unsigned char>(c));
    }
    std::vector<unsigned char> frame(params.size() + ORV_REQUEST_OVERHEAD);
    OrvBuildRequest(frame.data(), ORV_CMD_CHECK_PASSWORD, params.data(), static_cast<int>(params.size()));
    EXPECT_EQ(transports[1]->requests[1], frame);
    EXPECT_TRUE(transports[0]->requests.empty());
    EXPECT_STREQ(shell.CtrlSet.at(0)->GetPassword(), "");
}

TEST_F(SetCommandTest, ReportRefusalsWriteNothingAndSayWhy)
{
    int result = 0;
    // A command line cannot carry such a folder; a caller of the handler can.
    std::string savecfg = "savecfg";
    for (size_t length : {size_t{512}, size_t{513}}) {
        std::string path = "path=/" + std::string(length - 1, 'f');
        char *argv[] = {savecfg.data(), path.data(), nullptr};
        OutputCapture capture;
        result = shell.ExeSETCmd(2, argv);
        EXPECT_EQ(capture.Text(), length == 512 ? "GuiErrMsg<0x07>: Failed To Open File.\n"
                                                  "GuiErrMsg<0x07>: Failed To Open File.\n"
                                                : "ErrMsg: Report Folder Too Long (At Most 512 Characters).\n");
        EXPECT_EQ(result, length == 512 ? 7 : 1);
    }

    // A folder that does not exist, and a path that is a file, cannot be written.
    const std::string failed = "GuiErrMsg<0x07>: Failed To Open File.\n";
    std::ofstream(dir + "/plain") << "x";
    for (const std::string &folder : {dir + "/missing", dir + "/plain"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(Run("set savecfg path=" + folder, result), failed + failed);
        EXPECT_EQ(result, 7);
    }
    EXPECT_EQ(Slurp(dir + "/plain"), "x");

    // A report name that is a link is neither followed nor replaced; the other report is written.
    std::ofstream(dir + "/target") << "kept";
    ASSERT_EQ(symlink((dir + "/target").c_str(), (dir + "/Controller01.txt").c_str()), 0);
    transports[1]->answers.push_back(FakeTransport::Reply(SysInfoBody()));
    transports[1]->repeatLast = true;
    transports[1]->acceptChanges = true;
    const std::string output = Run("set savecfg path=" + dir, result);
    const std::string why = "ErrMsg: Report File " + dir + "/Controller01.txt Is Not A Regular File; Not Written.\n";
    EXPECT_EQ(output.substr(0, why.size() + failed.size() + 24), why + failed + "Message: Please Wait...\n");
    EXPECT_EQ(Slurp(dir + "/target"), "kept");
    struct stat link {};
    ASSERT_EQ(lstat((dir + "/Controller01.txt").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_FALSE(Slurp(dir + "/Controller02.txt").empty());
    EXPECT_EQ(Files(dir).size(), 4u);  // plain, target, the link and the second report: no temporary left

    // A message naming a long folder names it whole, not cut at the 255 characters of the
    // product's own messages.
    const std::string deep = dir + "/" + std::string(200, 'a') + "/" + std::string(200, 'b');
    ASSERT_EQ(mkdir((dir + "/" + std::string(200, 'a')).c_str(), 0700), 0);
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    ASSERT_EQ(symlink((dir + "/target").c_str(), (deep + "/Controller01.txt").c_str()), 0);
    const std::string whole = "ErrMsg: Report File " + deep + "/Controller01.txt Is Not A Regular File; Not Written.\n";
    EXPECT_EQ(Run("set savecfg path=" + deep, result).substr(0, whole.size()), whole);
}

// In a folder every local user can write to, another user may have put a link
// where the reports are to go: it is followed only when it is this user's or
// root's, whether it is the folder's last component or one on the way to it.
TEST_F(SetCommandTest, ReportFolderNamedThroughALinkOfAnotherUserIsRefused)
{
    const std::string real = dir + "/real";
    const std::string link = dir + "/link";  // to real
    const std::string up = dir + "/up";      // to dir, so up/real is real
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_EQ(symlink(("../" + dir.substr(dir.rfind('/') + 1)).c_str(), up.c_str()), 0);
    for (FakeTransport *transport : transports) {
        transport->answers.push_back(FakeTransport::Reply(SysInfoBody()));
        transport->repeatLast = true;
        transport->acceptChanges = true;
    }
    auto refused = [](const std::string &name) {
        const std::string once = "ErrMsg: Report Folder " + name +
                                 " Is A Symbolic Link Of Another User; Not Used.\n"
                                 "GuiErrMsg<0x07>: Failed To Open File.\n";
        return once + once;
    };
    const uid_t mine = geteuid();
    const uid_t theirs = 65534;
    const std::string base = dir.substr(dir.rfind('/') + 1);
    struct Case {
        const char *what;
        uid_t upOwner, linkOwner;
        std::string folder;
        std::string output;  // "" where the reports are written
        int result;
    };
    const Case cases[] = {
        {"this user's link", mine, mine, link, "", 0},
        {"this user's link on the way", mine, mine, up + "/real", "", 0},
        {"this user's links, . and ..", mine, mine, up + "/./up/../" + base + "/link/", "", 0},
        {"another user's link", mine, theirs, link, refused(link), 7},
        {"another user's link, trailing slashes", mine, theirs, link + "//", refused(link), 7},
        {"another user's link, then .", mine, theirs, link + "/.", refused(link), 7},
        {"another user's link on the way", theirs, mine, up + "/real", refused(up), 7},
        {"another user's link reached through a link", mine, theirs, up + "/../" + base + "/up/link/.", refused(link),
         7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (lchown(link.c_str(), c.linkOwner, c.linkOwner) != 0 || lchown(up.c_str(), c.upOwner, c.upOwner) != 0) {
            rmdir(real.c_str());
            GTEST_SKIP() << "cannot give a link to another user here (not root)";
        }
        int result = -1;
        const std::string output = Run("set savecfg path=" + c.folder, result);
        EXPECT_EQ(result, c.result);
        if (c.output.empty()) {
            EXPECT_EQ(Files(real).size(), 2u) << output;
        } else {
            EXPECT_EQ(output, c.output);
            EXPECT_TRUE(Files(real).empty());
        }
        for (const std::string &name : Files(real)) {
            unlink((real + "/" + name).c_str());
        }
    }
    rmdir(real.c_str());
}

// A disk that fills up while a report is written (a file size limit here):
// the previous report stays, the failure is printed and is the result.
TEST_F(SetCommandTest, AWriteThatFailsLeavesThePreviousReportAndSaysSo)
{
    for (FakeTransport *transport : transports) {
        transport->answers.push_back(FakeTransport::Reply(SysInfoBody()));
        transport->repeatLast = true;
        transport->acceptChanges = true;
    }
    int result = -1;
    Run("set savecfg path=" + dir, result);
    ASSERT_EQ(result, 0);
    const std::string good = Slurp(dir + "/Controller01.txt");
    constexpr rlim_t kLimit = 1024;
    ASSERT_GT(good.size(), kLimit);
    ASSERT_EQ(unlink((dir + "/Controller02.txt").c_str()), 0);

    // In a child, which alone has the limit; its screen comes back through a pipe.
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        const rlimit limit{kLimit, kLimit};
        signal(SIGXFSZ, SIG_IGN);  // as a full disk: the write fails, nothing is killed
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(200);
        }
        std::string text;
        {
            OutputCapture capture;
            result = shell.cmdParser(("set savecfg path=" + dir).c_str());
            text = capture.Text();
        }
        const bool sent = write(channel[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(sent ? result : 201);
    }
    close(channel[1]);
    std::string output;
    char buffer[512];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<size_t>(got));
    }
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string failed = "Message: Please Wait...\nGuiErrMsg<0x04>: Failed To Write To Media.\n";
    EXPECT_EQ(output, failed + failed);
    EXPECT_EQ(WEXITSTATUS(status), 4);
    EXPECT_EQ(Slurp(dir + "/Controller01.txt"), good);
    EXPECT_EQ(Files(dir), std::vector<std::string>{"Controller01.txt"});  // no cut report, no temporary
}

TEST_F(SetCommandTest, AControllerThatStopsAnsweringLeavesThePreviousReport)
{
    std::ofstream(dir + "/Controller01.txt") << "previous report";
    // The system information before the report, and once more for the first screen that
    // reads it; then nothing.
    transports[0]->answers.push_back(FakeTransport::Reply(SysInfoBody()));
    transports[0]->answers.push_back(FakeTransport::Reply(SysInfoBody()));
    transports[1]->answers.push_back(FakeTransport::Result(IF_REPLY_TIMEOUT));
    OutputCapture capture;
    const int result = shell.cmdParser(("set savecfg path=" + dir).c_str());
    // The status of each controller comes back to the terminal, and output stays there.
    CUtility::Output("after\n");
    EXPECT_EQ(capture.Text(), "Message: Please Wait...\n"
                              "GuiErrMsg<0x14>: Unknown Status.\n"
                              "GuiErrMsg<0x14>: Unknown Status.\n"
                              "after\n");
    EXPECT_EQ(result, 0x14);
    EXPECT_EQ(Slurp(dir + "/Controller01.txt"), "previous report");
    EXPECT_EQ(Files(dir), std::vector<std::string>{"Controller01.txt"});
    EXPECT_EQ(shell.nCurrentUseCtrlNumber, 0);
}

}  // namespace
