#include "sim/store/SimStateLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

constexpr off_t OWNER_BYTE = 0;
constexpr off_t CHANGE_BYTE = 1;

struct flock Range(short type, off_t start)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = 1;
    return lock;
}

// "process 1234 (orvsim)", or without the name when it cannot be read.
std::string Describe(pid_t pid)
{
    std::string name;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::getline(comm, name);
    std::string text = "process " + std::to_string(pid);
    return name.empty() ? text : text + " (" + name + ")";
}

}  // namespace

CSimStateLock::~CSimStateLock()
{
    if (fd >= 0) {
        close(fd);
    }
}

bool CSimStateLock::HoldAlone(const std::string &statePath, std::string &error)
{
    return Hold(statePath, F_WRLCK, error);
}

bool CSimStateLock::HoldShared(const std::string &statePath, std::string &error)
{
    return Hold(statePath, F_RDLCK, error);
}

bool CSimStateLock::Hold(const std::string &statePath, short type, std::string &error)
{
    const std::string path = statePath + ".lock";
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct flock lock = Range(type, OWNER_BYTE);
    if (fcntl(fd, F_SETLK, &lock) == 0) {
        return true;
    }
    const int failure = errno;
    struct flock holder = Range(type, OWNER_BYTE);
    if ((failure == EAGAIN || failure == EACCES) && fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK) {
        error = "the state file " + statePath + " is in use by " + Describe(holder.l_pid);
    } else {
        error = "cannot lock " + path + ": " + std::strerror(failure);
    }
    close(fd);
    fd = -1;
    return false;
}

void CSimStateLock::BeginChange()
{
    struct flock lock = Range(F_WRLCK, CHANGE_BYTE);
    while (fd >= 0 && fcntl(fd, F_SETLKW, &lock) != 0 && errno == EINTR) {
    }
}

void CSimStateLock::EndChange()
{
    struct flock lock = Range(F_UNLCK, CHANGE_BYTE);
    if (fd >= 0) {
        fcntl(fd, F_SETLK, &lock);
    }
}
