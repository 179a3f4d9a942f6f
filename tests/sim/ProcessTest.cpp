// The built orvsim program: its ready line, UDP service, faults chosen on the
// command line, --state across a restart, and command-line errors.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lib/OrvStatus.h"
#include "tests/sim/SimTestSupport.h"
#include "tests/support/ScratchDir.h"
#include "wire/SystemInfo.h"
#include "wire/records/SetupRecords.h"

namespace fs = std::filesystem;

namespace {
constexpr int WAIT_MS = 5000;

// orvsim as a child process with its standard output and error on pipes.
class COrvsimProcess {
public:
    // Forks and runs ORVSIM_PATH with args after it as argv, with the child's standard output and
    // error sent into two pipes whose read ends the parent keeps. If either pipe cannot be made,
    // the object keeps pid -1 and fds of -1.
    explicit COrvsimProcess(const std::vector<std::string> &args)
    {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) {
            return;
        }
        pid = fork();
        // In the child, fds 1 and 2 are pointed at the pipes' write ends, and then all four
        // original pipe fds are closed, so the exec'd program holds only its standard output and
        // error.
        if (pid == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]), close(err[0]), close(out[1]), close(err[1]);
            // argv[0] is the program path itself; the const_cast is needed only because execv
            // takes non-const pointers.
            std::vector<char *> argv{const_cast<char *>(ORVSIM_PATH)};
            for (const std::string &a : args) {
                argv.push_back(const_cast<char *>(a.c_str()));
            }
            argv.push_back(nullptr);
            execv(ORVSIM_PATH, argv.data());
            // Reached only when execv fails; _exit with 127 leaves at once without running the
            // test binary's exit handlers in the child.
            _exit(127);
        }
        // The parent must drop its copies of the write ends, or Drain would never see end of file
        // because a writer would still be open.
        close(out[1]);
        close(err[1]);
        stdoutFd = out[0];
        stderrFd = err[0];
    }
    // Kills and reaps a child that Stop has not already reaped, so a failed assertion leaves
    // neither a running orvsim nor a zombie behind.
    ~COrvsimProcess()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(stdoutFd);
        close(stderrFd);
    }

    // The next line of standard output, or "" when none comes in time.
    std::string ReadLine()
    {
        std::string line;
        char c;
        // Reads one byte per call so nothing after the newline is taken from the pipe; the next
        // call starts at the next line. A time-out, a failed read or end of file returns whatever
        // part of the line has arrived.
        while (true) {
            pollfd watch{stdoutFd, POLLIN, 0};
            if (poll(&watch, 1, WAIT_MS) <= 0 || read(stdoutFd, &c, 1) != 1 || c == '\n') {
                return line;
            }
            line += c;
        }
    }
    // Everything the process writes to fd until it closes it.
    static std::string Drain(int fd)
    {
        // Has no time-out: it blocks until every writer closes the pipe, so it is only used on
        // runs expected to exit by themselves (errors and --help).
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof(buffer))) > 0) {
            text.append(buffer, size_t(n));
        }
        return text;
    }
    // Sends the signal and returns the exit status (-1 when it did not exit normally).
    int Stop(int signal = SIGTERM)
    {
        // A signal of 0 sends nothing and only waits, for a process that ends on its own. Setting
        // pid to -1 keeps the destructor from killing or waiting a second time.
        if (signal) {
            kill(pid, signal);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        // A death by signal gives -1, as with Stop(SIGKILL) in StateSurvivesARestart.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The port of the ready line "listening on 127.0.0.1:PORT", 0 if it is not that.
    uint16_t ReadyPort()
    {
        const std::string prefix = "listening on 127.0.0.1:";
        std::string line = ReadLine();
        std::string digits = line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : "";
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
            return 0;
        }
        return uint16_t(std::stoi(digits));
    }

    pid_t pid = -1;
    int stdoutFd = -1;
    int stderrFd = -1;
};

