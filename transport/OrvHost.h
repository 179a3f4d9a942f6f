// The host seam: everything the transports ask of the operating system about
// devices. orvcli uses the real system (COrvRealHost); the simulated host serves
// the same calls from simulated controllers, and tests that reach a time limit
// put a virtual clock in front (COrvVirtualClockHost).
//
// Serial ports are opened through the seam but read, written and configured
// with the ordinary calls on the descriptor it returns; sockets do not use it.
#pragma once

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

class COrvHost {
public:
    COrvHost() = default;
    COrvHost(const COrvHost &) = delete;
    COrvHost &operator=(const COrvHost &) = delete;
    virtual ~COrvHost();

    // open(2) of a device node or a lock file: a descriptor, or -1 with errno set.
    virtual int Open(const char *path, int flags, mode_t mode) = 0;
    // close(2).
    virtual int Close(int fd) = 0;
    // ioctl(fd, SG_IO, hdr): 0, or -1 with errno set.
    virtual int ScsiIo(int fd, sg_io_hdr_t *hdr) = 0;
    // The whole text of a proc file such as /proc/scsi/sg/devices; false when
    // it cannot be read.
    virtual bool ReadProcFile(const char *path, std::string &text) = 0;
    // fcntl(fd, cmd, lock) for F_SETLK, F_SETLKW and F_GETLK.
    virtual int RecordLock(int fd, int cmd, struct flock *lock) = 0;
    // fstat(2) of an open lock file: 0, or -1 with errno set.
    virtual int FileStatus(int fd, struct stat *status) = 0;
    // The sleeps and the clock of the exchange's polling.
    virtual void Sleep(unsigned int microseconds) = 0;
    virtual uint64_t NowMicros() = 0;  // monotonic
    // Waits up to the time given for descriptor fd (a serial port) to have
    // bytes to read: 1 when it has, 0 when the time passed or a signal came
    // first, -1 when this host cannot wait on descriptors (the caller then
    // sleeps and looks again).
    virtual int WaitReadable(int fd, unsigned int microseconds);
};

// The operating system itself.
class COrvRealHost : public COrvHost {
public:
    int Open(const char *path, int flags, mode_t mode) override;
    int Close(int fd) override;
    int ScsiIo(int fd, sg_io_hdr_t *hdr) override;
    bool ReadProcFile(const char *path, std::string &text) override;
    int RecordLock(int fd, int cmd, struct flock *lock) override;
    int FileStatus(int fd, struct stat *status) override;
    void Sleep(unsigned int microseconds) override;
    uint64_t NowMicros() override;
    int WaitReadable(int fd, unsigned int microseconds) override;
};

// The host that transports use: the real system unless a program or a test has
// installed another. A transport takes it once, when it is constructed, and
// keeps it for its life.
COrvHost &OrvGetHost();
// Installs a host (null restores the real one); returns the previous one.
COrvHost *OrvSetHost(COrvHost *host);

// Installs a host for the life of the scope.
class COrvHostScope {
public:
    explicit COrvHostScope(COrvHost &host) : previous(OrvSetHost(&host)) {}
    ~COrvHostScope() { OrvSetHost(previous); }
    COrvHostScope(const COrvHostScope &) = delete;
    COrvHostScope &operator=(const COrvHostScope &) = delete;

private:
    COrvHost *previous;
};
