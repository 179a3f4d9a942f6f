/*
 * Serves the host seam from simulated devices: /dev/sg<N> opens a /dev/null descriptor bound to
 * device N, whose SG_IO requests go to that device, and /dev/ttyS<N> opens its mapped path. Every
 * other path, lock files moved by LockPath included, opens on the inner host. The proc listings
 * are built from the devices in number order, and stat, record locks, sleeps, the clock and waits
 * go straight to the inner host.
 */
#include "sim/host/SimHost.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

CSimHost::CSimHost() : CSimHost(OrvGetHost()) {}

CSimHost::CSimHost(COrvHost &innerHost) : inner(innerHost) {}

CSimHost::~CSimHost()
{
    // Descriptors still open at destruction are closed on the inner host, where each was opened.
    for (const auto &open : openDevices) {
        inner.Close(open.first);
    }
}

int CSimHost::AddDevice(std::unique_ptr<CSimSgDevice> device)
{
    devices.push_back(std::move(device));
    // Numbers count from 0 in order of adding, and devices are never removed, so a number stays
    // valid.
    return static_cast<int>(devices.size()) - 1;
}

CSimSgDevice *CSimHost::Device(int n)
{
    return n >= 0 && n < DeviceCount() ? devices[static_cast<size_t>(n)].get() : nullptr;
}

void CSimHost::MapSerialPort(int port, const std::string &path)
{
    serialPorts[port] = path;
}

int CSimHost::OpenDevice(int n)
{
    if (Device(n) == nullptr) {
        errno = ENOENT;
        return -1;
    }
    // A real descriptor, so that it never collides with the lock files'.
    const int fd = inner.Open("/dev/null", O_RDWR | O_CLOEXEC, 0);
    if (fd >= 0) {
        openDevices[fd] = n;
    }
    return fd;
}

std::string CSimHost::LockPath(const std::string &path) const
{
    // A path moves only when a lock directory is set and the path is a file directly in /tmp whose
    // name starts with orv. substr(5) drops "/tmp/", so /tmp/orv0.lock becomes <dir>/orv0.lock,
    // while /tmp/orv/x stays as given.
    const std::string prefix = "/tmp/orv";
    if (lockDirectory.empty() || path.compare(0, prefix.size(), prefix) != 0 ||
        path.find('/', prefix.size()) != std::string::npos) {
        return path;
    }
    return lockDirectory + "/" + path.substr(5);
}

int CSimHost::Open(const char *path, int flags, mode_t mode)
{
    int number = -1;
    char rest = 0;
    // A count of 1 means the number ended the path; /dev/sg1x reads two items and falls through to
    // the inner host.
    if (std::sscanf(path, "/dev/sg%d%c", &number, &rest) == 1) {
        return OpenDevice(number);
    }
    if (std::sscanf(path, "/dev/ttyS%d%c", &number, &rest) == 1) {
        auto port = serialPorts.find(number);
        if (port == serialPorts.end()) {
            errno = ENOENT;
            return -1;
        }
        return inner.Open(port->second.c_str(), flags, mode);
    }
    return inner.Open(LockPath(path).c_str(), flags, mode);
}

int CSimHost::Close(int fd)
{
    // Any descriptor is closed on the inner host, and erasing it first ends its SG_IO binding.
    openDevices.erase(fd);
    return inner.Close(fd);
}

int CSimHost::ScsiIo(int fd, sg_io_hdr_t *hdr)
{
    auto open = openDevices.find(fd);
    if (open == openDevices.end()) {
        errno = ENOTTY;
        return -1;
    }
    return devices[static_cast<size_t>(open->second)]->ScsiIo(hdr);
}

bool CSimHost::ReadProcFile(const char *path, std::string &text)
{
    const bool list = std::strcmp(path, ORV_SG_PROC_DEVICES) == 0;
    const bool strings = std::strcmp(path, ORV_SG_PROC_DEVICE_STRS) == 0;
    if (!list && !strings) {
        errno = ENOENT;
        return false;
    }
    text.clear();
    for (const auto &device : devices) {
        text += list ? device->DevicesLine() : device->DeviceStrsLine();
    }
    return true;
}

int CSimHost::FileStatus(int fd, struct stat *status)
{
    return inner.FileStatus(fd, status);
}

int CSimHost::RecordLock(int fd, int cmd, struct flock *lock)
{
    return inner.RecordLock(fd, cmd, lock);
}

void CSimHost::Sleep(unsigned int microseconds)
{
    inner.Sleep(microseconds);
}

uint64_t CSimHost::NowMicros()
{
    return inner.NowMicros();
}

int CSimHost::WaitReadable(int fd, unsigned int microseconds)
{
    return inner.WaitReadable(fd, microseconds);
}