// UDP socket bound to the loopback address with a port the system picks (the zeroed sin_port),
// which sends every request to the simulator's port.
class CUdpClient {
public:
    explicit CUdpClient(uint16_t port)
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local));
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~CUdpClient() { close(fd); }

    void Send(const uint8_t *data, size_t length)
    {
        sendto(fd, data, length, 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
    }
    // Datagrams joined until the frame they carry is complete; empty on time-out.
    std::vector<uint8_t> Receive()
    {
        std::vector<uint8_t> reply;
        // datagrams counts the pieces of the latest reply only; FaultOptionsOnTheCommandLine reads
        // it after ModelName.
        datagrams = 0;
        while (true) {
            pollfd watch{fd, POLLIN, 0};
            if (poll(&watch, 1, WAIT_MS) <= 0) {
                return {};
            }
            uint8_t buffer[2048];
            ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                return {};
            }
            // Non-fatal, so an oversized datagram is still joined and the frame can complete.
            EXPECT_LE(n, 1400);
            datagrams++;
            reply.insert(reply.end(), buffer, buffer + n);
            // A total of 0 or more is the full frame length, and the frame is returned once that
            // many bytes have arrived; -1 keeps waiting for another datagram; anything lower gives
            // up with an empty reply.
            int total = get_frame_length(reply.data(), int(reply.size()));
            if (total >= 0 && reply.size() >= size_t(total)) {
                return reply;
            }
            if (total < -1) {
                return {};
            }
        }
    }
    sReply Ask(uint8_t cmd, const std::vector<uint8_t> &params = {})
    {
        std::vector<uint8_t> request = Request(cmd, params);
        Send(request.data(), request.size());
        return Parse(cmd, Receive());
    }

    int fd = -1;
    sockaddr_in to{};
    int datagrams = 0;
};

// Lays out MC_SETUP_PARAM_LEN bytes: byte 0 is the access code length, bytes 1 on the code, 9 the
// function, 10 a flag set only for writes, 11 and 12 the offset or page low byte first, 13 the
// data length, and the data from MC_HEADER_LEN. For example, offset 0x0102 gives byte 11 = 0x02
// and byte 12 = 0x01.
std::vector<uint8_t> Channel(uint8_t function, int offsetOrPage, const std::vector<uint8_t> &data = {})
{
    std::vector<uint8_t> params(MC_SETUP_PARAM_LEN, 0);
    params[0] = ORV_ACCESS_CODE_LEN;
    memcpy(&params[1], ORV_MEMORY_CHANNEL_CODE, ORV_ACCESS_CODE_LEN);
    params[9] = function;
    params[10] = function == MC_WRITE_SETUP_DATA ? 1 : 0;
    params[11] = uint8_t(offsetOrPage);
    params[12] = uint8_t(offsetOrPage >> 8);
    params[13] = uint8_t(data.size());
    std::copy(data.begin(), data.end(), params.begin() + MC_HEADER_LEN);
    return params;
}

std::string ModelName(CUdpClient &client)
{
    // Asks for the system info record and reads its 8-byte controller name field as text.
    sSYSTEM_INFO info = As<sSYSTEM_INFO>(client.Ask(ORV_CMD_SYSINFO));
    return Text(info.gsiControllerName, 8);
}
}  // namespace

TEST(ProcessTest, AnswersOverUdpUntilTerminated)
{
    // Port 0 lets the system choose, so the test learns the real port only from the ready line.
    COrvsimProcess sim({"--listen", "127.0.0.1:0", "--profile", "sata"});
    uint16_t port = sim.ReadyPort();
    ASSERT_NE(port, 0);
    CUdpClient client(port);

    std::vector<uint8_t> request = Request(ORV_CMD_SYSINFO);
    client.Send(request.data(), request.size());
    std::vector<uint8_t> frame = client.Receive();
    // Record plus frame overhead exactly, so the reply came back as one whole frame.
    ASSERT_EQ(frame.size(), sizeof(sSYSTEM_INFO) + ORV_FRAME_OVERHEAD);
    sSYSTEM_INFO info = As<sSYSTEM_INFO>(Parse(ORV_CMD_SYSINFO, frame));
    EXPECT_EQ(Text(info.gsiControllerName, 8), "ORV-7151");
    EXPECT_EQ(+info.gsiControllerType, 2);
    EXPECT_EQ(+info.gsiIdeChannels, 16);

    // A request that comes in two datagrams is joined before it is answered.
    std::vector<uint8_t> pageRead = Request(ORV_CMD_MEMORY_CHANNEL, Channel(MC_READ_SETUP_PAGE, 0));
    // The first datagram carries 600 bytes and the second carries the rest, so this relies on the
    // page request being longer than 600 bytes.
    client.Send(pageRead.data(), 600);
    client.Send(pageRead.data() + 600, pageRead.size() - 600);
    sReply page = Parse(ORV_CMD_MEMORY_CHANNEL, client.Receive());
    ASSERT_EQ(page.body.size(), size_t(ORV_SETUP_PAGE_SIZE));
    // The sata profile starts with the beeper field at 1.
    EXPECT_EQ(page.body[SF_BEEPER], 1);

    EXPECT_EQ(sim.Stop(SIGTERM), 0);
}

