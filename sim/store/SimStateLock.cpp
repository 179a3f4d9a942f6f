#include "sim/store/SimStateLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

CSimStateLock::~CSimStateLock() = default;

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
    // Whoever can open the lock file can hold a record lock on it (a read
    // lock keeps orvsim from starting and every demo change waiting), so it
    // is this user's alone: created 0600, never through a link, and one
    // that another user owns or may open is refused, as the library's
    // controller lock files are. Not blocking: a FIFO in its place is refused, not waited on.
    fd.Reset(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd.Valid()) {
        error = errno == ELOOP ? "the lock file " + path + " is a symbolic link; not used"
                               : "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string refusal;
    struct stat status {};
    if (fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        (status.st_uid != geteuid() && status.st_uid != 0)) {
        refusal = "the lock file " + path + " is not a regular file of this user or root; not used";
    } else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned int>(status.st_mode & 07777));
        refusal = "the lock file " + path + " is open to other users (mode " + mode + "); not used";
    }
    if (!refusal.empty()) {
        error = refusal;
        fd.Reset();
        return false;
    }
    struct flock lock = Range(type, OWNER_BYTE);
    if (fcntl(fd.Get(), F_SETLK, &lock) == 0) {
        return true;
    }
    const int failure = errno;
    struct flock holder = Range(type, OWNER_BYTE);
    if ((failure == EAGAIN || failure == EACCES) && fcntl(fd.Get(), F_GETLK, &holder) == 0 &&
        holder.l_type != F_UNLCK) {
        error = "the state file " + statePath + " is in use by " + Describe(holder.l_pid);
    } else {
        error = "cannot lock " + path + ": " + std::strerror(failure);
    }
    fd.Reset();
    return false;
}

void CSimStateLock::BeginChange()
{
    struct flock lock = Range(F_WRLCK, CHANGE_BYTE);
    while (fd.Valid() && fcntl(fd.Get(), F_SETLKW, &lock) != 0 && errno == EINTR) {
    }
}

void CSimStateLock::EndChange()
{
    struct flock lock = Range(F_UNLCK, CHANGE_BYTE);
    if (fd.Valid()) {
        fcntl(fd.Get(), F_SETLK, &lock);
    }
}
