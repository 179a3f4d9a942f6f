/*
 * Carries the transports' device calls to the operating system, or to whatever host a program or
 * test has installed in its place. COrvRealHost passes each call straight to the matching system
 * call, and retries only open when a signal interrupts it. The base class's WaitReadable answers
 * -1 for hosts that cannot wait on descriptors. OrvGetHost reads one process-wide pointer that
 * OrvSetHost swaps, and falls back to a real host created on first use.
 */
#include "transport/OrvHost.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

COrvHost::~COrvHost() = default;

// The default -1 makes COrvPollBudget::Wait skip the descriptor and fall back to its sleeps and
// repeated looks.
int COrvHost::WaitReadable(int, unsigned int)
{
    return -1;
}

int COrvRealHost::Open(const char *path, int flags, mode_t mode)
{
    int fd;
    // Only an interruption by a signal is retried; any other failure returns -1 with errno left
    // from open.
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int COrvRealHost::Close(int fd)
{
    return ::close(fd);
}

int COrvRealHost::ScsiIo(int fd, sg_io_hdr_t *hdr)
{
    return ::ioctl(fd, SG_IO, hdr);
}

bool COrvRealHost::ReadProcFile(const char *path, std::string &text)
{
    std::ifstream file(path);
    if (!file) {
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    text = content.str();
    return true;
}

int COrvRealHost::FileStatus(int fd, struct stat *status)
{
    return fstat(fd, status);
}

int COrvRealHost::RecordLock(int fd, int cmd, struct flock *lock)
{
    return ::fcntl(fd, cmd, lock);
}

void COrvRealHost::Sleep(unsigned int microseconds)
{
    ::usleep(microseconds);
}

uint64_t COrvRealHost::NowMicros()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

int COrvRealHost::WaitReadable(int fd, unsigned int microseconds)
{
    pollfd watch = {fd, POLLIN, 0};
    // Splits the microseconds into seconds and nanoseconds, so 1,500,000 becomes 1 s and
    // 500,000,000 ns; an interrupted wait reports 0, and the caller's budget then checks its
    // deadline before trying again.
    const timespec wait = {static_cast<time_t>(microseconds / 1000000),
                           static_cast<long>(microseconds % 1000000) * 1000};
    const int ready = ::ppoll(&watch, 1, &wait, nullptr);
    if (ready < 0) {
        return errno == EINTR ? 0 : -1;
    }
    // A hang-up or an error is readable too: the read that follows reports it.
    return ready > 0 ? 1 : 0;
}

namespace {

COrvRealHost &RealHost()
{
    // Never destroyed: transports owned by the shell's static controller set
    // close their devices through it while the process exits.
    static COrvRealHost *host = new COrvRealHost();
    return *host;
}

COrvHost *gInstalledHost = nullptr;

}  // namespace

COrvHost &OrvGetHost()
{
    return gInstalledHost != nullptr ? *gInstalledHost : RealHost();
}

// The host is not owned here: the caller keeps it alive while it is installed, as COrvHostScope
// does by restoring the previous one.
COrvHost *OrvSetHost(COrvHost *host)
{
    COrvHost *previous = gInstalledHost;
    gInstalledHost = host;
    return previous;
}
