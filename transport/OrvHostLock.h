// The host-wide lock of one device: a process mutex plus a blocking POSIX
// record lock over a per-device lock file under /tmp. Another process of this
// system reaching the same controller through the same device waits on the
// file; another thread of this process waits on the mutex.
#pragma once

#include <pthread.h>

#include "transport/OrvHost.h"

class COrvHostLock {
public:
    explicit COrvHostLock(COrvHost &host);
    ~COrvHostLock();
    COrvHostLock(const COrvHostLock &) = delete;
    COrvHostLock &operator=(const COrvHostLock &) = delete;

    // Opens the lock file read-write, creating it with mode 0600 if absent. A
    // symbolic link is refused, so no other local user can point the lock of a
    // privileged process at a file of their choosing. Closes a file already held.
    bool Open(const char *path);
    // Closes the lock file if open.
    void Close();
    bool IsOpen() const { return hLockFile >= 0; }

    // Mutex first, then the file lock; both wait without a time-out. A missing
    // lock file or a failing record lock ends the process with status 1.
    void Acquire();
    // File lock first, then the mutex.
    void Release();

    int hLockFile = -1;
    pthread_mutex_t lockMutex;

private:
    [[noreturn]] static void Fail(const char *message);

    COrvHost &host;
};