TEST(ProcessTest, FaultOptionsOnTheCommandLine)
{
    // --split 100 cuts each reply into datagrams of at most 100 bytes. The --fail value is what
    // the raid set info check below depends on.
    COrvsimProcess sim({"--listen=127.0.0.1:0", "--split", "100", "--fail", "0x20=0x4F"});
    uint16_t port = sim.ReadyPort();
    ASSERT_NE(port, 0);
    CUdpClient client(port);
    EXPECT_EQ(ModelName(client), "ORV-7151");
    // That is 100 + 100 + 62.
    EXPECT_EQ(client.datagrams, 3);  // 262 bytes in pieces of 100
    EXPECT_EQ(client.Ask(ORV_CMD_RAIDSET_INFO, {0}).status, GUI_INTERNAL_ERROR);
    // SIGINT ends the run cleanly, just as SIGTERM does.
    EXPECT_EQ(sim.Stop(SIGINT), 0);
}

TEST(ProcessTest, StateSurvivesARestart)
{
    const ScratchDir dir("orvsim-process-test");
    const std::string state = dir.File("sim.state");
    // An empty path means the scratch directory could not be made.
    ASSERT_FALSE(state.empty());
    {
        COrvsimProcess sim({"--listen", "127.0.0.1:0", "--state", state, "--profile", "sata"});
        uint16_t port = sim.ReadyPort();
        ASSERT_NE(port, 0);
        // The file is already written when the ready line appears, before any request.
        EXPECT_TRUE(fs::exists(state));
        CUdpClient client(port);
        EXPECT_EQ(client.Ask(ORV_CMD_MEMORY_CHANNEL, Channel(MC_WRITE_SETUP_DATA, SF_BEEPER, {0})).status, GUI_OK);
        EXPECT_EQ(sim.Stop(SIGKILL), -1);  // saved before the reply, so even a kill keeps it
    }
    {
        // The saved state wins over the profile named now; the password is new.
        COrvsimProcess sim({"--listen", "127.0.0.1:0", "--state", state, "--profile", "old", "--password", "Pw1"});
        uint16_t port = sim.ReadyPort();
        ASSERT_NE(port, 0);
        CUdpClient client(port);
        EXPECT_EQ(ModelName(client), "ORV-7151");
        sReply page = client.Ask(ORV_CMD_MEMORY_CHANNEL, Channel(MC_READ_SETUP_PAGE, 0));
        ASSERT_EQ(page.body.size(), size_t(ORV_SETUP_PAGE_SIZE));
        // The 0 written by the killed first run.
        EXPECT_EQ(page.body[SF_BEEPER], 0);
        // --password sets a password and this client never logged in, so the change is refused.
        EXPECT_EQ(client.Ask(ORV_CMD_MEMORY_CHANNEL, Channel(MC_WRITE_SETUP_DATA, SF_BEEPER, {1})).status,
                  GUI_PASSWORD_REQUIRED);
        // Two power-on events, one per start.
        EXPECT_EQ(client.Ask(ORV_CMD_POLL_EVENT).body, (std::vector<uint8_t>{2}));
        EXPECT_EQ(sim.Stop(), 0);
    }
}

