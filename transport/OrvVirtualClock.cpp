/*
 * Lets a test's clock advance only by sleeps, waits and Advance, while every device call passes to
 * the inner host.
 */
#include "transport/OrvVirtualClock.h"

COrvVirtualClockHost::COrvVirtualClockHost() : COrvVirtualClockHost(OrvGetHost()) {}

COrvVirtualClockHost::COrvVirtualClockHost(COrvHost &innerHost) : inner(innerHost) {}

int COrvVirtualClockHost::Open(const char *path, int flags, mode_t mode)
{
    return inner.Open(path, flags, mode);
}

int COrvVirtualClockHost::Close(int fd)
{
    return inner.Close(fd);
}

int COrvVirtualClockHost::ScsiIo(int fd, sg_io_hdr_t *hdr)
{
    return inner.ScsiIo(fd, hdr);
}

bool COrvVirtualClockHost::ReadProcFile(const char *path, std::string &text)
{
    return inner.ReadProcFile(path, text);
}

int COrvVirtualClockHost::FileStatus(int fd, struct stat *status)
{
    return inner.FileStatus(fd, status);
}

int COrvVirtualClockHost::RecordLock(int fd, int cmd, struct flock *lock)
{
    return inner.RecordLock(fd, cmd, lock);
}

void COrvVirtualClockHost::Sleep(unsigned int microseconds)
{
    nowMicros += microseconds;
    nSleptMicros += microseconds;
    ++nSleeps;
}

uint64_t COrvVirtualClockHost::NowMicros()
{
    return nowMicros;
}

int COrvVirtualClockHost::WaitReadable(int fd, unsigned int microseconds)
{
    ++nWaits;
    // A zero wait only looks; an inner host that cannot wait (-1) counts as nothing there. Moving
    // the clock by the whole wait, say 1,000,000 us, keeps COrvPollBudget from also adding it to
    // its own slept total.
    if (inner.WaitReadable(fd, 0) == 1) {
        return 1;
    }
    nowMicros += microseconds;
    return 0;
}
