// Two processes reaching one controller through the same device: their
// exchanges take turns on the device's lock file and never interleave.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ScratchDir.h"
#include "transport/LinuxPassIoctlInterface.h"
#include "wire/OrvFrame.h"
#include "wire/OrvSgProc.h"

namespace {

// Each of the two processes runs this many exchanges, so the log must end with 4 × 40 = 160 notes.
constexpr int kExchanges = 40;

// The real system (real lock files, record locks and sleeps) with one
// driver controller at sg0 that notes in a shared log where each exchange
// begins and ends, and takes a little time in between.
class LoggingDriverHost : public COrvRealHost {
public:
    LoggingDriverHost(std::string dir, std::string log) : dir(std::move(dir)), log(std::move(log)) {}

    // /dev/sg0 opens /dev/null so the device handle is a real descriptor; any other path loses its
    // first five characters, so a path such as /tmp/name lands inside the scratch directory both
    // processes share.
    int Open(const char *path, int flags, mode_t mode) override
    {
        if (std::strcmp(path, "/dev/sg0") == 0) {
            return COrvRealHost::Open("/dev/null", O_RDWR, 0);
        }
        return COrvRealHost::Open((dir + "/" + std::string(path).substr(5)).c_str(), flags, mode);
    }
    bool ReadProcFile(const char *path, std::string &text) override
    {
        // The devices file lists only sg0, with a line and vendor that qualify as the driver's
        // controller.
        text = std::strcmp(path, ORV_SG_PROC_DEVICES) == 0 ? "2\t0\t16\t0\t3\t1\t256\t0\t1\n"
                                                           : "Orvan   \tORV-9680        \t1.00\n";
        return true;
    }
    int ScsiIo(int, sg_io_hdr_t *hdr) override
    {
        auto *message = static_cast<_ORVMSR_MESSAGE *>(hdr->dxferp);
        hdr->host_status = 0;
        // CLEAR_WRITE is what an exchange sends first, so it is logged as the beginning, and
        // READ_DATA answers at once with a whole seven-byte frame and is logged as the end; the
        // sleeps widen the window in which exchanges without the lock would interleave.
        switch (message->msgControlCode) {
        case ORVMSR_CLEAR_WRITE:
            Note('B');
            usleep(1000);
            break;
        case ORVMSR_READ_DATA: {
            usleep(1000);
            const unsigned char reply[] = {0x5E, 0x01, 0x61, 0x01, 0x00, 0x41, 0x42};
            std::memcpy(message->msgData, reply, sizeof reply);
            message->msgLength = sizeof reply;
            Note('E');
            break;
        }
        default:
            break;
        }
        return 0;
    }

private:
    void Note(char what)
    {
        const std::string line = std::string(1, what) + " " + std::to_string(getpid()) + "\n";
        // The log is reopened for each note with O_APPEND, so both processes add each line with a
        // single write at the end of one shared file.
        const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
        if (fd >= 0) {
            (void)!::write(fd, line.data(), line.size());
            ::close(fd);
        }
    }

    std::string dir;
    std::string log;
};

// Runs the exchanges; true when every one got its reply.
bool RunExchanges(LoggingDriverHost &host)
{
    // The scope routes only this call's transport to the logging host and restores the previous
    // host on return.
    COrvHostScope scope(host);
    LinuxPassIoctlInterface transport;
    if (!transport.init(0)) {
        return false;
    }
    for (int i = 0; i < kExchanges; ++i) {
        unsigned char request[7];
        OrvBuildRequest(request, 0x30, nullptr, 0);
        unsigned char reply[64] = {};
        _IF_CMD_BLOCK block = {};
        block.nTimeOut = 60000;
        block.pSendBuf = request;
        block.nSendLen = sizeof request;
        block.pRecvBuf = reply;
        block.nRecvBufSize = sizeof reply;
        block.pfnGetFrameLength = get_frame_length;
        // A complete exchange returns the seven bytes of the reply frame; any other result stops
        // the run as a failure.
        if (transport.syncSend(&block) != 7) {
            return false;
        }
    }
    return true;
}

TEST(LockSerialisationTest, ExchangesOfTwoProcessesOnOneDeviceTakeTurns)
{
    const ScratchDir dir("orvlockturns");
    ASSERT_FALSE(dir.Path().empty());
    const std::string log = dir.File("log");
    LoggingDriverHost host(dir.Path(), log);

    // The child inherits a copy of the host, with the same scratch directory and log, and contends
    // for the same lock file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // _exit keeps the child from running gtest's and static teardown; its exit status carries
        // the result to waitpid.
        _exit(RunExchanges(host) ? 0 : 1);
    }
    const bool parentOk = RunExchanges(host);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(parentOk);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::ifstream in(log);
    std::vector<std::pair<char, std::string>> notes;
    char what;
    std::string pid;
    while (in >> what >> pid) {
        notes.emplace_back(what, pid);
    }
    // Two processes, each writing a beginning and an end note for all of its exchanges.
    ASSERT_EQ(notes.size(), 4u * kExchanges);
    // The notes are read in pairs: each 'B' must be followed by an 'E' from the same process, or
    // another exchange slipped in between.
    for (size_t i = 0; i < notes.size(); i += 2) {
        EXPECT_EQ(notes[i].first, 'B') << i;
        EXPECT_EQ(notes[i + 1].first, 'E') << i;
        EXPECT_EQ(notes[i].second, notes[i + 1].second) << "exchanges interleaved at " << i;
    }
}

}  // namespace