// A state file of an older orvsim is taken and written back in the current
// form; one of a newer orvsim ends the start with a message and stays as it was.
TEST(ProcessTest, StateFilesOfOtherVersions)
{
    const ScratchDir dir("orvsim-process-test");
    const std::string state = dir.File("sim.state");
    ASSERT_FALSE(state.empty());
    // Reads the whole state file as raw bytes again on each call.
    auto bytes = [&state] {
        std::ifstream in(state, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The stored fixture is copied into the scratch directory so the run never writes into the
    // source tree.
    fs::copy_file(ORV_SOURCE_DIR "/tests/sim/state/v1-sata.state", state);
    const std::string older = bytes();
    {
        COrvsimProcess sim({"--listen", "127.0.0.1:0", "--state", state, "--profile", "old"});
        uint16_t port = sim.ReadyPort();
        ASSERT_NE(port, 0);
        CUdpClient client(port);
        EXPECT_EQ(ModelName(client), "ORV-7151");
        // The password the older file holds still gates changes.
        EXPECT_EQ(client.Ask(ORV_CMD_MEMORY_CHANNEL, Channel(MC_WRITE_SETUP_DATA, SF_BEEPER, {0})).status,
                  GUI_PASSWORD_REQUIRED);
        EXPECT_EQ(sim.Stop(), 0);
    }
    const std::string current = bytes();
    // Bytes 8 to 11 are compared below, so the file must be longer than 12 bytes.
    ASSERT_GT(current.size(), 12u);
    EXPECT_NE(current.compare(8, 4, older, 8, 4), 0);  // the version field

    std::string newer = current;
    // Raising byte 8 by one gives a version field unlike the current one. The start must then fail
    // with status 2 and leave the file's bytes exactly as written.
    newer[8] = static_cast<char>(newer[8] + 1);
    std::ofstream(state, std::ios::binary | std::ios::trunc) << newer;
    COrvsimProcess sim({"--listen", "127.0.0.1:0", "--state", state});
    // Drained before Stop(0) because the process is expected to exit by itself after its message.
    const std::string errors = COrvsimProcess::Drain(sim.stderrFd);
    EXPECT_EQ(sim.Stop(0), 2);
    EXPECT_NE(errors.find("is newer than this orvsim reads"), std::string::npos) << errors;
    EXPECT_EQ(bytes(), newer);
}

// Each bad command line must end with exit status 2 and a stderr that contains the given fragment;
// --help must print every option to standard output and exit 0.
TEST(ProcessTest, CommandLineErrorsAndHelp)
{
    struct {
        std::vector<std::string> args;
        int status;
        const char *stderrHas;
    } cases[] = {
        {{"--bogus"}, 2, "unknown option --bogus"},
        {{"--listen", "nowhere"}, 2, "bad value for --listen"},
        {{"--drop"}, 2, "needs a value"},
        {{"--password", "not_alnum"}, 2, "bad value for --password"},
        {{"--fail", "0x23"}, 2, "bad value for --fail"},
        {{"--fail-drive", "0"}, 2, "bad value for --fail-drive"},
        {{"--fail-drive", "1:0"}, 2, "bad value for --fail-drive"},
        {{"--fail-drive", "3@x"}, 2, "bad value for --fail-drive"},
        {{"--profile", "no-such-profile", "--listen", "127.0.0.1:0"}, 2, "no profile no-such-profile"},
    };
    for (const auto &c : cases) {
        // Labels each failure with the case's first argument.
        SCOPED_TRACE(c.args[0]);
        COrvsimProcess sim(c.args);
        std::string errors = COrvsimProcess::Drain(sim.stderrFd);
        EXPECT_EQ(sim.Stop(0), c.status);
        EXPECT_NE(errors.find(c.stderrHas), std::string::npos) << errors;
    }

    COrvsimProcess help({"--help"});
    std::string text = COrvsimProcess::Drain(help.stdoutFd);
    EXPECT_EQ(help.Stop(0), 0);
    for (const char *option :
         {"--profile", "--state", "--listen", "--pty", "--password", "--drop", "--delay", "--duplicate", "--split",
          "--corrupt", "--fail", "--silent-after", "--fail-drive", "--help"}) {
        EXPECT_NE(text.find(option), std::string::npos) << option;
    }
}
