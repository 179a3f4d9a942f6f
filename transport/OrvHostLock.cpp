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
    return hLockFile >= 0;
}

void COrvHostLock::Close()
{
    if (hLockFile >= 0) {
        host.Close(hLockFile);
        hLockFile = -1;
    }
}

void COrvHostLock::Fail(const char *message)
{
    if (message != nullptr) {
        std::fputs(message, stdout);
    }
    std::fflush(stdout);
    std::exit(1);
}

void COrvHostLock::Acquire()
{
    pthread_mutex_lock(&lockMutex);
    if (hLockFile == -1) {
        Fail("Invalid fd\n");
    }
    struct flock range = WholeFile(F_WRLCK);
    int rc;
    do {
        rc = host.RecordLock(hLockFile, F_SETLKW, &range);
    } while (rc == -1 && errno == EINTR);
    if (rc == -1) {
        Fail(nullptr);
    }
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
