/*
 * Drives the shell's parser, its one-shot argument mode and its interactive loop against answering
 * controllers, checking each result code and the exact text printed. The fixture owns an output
 * capture and a shell. Each test adds controllers with AddControllers, then calls cmdParser, a
 * handler, RunArgs or RunInteractive, and compares the captured text, often only the part printed
 * after a length taken before the call. The interactive runs swap the shell's input for an
 * in-memory stream and put standard input back afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/CCLI.h"
#include "tests/MainScreenText.h"
#include "tests/shell/AnsweringController.h"
#include "tests/support/FakeTransport.h"
#include "tests/support/OutputCapture.h"

namespace {

class ShellTest : public ::testing::Test {
protected:
    // The first controller is named ORV-9680 and each later one ORV-9880, which gives the two
    // lines kMainScreen expects. The current controller is then set to the first, since the number
    // is 0-based.
    void AddControllers(int count)
    {
        for (int i = 0; i < count; ++i) {
            shell.CtrlSet.Append(MakeController(i == 0 ? "ORV-9680" : "ORV-9880", i == 0 ? 1 : 3));
        }
        shell.nCurrentUseCtrlNumber = 0;
    }
    // Puts the program name first, as argv[0] of a real command line. The argv pointers point into
    // the strings of args, which stay alive for the call, and argc carries the count.
    int RunArgs(std::vector<std::string> args)
    {
        args.insert(args.begin(), "orvcli");
        std::vector<char *> argv;
        for (auto &arg : args) {
            argv.push_back(arg.data());
        }
        return shell.RunAsNonInteractiveMode(static_cast<int>(argv.size()), argv.data());
    }
    // fmemopen reads the string in place, so input must outlive the stream. Putting stdin back
    // keeps a later test from reading a closed FILE.
    int RunInteractive(const std::string &input)
    {
        FILE *in = fmemopen(const_cast<char *>(input.data()), input.size(), "r");
        shell.SetInput(in);
        int result = shell.RunAsInteractiveMode(0, nullptr);
        shell.SetInput(stdin);
        fclose(in);
        return result;
    }

    OutputCapture capture;
    CCLI shell;
};

const std::string kMainScreen = MainScreen("Controller#01(PCI): ORV-9680\n"
                                           "Controller#02(ETHERNET): ORV-9880\n");

// Blank lines give 1 and print nothing, and exit gives -1. These two words give -2 and print
// nothing here, while bogus prints Invalid Command in the argument mode.
TEST_F(ShellTest, ParserResultsAndMessages)
{
    AddControllers(1);
    struct Case {
        const char *line;
        int result;
        const char *output;
    } cases[] = {
        {"", 1, ""},
        {" \t\r\n", 1, ""},
        {"sy info", -2, ""},
        {"system info", -2, ""},
        {"main now", 1, "ErrMsg: Invalid Parameter.\n"},
        {"EXIT", -1, ""},
        {"exit now", 1, "ErrMsg: No Addtional Options Required.\n"},
        {"test", 0, ""},
        {"TEST extra words", 0, ""},
    };
    for (const auto &c : cases) {
        // Cutting the capture at its earlier length keeps only what this line printed.
        std::string before = capture.Text();
        EXPECT_EQ(shell.cmdParser(c.line), c.result) << c.line;
        EXPECT_EQ(capture.Text().substr(before.size()), c.output) << c.line;
    }
}

TEST_F(ShellTest, LinesBeyondTheLimitsAreRefusedWhole)
{
    AddControllers(1);
    // "exit" plus thirty more words makes 31, one over the limit; the 600-character word is over
    // 511.
    std::string manyWords = "exit";
    for (int i = 0; i < 30; ++i) {
        manyWords += " w";
    }
    EXPECT_EQ(shell.cmdParser(manyWords.c_str()), 1);
    std::string longWord = "exit " + std::string(600, 'x');
    EXPECT_EQ(shell.cmdParser(longWord.c_str()), 1);
    EXPECT_EQ(capture.Text(), "ErrMsg: Too Many Parameters (At Most 30 Words).\n"
                              "ErrMsg: Parameter Too Long (At Most 511 Characters).\n");
}

TEST_F(ShellTest, MainListsEveryController)
{
    AddControllers(2);
    EXPECT_EQ(shell.ExeMAINCmd(0, nullptr), 0);
    EXPECT_EQ(capture.Text(), kMainScreen);
}

TEST_F(ShellTest, ControlCharactersOfAControllerNameArePrintedAsQuestionMarks)
{
    // The escape byte, BEL and DEL each print as '?', and the printable bytes between them stay as
    // they are.
    shell.CtrlSet.Append(MakeController("\x1b]0;X\x07\x7f", 1));
    shell.nCurrentUseCtrlNumber = 0;
    EXPECT_EQ(shell.ExeMAINCmd(0, nullptr), 0);
    EXPECT_NE(capture.Text().find("Controller#01(PCI): ?]0;X??\n"), std::string::npos) << capture.Text();
}

TEST_F(ShellTest, MainStopsAtAControllerThatDoesNotAnswer)
{
    AddControllers(1);
    // The second controller has no session, so main lists the first, stops with 0x11 and prints no
    // current-controller line.
    shell.CtrlSet.Append(new COrvlibCLI());  // no session: no transport attached
    EXPECT_EQ(shell.ExeMAINCmd(0, nullptr), 0x11);
    std::string text = capture.Text();
    EXPECT_NE(text.find("Controller#01(PCI): ORV-9680\nGuiErrMsg<0x11>: Invalid Interface.\n"), std::string::npos);
    EXPECT_EQ(text.find("Current Controller"), std::string::npos);
}

TEST_F(ShellTest, ControllerSelection)
{
    struct Case {
        std::vector<std::string> args;
        int result;
        int current;
        const char *output;
        const char *commandLine;
    } cases[] = {
        {{"curctrl=2", "test"}, 0, 1, "", "test "},
        {{"test", "ctrl=2"}, 0, 1, "", "test "},
        {{"curctrl=3", "test"}, 1, 0, "ErrMsg: Invalid Controller#.\n", ""},
        {{"curctrl=0", "test"}, 1, 0, "ErrMsg: Invalid Controller#.\n", ""},
        {{"curctrl=-1", "test"}, 1, 0, "ErrMsg: Invalid Controller#.\n", ""},
        {{"curctrl=abc", "test"}, 0, 0, "", "test "},
        // curctrl= is looked at first and only that word is dropped.
        {{"ctrl=1", "curctrl=2", "test"}, -2, 1, "ErrMsg: Invalid Command.\n", "ctrl=1 test "},
        {{"curctrl=2", "test", "port=99"}, 0, 1, "", "test port=99 "},
        {{"curctrl=1"}, 1, 0, "", ""},
        {{"bogus"}, -2, 0, "ErrMsg: Invalid Command.\n", "bogus "},
    };
    AddControllers(2);
    for (const auto &c : cases) {
        // The current controller and pCmdLine are reset for every case so that nothing carries
        // over. pCmdLine then shows the words left after the controller keys are taken, each
        // followed by a space.
        shell.nCurrentUseCtrlNumber = 0;
        memset(shell.pCmdLine, 0, CCLI::kCmdLineSize);
        std::string before = capture.Text();
        EXPECT_EQ(RunArgs(c.args), c.result) << c.args[0];
        EXPECT_EQ(shell.nCurrentUseCtrlNumber, c.current) << c.args[0];
        EXPECT_EQ(capture.Text().substr(before.size()), c.output) << c.args[0];
        EXPECT_STREQ(shell.pCmdLine, c.commandLine) << c.args[0];
    }
}

TEST_F(ShellTest, OverlongOneCommandLineIsRefused)
{
    AddControllers(1);
    std::vector<std::string> args;
    // 300 words of 8 characters plus their spaces come to about 2700 characters, beyond 2047.
    for (int i = 0; i < 300; ++i) {
        args.push_back("abcdefgh");
    }
    EXPECT_EQ(RunArgs(args), 1);
    EXPECT_EQ(capture.Text(), "ErrMsg: Command Line Too Long (At Most 2047 Characters).\n");
}

TEST_F(ShellTest, InteractiveLoop)
{
    AddControllers(2);
    // The empty line only gives a prompt and a newline. Nothing after exit runs, so the last main
    // prints nothing.
    EXPECT_EQ(RunInteractive("\nbogus\nmain x\nexit\nmain\n"), -1);
    EXPECT_EQ(capture.Text(), kMainScreen + "CLI> \n"
                                            "CLI> ErrMsg: Invalid Command.\n\n"
                                            "CLI> ErrMsg: Invalid Parameter.\n\n"
                                            "CLI> ");
}

TEST_F(ShellTest, InteractiveEndsAtEndOfInputAndRefusesOverlongLines)
{
    AddControllers(1);
    std::string longLine(3000, 'x');
    // The 3000-character line is refused whole, not split. The last test has no newline and still
    // runs; end of input then ends the loop with -1.
    EXPECT_EQ(RunInteractive("test\n" + longLine + "\ntest"), -1);
    std::string text = capture.Text();
    std::string tail = text.substr(text.find("CLI> "));
    EXPECT_EQ(tail, "CLI> \n"
                    "CLI> ErrMsg: Command Line Too Long (At Most 2047 Characters).\n\n"
                    "CLI> \n"
                    "CLI> \n");
}

TEST_F(ShellTest, LinesHoldingANulAreRefusedWhole)
{
    AddControllers(1);
    using namespace std::string_literals;
    // 2047 bytes up to the NUL's line remainder: the rest would be read as a line of its own.
    const std::string overlong = "main\0"s + std::string(2042, 'x') + "bogus\n";
    const std::string shorter = "test\0bogus\n"s;
    EXPECT_EQ(RunInteractive(overlong + shorter + "exit\n"), -1);
    std::string text = capture.Text();
    EXPECT_EQ(text.substr(text.find("CLI> ")), "CLI> ErrMsg: Command Line Too Long (At Most 2047 Characters).\n\n"
                                               "CLI> ErrMsg: Command Line Holds A NUL Character.\n\n"
                                               "CLI> ");
}

TEST_F(ShellTest, ALineOfExactly2047CharactersIsOneCommand)
{
    AddControllers(1);
    // 4 plus 2043 is 2047, the longest line taken as one command; its trailing blanks add no
    // words.
    std::string line = "test" + std::string(2043, ' ');
    ASSERT_EQ(line.size(), 2047u);
    EXPECT_EQ(RunInteractive(line + "\nexit\n"), -1);
    std::string text = capture.Text();
    EXPECT_EQ(text.substr(text.find("CLI> ")), "CLI> \nCLI> ");
}

TEST_F(ShellTest, NoControllerEndsInteractiveModeAtOnce)
{
    // With no controller the loop ends before its first prompt.
    EXPECT_EQ(RunInteractive("exit\n"), -1);
    EXPECT_EQ(capture.Text().find("CLI> "), std::string::npos);
}

}  // namespace
