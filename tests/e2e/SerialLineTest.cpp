// The serial transport against `orvsim --pty`: the real terminal settings on a
// pseudo-terminal, the identification probe, and whole exchanges.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/COrvlib.h"
#include "transport/LinuxCommInterface.h"

namespace {

// orvsim with --pty, stopped when the object goes away.
class PtySimulator {
public:
    explicit PtySimulator(const std::vector<std::string> &options)
    {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) {
                _exit(127);
            }
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::vector<std::string> words = {ORVSIM_PATH, "--listen", "127.0.0.1:0", "--pty"};
            words.insert(words.end(), options.begin(), options.end());
            std::vector<char *> argv;
            for (std::string &word : words) {
                argv.push_back(word.data());
            }
            argv.push_back(nullptr);
            execv(ORVSIM_PATH, argv.data());
            _exit(127);
        }
        close(out[1]);
        output = out[0];
        path = ReadPtyLine();
    }
    ~PtySimulator()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (output >= 0) {
            close(output);
        }
    }
    const std::string &Path() const { return path; }

private:
    // The terminal's path from the "pty <path>" line, empty if none comes.
    std::string ReadPtyLine()
    {
        std::string line;
        for (;;) {
            pollfd fd = {output, POLLIN, 0};
            char c = 0;
            if (poll(&fd, 1, 10000) <= 0 || read(output, &c, 1) != 1) {
                return "";
            }
            if (c != '\n') {
                line += c;
            } else if (line.rfind("pty ", 0) == 0) {
                return line.substr(4);
            } else {
                line.clear();
            }
        }
    }

    pid_t pid = -1;
    int output = -1;
    std::string path;
};

// The real system, with /dev/ttyS0 standing for the simulator's terminal.
class SerialHost : public COrvRealHost {
public:
    explicit SerialHost(std::string terminal) : terminal(std::move(terminal)) {}
    int Open(const char *path, int flags, mode_t mode) override
    {
        return COrvRealHost::Open(std::strcmp(path, "/dev/ttyS0") == 0 ? terminal.c_str() : path, flags, mode);
    }

private:
    std::string terminal;
};

TEST(SerialLineTest, ControllerOnThePseudoTerminalIsIdentifiedAndAnswers)
{
    PtySimulator simulator({"--profile", "sas"});
    ASSERT_FALSE(simulator.Path().empty());
    SerialHost host(simulator.Path());
    COrvHostScope scope(host);

    auto *transport = new LinuxCommInterface();
    ASSERT_TRUE(transport->init(0, 7, 0));
    COrvlib controller;
    ASSERT_EQ(controller.OrvInitSession(transport), 0u);
    for (int i = 0; i < 3; ++i) {
        sSYSTEM_INFO info{};
        ASSERT_EQ(controller.OrvGetSysInfo(&info), 0u);
        EXPECT_EQ(std::string(info.gsiControllerName, 8), "ORV-1680");
    }
}

}  // namespace
