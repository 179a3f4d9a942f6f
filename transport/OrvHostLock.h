// The host-wide lock of one device: a process mutex plus a POSIX record lock
// over a per-device lock file under /tmp. Another process of this system
// reaching the same controller through the same device waits on the file;
// another thread of this process waits on the mutex. The folder is writable by
// every local user, so the file must be a regular file of this user or root,
// and the wait for it is bounded: a lock held by someone else for ever must
// not hang a privileged process.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <string>

#include "transport/OrvHost.h"

class COrvHostLock {
public:
    explicit COrvHostLock(COrvHost &host);
    ~COrvHostLock();
    COrvHostLock(const COrvHostLock &) = delete;
    COrvHostLock &operator=(const COrvHostLock &) = delete;

    // Opens the lock file read-write, creating it with mode 0600 if absent. A
    // symbolic link is refused, so no other local user can point the lock of a
    // privileged process at a file of their choosing; so is anything but a
    // regular file owned by the running user or root that no other user may
    // open. Each refusal prints a message naming the file. Closes a file
    // already held.
    bool Open(const char *path);
    // Closes the lock file if open.
    void Close();
    bool IsOpen() const { return hLockFile >= 0; }

    // Mutex first, then the file lock. The file lock is waited for up to
    // kWaitMicros; then a message names the process holding it and false is
    // returned (the mutex let go). A missing lock file or a failing record
    // lock ends the process with status 1.
    bool Acquire();
    // File lock first, then the mutex.
    void Release();

    static constexpr uint64_t kWaitMicros = 60'000'000;
    static constexpr unsigned int kPollMicros = 10'000;

    int hLockFile = -1;
    pthread_mutex_t lockMutex;

private:
    [[noreturn]] static void Fail(const char *message);

    COrvHost &host;
    std::string lockPath;
};
