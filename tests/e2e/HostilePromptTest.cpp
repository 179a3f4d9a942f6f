// Ten thousand lines of random words and bytes at orvcli-demo's prompt, from
// a pipe, and a shorter run typed at a terminal: the shell takes each line as
// one line (refusing the over-long and those holding a NUL), never crashes or
// hangs, and ends as documented when its input ends. The lines may run real
// changes; they reach only the simulated controllers, whose state, like any
// report or file a line names, stays in the test's own folder.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "shell/CommandCatalog.h"
#include "tests/e2e/ChildExec.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/PtySession.h"
#include "tests/support/ScratchDir.h"

namespace {

// Seeded, so a failing run can be repeated line for line.
class LineMaker {
public:
    explicit LineMaker(uint32_t seed) : random(seed)
    {
        for (const CatalogEntry &entry : CommandCatalog()) {
            if (entry.command == "exit") {
                continue;  // would end the run before its input does
            }
            entries.push_back(&entry);
            words.push_back(entry.command);
            if (entry.subCommand != nullptr) {
                words.push_back(entry.subCommand);
            }
            for (const std::string &key : Keys(entry)) {
                words.push_back(key);
            }
        }
        words.insert(words.end(), {"-h", "-help", "NULL", "yes", "No", "~", ",", "=", "1~3,5", "0~0"});
    }

    // One line without its line end; excluded bytes never appear in it.
    std::string Line(const std::string &excluded)
    {
        switch (Below(3)) {
        case 0:
            return CommandLine();
        case 1:
            return WordSoup();
        default:
            return Bytes(excluded);
        }
    }

private:
    static std::vector<std::string> Keys(const CatalogEntry &entry)
    {
        std::vector<std::string> keys;
        std::string text = entry.keys;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find(' ', start);
            end = end == std::string::npos ? text.size() : end;
            if (end > start) {
                keys.push_back(text.substr(start, end - start));
            }
            start = end + 1;
        }
        return keys;
    }

    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(random() % n); }

    // A catalog command with some of its keys, given any kind of value.
    std::string CommandLine()
    {
        const CatalogEntry &entry = *entries[Below(static_cast<uint32_t>(entries.size()))];
        std::string line = entry.command;
        if (entry.subCommand != nullptr) {
            line += std::string(" ") + entry.subCommand;
        }
        for (const std::string &key : Keys(entry)) {
            if (Below(3) != 0) {
                line += " " + key + Value(key);
            }
        }
        return line;
    }

    // A file or folder name in the test's own folder. Appended, because GCC 12 at
    // -O3 misreads "r" + number as an overlapping copy.
    std::string FileName()
    {
        std::string name(1, 'r');
        return name.append(std::to_string(Below(5)));
    }

    std::string Value(const std::string &key)
    {
        // A controller number only: a longer value is taken as a network
        // address, which would send datagrams off this host.
        if (key == "curctrl=" || key == "ctrl=") {
            return std::to_string(Below(10));
        }
        // Files and folders in the test's own folder only.
        if (key == "path=") {
            return FileName();
        }
        switch (Below(6)) {
        case 0:
            return std::to_string(static_cast<int>(Below(600)) - 50);
        case 1:
            return std::to_string(random()) + std::to_string(random());
        case 2:
            return std::to_string(Below(40)) + "~" + std::to_string(Below(40)) + "," + std::to_string(Below(40));
        case 3:
            return words[Below(static_cast<uint32_t>(words.size()))];
        case 4:
            return FileName();
        default:
            return Printable(Below(40));
        }
    }

    std::string WordSoup()
    {
        std::string line;
        const uint32_t count = Below(40);
        for (uint32_t i = 0; i < count; ++i) {
            line += (i == 0 ? "" : " ") + words[Below(static_cast<uint32_t>(words.size()))];
        }
        return line;
    }

    std::string Printable(uint32_t length)
    {
        std::string text;
        for (uint32_t i = 0; i < length; ++i) {
            text += static_cast<char>(0x21 + Below(0x5E));
        }
        return text;
    }

    // Any byte but the line end; now and then longer than a command line may be.
    std::string Bytes(const std::string &excluded)
    {
        const uint32_t length = Below(20) == 0 ? 2000 + Below(100) : Below(100);
        std::string line;
        while (line.size() < length) {
            const char c = static_cast<char>(Below(256));
            if (c != '\n' && excluded.find(c) == std::string::npos) {
                line += c;
            }
        }
        return line;
    }

    std::mt19937 random;
    std::vector<const CatalogEntry *> entries;
    std::vector<std::string> words;
};

