#include "transport/OrvHostLock.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

struct flock WholeFile(short type)
{
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;  // to the end of the file, however it grows
    range.l_pid = getpid();
    return range;
}

}  // namespace

COrvHostLock::COrvHostLock(COrvHost &hostRef) : host(hostRef)
{
    pthread_mutex_init(&lockMutex, nullptr);
}

COrvHostLock::~COrvHostLock()
{
    Close();
    pthread_mutex_destroy(&lockMutex);
}

bool COrvHostLock::Open(const char *path)
{
    Close();
    hLockFile = host.Open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (hLockFile < 0) {
        // Said, because the controller behind the lock is then not used and
        // every controller found after it is numbered one lower. (A file this
        // user may not open is the ordinary case of a user without the rights
        // to the controllers, and stays quiet.)
        if (errno == ELOOP) {
            std::printf("ErrMsg: Lock File %s Is A Symbolic Link; Not Used.\n", path);
            std::fflush(stdout);
        }
        hLockFile = -1;
        return false;
    }
    struct stat status = {};
    if (host.FileStatus(hLockFile, &status) != 0 || !S_ISREG(status.st_mode) ||
        (status.st_uid != geteuid() && status.st_uid != 0)) {
        std::printf("ErrMsg: Lock File %s Is Not A Regular File Of This User Or Root; Not Used.\n", path);
        std::fflush(stdout);
        Close();
        return false;
    }
    // Another user who can open the file can hold a record lock on it (a read
    // lock is enough to keep out a write lock), and so stall every exchange.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        std::printf("ErrMsg: Lock File %s Is Open To Other Users (Mode %04o); Not Used.\n", path,
                    static_cast<unsigned int>(status.st_mode & 07777));
        std::fflush(stdout);
        Close();
        return false;
    }
    lockPath = path;
    return true;
}

void COrvHostLock::Close()
{
    if (hLockFile >= 0) {
        host.Close(hLockFile);
        hLockFile = -1;
    }
    lockPath.clear();
}

void COrvHostLock::Fail(const char *message)
{
    if (message != nullptr) {
        std::fputs(message, stdout);
    }
    std::fflush(stdout);
    std::exit(1);
}

bool COrvHostLock::Acquire()
{
    pthread_mutex_lock(&lockMutex);
    if (hLockFile == -1) {
        Fail("Invalid fd\n");
    }
    // Polled through the host, so that the wait is bounded and a test's
    // virtual clock runs it out without waiting.
    const uint64_t start = host.NowMicros();
    for (;;) {
        struct flock range = WholeFile(F_WRLCK);
        if (host.RecordLock(hLockFile, F_SETLK, &range) == 0) {
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EACCES) {
            Fail(nullptr);
        }
        if (host.NowMicros() - start >= kWaitMicros) {
            break;
        }
        host.Sleep(kPollMicros);
    }
    struct flock holder = WholeFile(F_WRLCK);
    if (host.RecordLock(hLockFile, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK) {
        std::printf("ErrMsg: Lock File %s Is Held By Process %ld; Gave Up After %llu Seconds.\n", lockPath.c_str(),
                    static_cast<long>(holder.l_pid), static_cast<unsigned long long>(kWaitMicros / 1'000'000));
    } else {
        std::printf("ErrMsg: Lock File %s Is Held By Another Process; Gave Up After %llu Seconds.\n", lockPath.c_str(),
                    static_cast<unsigned long long>(kWaitMicros / 1'000'000));
    }
    std::fflush(stdout);
    pthread_mutex_unlock(&lockMutex);
    return false;
}

void COrvHostLock::Release()
{
    if (hLockFile == -1) {
        Fail("Invalid fd\n");
    }
    struct flock range = WholeFile(F_UNLCK);
    if (host.RecordLock(hLockFile, F_SETLK, &range) == -1) {
        Fail(nullptr);
    }
    pthread_mutex_unlock(&lockMutex);
}
