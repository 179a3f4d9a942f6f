// The simulated host: the host seam served by simulated devices. SCSI generic
// devices /dev/sg<N> (the kernel driver's controllers, in-band controller
// devices, and devices that are no controller) answer SG_IO and are listed in
// /proc/scsi/sg/devices and device_strs; serial ports /dev/ttyS<N> can stand
// for pseudo-terminals; lock files, record locks, sleeps and the clock are
// those of the host behind it (the real system unless given another), with
// the lock files optionally kept in a folder of their own.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/host/SimScsiDevice.h"
#include "transport/OrvHost.h"

class CSimHost : public COrvHost {
public:
    CSimHost();
    explicit CSimHost(COrvHost &inner);
    ~CSimHost() override;

    // Adds the next SCSI generic device; returns its number N (/dev/sg<N>).
    int AddDevice(std::unique_ptr<CSimSgDevice> device);
    CSimSgDevice *Device(int n);
    int DeviceCount() const { return static_cast<int>(devices.size()); }
    // /dev/ttyS<port> opens path instead; unmapped ports do not exist.
    void MapSerialPort(int port, const std::string &path);
    // Lock files under /tmp named "orv..." are kept in dir instead.
    void SetLockDirectory(const std::string &dir) { lockDirectory = dir; }
    // The host behind this one: its clock and sleeps drive the devices too.
    COrvHost &Inner() { return inner; }

    int Open(const char *path, int flags, mode_t mode) override;
    int Close(int fd) override;
    int ScsiIo(int fd, sg_io_hdr_t *hdr) override;
    bool ReadProcFile(const char *path, std::string &text) override;
    int RecordLock(int fd, int cmd, struct flock *lock) override;
    int FileStatus(int fd, struct stat *status) override;
    void Sleep(unsigned int microseconds) override;
    uint64_t NowMicros() override;
    // A mapped serial port is a real descriptor: the host behind waits on it.
    int WaitReadable(int fd, unsigned int microseconds) override;

private:
    int OpenDevice(int n);
    std::string LockPath(const std::string &path) const;

    COrvHost &inner;
    std::vector<std::unique_ptr<CSimSgDevice>> devices;
    std::map<int, int> openDevices;  // descriptor -> device number
    std::map<int, std::string> serialPorts;
    std::string lockDirectory;
};