size_t Count(const std::string &text, const std::string &what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

struct PipedRun {
    int exitStatus = -1;  // -1: did not exit normally; -2: still running at the deadline (killed)
    std::string output;
    std::string errors;
};

// program in folder (its working folder and home) with input fed through a
// pipe while its output is read, so neither side can block the other.
PipedRun RunPiped(const std::string &program, const std::string &folder, const std::string &input,
                  const std::vector<std::string> &environment, std::chrono::seconds limit)
{
    PipedRun run;
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
        return run;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        DieWithParent(parent, SIGKILL);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
            close(fd);
        }
        if (chdir(folder.c_str()) != 0) {
            _exit(127);
        }
        ExecProgram(program, {}, environment);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    signal(SIGPIPE, SIG_IGN);
    std::thread feeder([fd = in[1], &input] {
        for (size_t done = 0; done < input.size();) {
            const ssize_t n = write(fd, input.data() + done, input.size() - done);
            if (n <= 0) {
                break;  // the program ended before reading it all
            }
            done += static_cast<size_t>(n);
        }
        close(fd);
    });
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *into[2] = {&run.output, &run.errors};
    int open = 2;
    bool late = false;
    while (open > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            late = true;
            kill(child, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP)) != 0) {
                char buffer[65536];
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    into[i]->append(buffer, static_cast<size_t>(n));
                } else {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }
    for (const pollfd &fd : fds) {
        if (fd.fd >= 0) {
            close(fd.fd);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    feeder.join();
    run.exitStatus = late ? -2 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class HostilePromptTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
    std::vector<std::string> Environment() const
    {
        return {"ORVCLI_DEMO_STATE=" + dir + "/state", "HOME=" + dir, "ORVCLI_DEMO_CLOCK=virtual"};
    }

    ScratchDir scratch{"orv-hostile-prompt"};
    const std::string &dir = scratch.Path();
};

// The simulated controllers' waits (a reset's silence, the driver's empty
// polls) pass on a virtual clock, so ten thousand lines take seconds.
TEST_F(HostilePromptTest, TenThousandRandomLinesThroughAPipe)
{
    constexpr int kLines = 10000;
    ASSERT_EQ(mkdir((dir + "/r0").c_str(), 0700), 0);  // a report folder a line may name
    LineMaker maker(20261213);
    std::string input;
    for (int i = 0; i < kLines; ++i) {
        input += maker.Line("") + "\n";
    }
    const PipedRun run = RunPiped(ORVCLI_DEMO_PATH, dir, input, Environment(), std::chrono::seconds(100));
    ASSERT_NE(run.exitStatus, -2) << "still running at the deadline; last output:\n"
                                  << run.output.substr(run.output.size() - std::min<size_t>(run.output.size(), 2000));
    EXPECT_EQ(run.exitStatus, 255) << run.errors;  // the end of input ends the prompt loop
    // One prompt per line and one for the end: no line was split into more, none swallowed.
    EXPECT_EQ(Count(run.output, "CLI> "), static_cast<size_t>(kLines + 1));
    EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("runtime error"), std::string::npos) << run.errors;
    // Both kinds of refused line came up, and changes were made: the run did reach those paths.
    EXPECT_NE(run.output.find("ErrMsg: Command Line Too Long (At Most 2047 Characters).\n"), std::string::npos);
    EXPECT_NE(run.output.find("ErrMsg: Command Line Holds A NUL Character.\n"), std::string::npos);
    EXPECT_GT(Count(run.output, "GuiErrMsg<0x00>: Success.\n"), 100u);
    // The controllers still answer, from the state the run left.
    const PipedRun after = RunPiped(ORVCLI_DEMO_PATH, dir, "exit\n", Environment(), std::chrono::seconds(30));
    EXPECT_EQ(after.exitStatus, 255) << after.output << after.errors;
    EXPECT_NE(after.output.find("Controller#02(PCI): ORV-9680\n"), std::string::npos) << after.output;
}

TEST_F(HostilePromptTest, RandomLinesTypedAtATerminal)
{
    // Not the keys by which a terminal stops, quits or pauses a program: a
    // user typing those gets what the terminal does, not what orvcli does.
    // Nor the editor's quoting keys (Ctrl-V, Ctrl-@): the line end after one
    // would be taken into the line, which then waits for another.
    const std::string terminalKeys = {'\x11', '\x13', '\x1A', '\x1C', '\x16', '\0'};
    LineMaker maker(1213);
    PtySession session;
    ASSERT_TRUE(session.Start(ORVCLI_DEMO_PATH, {}, Environment()));
    ASSERT_TRUE(session.WaitFor("CLI> "));
    for (int i = 0; i < 300; ++i) {
        const std::string line = maker.Line(terminalKeys);
        const size_t before = session.Screen().size();
        ASSERT_TRUE(session.Type(line + "\n"));
        ASSERT_TRUE(session.WaitFor("CLI> ", before))
            << "line " << i << " gave no prompt again (status " << session.Wait(1000)
            << "): " << testing::PrintToString(line) << "\n"
            << testing::PrintToString(session.Screen().substr(session.Screen().size() - 300));
    }
    ASSERT_TRUE(session.Type("\x15"
                             "exit\n"));  // a line of its own, whatever the editor still held
    EXPECT_EQ(session.Wait(), 255);
    const std::string screen = session.Screen();
    EXPECT_EQ(screen.find("Sanitizer"), std::string::npos);
    EXPECT_EQ(screen.find("runtime error"), std::string::npos);
}

}  // namespace

namespace {

// Found by the run above: keys that opened libedit's own command line, whose
// parser crashed on a lone quote. They are plain keys now.
TEST_F(HostilePromptTest, EditorCommandKeysRunNoEditorCommand)
{
    PtySession session;
    ASSERT_TRUE(session.Start(ORVCLI_DEMO_PATH, {}, Environment()));
    ASSERT_TRUE(session.WaitFor("CLI> "));
    for (const std::string keys : {"\x1bx", "\x1bX", "\xf8"}) {
        SCOPED_TRACE(testing::PrintToString(keys));
        const size_t before = session.Screen().size();
        ASSERT_TRUE(session.Type(keys + "\"\n"));
        EXPECT_TRUE(session.WaitFor("\"\nErrMsg: Invalid Command.\n\nCLI> ", before))
            << testing::PrintToString(session.Screen().substr(before));
    }
    ASSERT_TRUE(session.Type("exit\n"));
    EXPECT_EQ(session.Wait(), 255);
}

}  // namespace
