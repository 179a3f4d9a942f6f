// A host whose clock only moves when something sleeps or advances it, so that
// tests reach a 60-second limit of the exchange without waiting for it. Every
// other call goes to the host behind it (the real system unless given another).
#pragma once

#include <cstdint>

#include "transport/OrvHost.h"

class COrvVirtualClockHost : public COrvHost {
public:
    COrvVirtualClockHost();
    explicit COrvVirtualClockHost(COrvHost &inner);

    int Open(const char *path, int flags, mode_t mode) override;
    int Close(int fd) override;
    int ScsiIo(int fd, sg_io_hdr_t *hdr) override;
    bool ReadProcFile(const char *path, std::string &text) override;
    int RecordLock(int fd, int cmd, struct flock *lock) override;
    int FileStatus(int fd, struct stat *status) override;
    // Moves the clock forward by the time asked; returns at once.
    void Sleep(unsigned int microseconds) override;
    uint64_t NowMicros() override;
    // Looks at the descriptor without waiting (through the host behind); when
    // nothing is there, the clock moves forward by the whole time asked, as if
    // nothing came in it. A peer that answers in real time is not waited for.
    int WaitReadable(int fd, unsigned int microseconds) override;

    // Time passing outside a sleep, such as a step's own wait.
    void Advance(uint64_t microseconds) { nowMicros += microseconds; }
    uint64_t GetSleepCount() const { return nSleeps; }
    uint64_t GetSleptMicros() const { return nSleptMicros; }
    uint64_t GetWaitCount() const { return nWaits; }

private:
    COrvHost &inner;
    uint64_t nowMicros = 0;
    uint64_t nSleeps = 0;
    uint64_t nSleptMicros = 0;
    uint64_t nWaits = 0;
};
