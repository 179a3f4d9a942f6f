// The locks that keep the writers of one state file apart. They are record
// locks on a file beside the state ("<state>.lock"): the state file itself is
// replaced by a rename at every save, so a lock on it would not outlive the
// first save. Byte 0 says who holds the state: orvsim alone (an exclusive
// lock for its lifetime) or any number of orvcli-demo processes (a shared
// lock each). Byte 1 is taken exclusively around every read-modify-write, so
// the demo processes sharing a state take turns. Record locks rather than
// flock, so that a refused process can name the holder.
#pragma once

#include <string>

#include "base/UniqueFd.h"

class CSimStateLock {
public:
    CSimStateLock() = default;
    ~CSimStateLock();
    CSimStateLock(const CSimStateLock &) = delete;
    CSimStateLock &operator=(const CSimStateLock &) = delete;

    // orvsim: the state for this process alone. False, with an error naming
    // the process that holds it, when another process does.
    bool HoldAlone(const std::string &statePath, std::string &error);
    // orvcli-demo: the state shared with other demo processes. False, with an
    // error naming the holder, while an orvsim holds it.
    bool HoldShared(const std::string &statePath, std::string &error);

    // Around one read-modify-write of the state; waits for the other sharers.
    void BeginChange();
    void EndChange();

private:
    bool Hold(const std::string &statePath, short type, std::string &error);

    CUniqueFd fd;
};

// Takes a change turn for its lifetime (nothing without a lock).
class CSimStateChange {
public:
    explicit CSimStateChange(CSimStateLock *lock) : lock(lock)
    {
        if (lock != nullptr) {
            lock->BeginChange();
        }
    }
    ~CSimStateChange()
    {
        if (lock != nullptr) {
            lock->EndChange();
        }
    }
    CSimStateChange(const CSimStateChange &) = delete;
    CSimStateChange &operator=(const CSimStateChange &) = delete;

private:
    CSimStateLock *lock;
};
