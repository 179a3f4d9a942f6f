/*
 * Tests COrvHostLock in two ways. FakeLockHost records each open and record-lock call and whether
 * lockMutex was held at the time, while the real system runs inside a ScratchDir. The fake tests
 * check open flags, mutex-then-file-lock order, resuming after EINTR, and process exit when there
 * is no lock file or a record lock fails. The real tests check file mode, refusal of links, fifos
 * and foreign or open files, exclusion across fork, and giving up with the holder's pid after
 * kWaitMicros.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/ScratchDir.h"
#include "transport/OrvHostLock.h"
#include "transport/OrvVirtualClock.h"

namespace {

// Records every record-lock call and whether the lock's mutex was held then.
class FakeLockHost : public COrvHost {
public:
    struct Call {
        int cmd;
        // Copied by value, so later changes to the lock's flock do not alter what was recorded.
        struct flock range;
        bool mutexHeld;
    };

    int Open(const char *path, int flags, mode_t mode) override
    {
        openedPath = path;
        openFlags = flags;
        openMode = mode;
        if (failOpen) {
            errno = ENOENT;
            return -1;
        }
        // Every successful open yields descriptor 42, which RecordLock expects.
        return 42;
    }
    int Close(int fd) override
    {
        closed.push_back(fd);
        return 0;
    }
    int ScsiIo(int, sg_io_hdr_t *) override { return -1; }
    bool ReadProcFile(const char *, std::string &) override { return false; }
    // Reports a private regular file owned by the current user, so Open's checks on the file pass.
    int FileStatus(int, struct stat *status) override
    {
        *status = {};
        status->st_mode = S_IFREG | 0600;
        status->st_uid = geteuid();
        return 0;
    }
    int RecordLock(int fd, int cmd, struct flock *range) override
    {
        EXPECT_EQ(fd, 42);
        // trylock returns EBUSY while the mutex is locked. If it succeeds instead, the probe
        // itself took the mutex and releases it at once.
        const bool held = pthread_mutex_trylock(&lock->lockMutex) == EBUSY;
        if (!held) {
            pthread_mutex_unlock(&lock->lockMutex);
        }
        calls.push_back({cmd, *range, held});
        // Each pending interruption fails one call with EINTR before calls succeed. For example, 2
        // interruptions give two failures and then success.
        if (interruptions > 0) {
            --interruptions;
            errno = EINTR;
            return -1;
        }
        if (failLocks) {
            errno = EIO;
            return -1;
        }
        return 0;
    }
    void Sleep(unsigned int) override {}
    uint64_t NowMicros() override { return 0; }

    // Must be set before any record-lock call, because RecordLock reads its mutex. The fixture
    // constructor does this.
    COrvHostLock *lock = nullptr;
    std::string openedPath;
    int openFlags = 0;
    mode_t openMode = 0;
    bool failOpen = false;
    bool failLocks = false;
    int interruptions = 0;
    std::vector<int> closed;
    std::vector<Call> calls;
};

class HostLockTest : public ::testing::Test {
protected:
    HostLockTest() { host.lock = &lock; }
    FakeLockHost host;
    // Declared after host, so the host exists when the lock is built from it.
    COrvHostLock lock{host};
};

TEST_F(HostLockTest, OpenCreatesPrivateFileWithoutFollowingLinks)
{
    EXPECT_TRUE(lock.Open("/tmp/orvpassioctl3"));
    EXPECT_EQ(host.openedPath, "/tmp/orvpassioctl3");
    EXPECT_EQ(host.openFlags & O_ACCMODE, O_RDWR);
    EXPECT_TRUE(host.openFlags & O_CREAT);
    EXPECT_TRUE(host.openFlags & O_NOFOLLOW);
    // Without O_TRUNC an existing lock file keeps its contents, as ExistingFileIsOpenedAsItIs
    // checks on the real system.
    EXPECT_FALSE(host.openFlags & O_TRUNC);
    EXPECT_EQ(host.openMode, static_cast<mode_t>(0600));
    EXPECT_EQ(lock.hLockFile, 42);

    host.failOpen = true;
    EXPECT_FALSE(lock.Open("/tmp/orvpassioctl4"));
    // The failed second Open closes descriptor 42 from the first before reporting failure.
    EXPECT_EQ(host.closed, std::vector<int>{42});  // the earlier file is let go
    EXPECT_EQ(lock.hLockFile, -1);
}

TEST_F(HostLockTest, MutexIsTakenBeforeAndDroppedAfterTheFileLock)
{
    ASSERT_TRUE(lock.Open("/tmp/orvinband0"));
    lock.Acquire();
    lock.Release();
    ASSERT_EQ(host.calls.size(), 2u);

    const FakeLockHost::Call &take = host.calls[0];
    EXPECT_EQ(take.cmd, F_SETLK);  // polled, so that the wait is bounded
    EXPECT_EQ(take.range.l_type, F_WRLCK);
    EXPECT_EQ(take.range.l_whence, SEEK_SET);
    // A start and length of 0 from SEEK_SET cover the whole file, however it grows.
    EXPECT_EQ(take.range.l_start, 0);
    EXPECT_EQ(take.range.l_len, 0);
    EXPECT_EQ(take.range.l_pid, getpid());
    EXPECT_TRUE(take.mutexHeld);

    const FakeLockHost::Call &drop = host.calls[1];
    EXPECT_EQ(drop.cmd, F_SETLK);
    EXPECT_EQ(drop.range.l_type, F_UNLCK);
    EXPECT_EQ(drop.range.l_len, 0);
    EXPECT_TRUE(drop.mutexHeld);

    // Released for good: the mutex can be taken again.
    ASSERT_EQ(pthread_mutex_trylock(&lock.lockMutex), 0);
    pthread_mutex_unlock(&lock.lockMutex);
}

TEST_F(HostLockTest, InterruptedWaitForTheFileLockIsResumed)
{
    ASSERT_TRUE(lock.Open("/tmp/orvttyS0"));
    host.interruptions = 2;
    lock.Acquire();
    // Two calls fail with EINTR, then one succeeds.
    EXPECT_EQ(host.calls.size(), 3u);
    lock.Release();
}

using HostLockDeathTest = HostLockTest;

TEST_F(HostLockDeathTest, MissingLockFileEndsTheProcess)
{
    // Each EXPECT_EXIT runs in a child process. dup2 sends stdout to stderr, where the "Invalid
    // fd" message is matched.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            lock.Acquire();
        },
        ::testing::ExitedWithCode(1), "Invalid fd");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            lock.Release();
        },
        ::testing::ExitedWithCode(1), "Invalid fd");
}

TEST_F(HostLockDeathTest, FailingRecordLockEndsTheProcess)
{
    ASSERT_TRUE(lock.Open("/tmp/orvpassioctl0"));
    host.failLocks = true;
    // The failure exits only the death-test child. The parent's lock is untouched, so it then
    // acquires and releases normally.
    EXPECT_EXIT(lock.Acquire(), ::testing::ExitedWithCode(1), "");
    host.failLocks = false;
    lock.Acquire();
    host.failLocks = true;
    EXPECT_EXIT(lock.Release(), ::testing::ExitedWithCode(1), "");
    host.failLocks = false;
    lock.Release();
}

// The same lock on the real system, in a private directory.
class RealLockFileTest : public ::testing::Test {
protected:
    // The path is empty when mkdtemp failed.
    void SetUp() override { ASSERT_FALSE(dir.Path().empty()); }
    std::string Path(const char *name) const { return dir.File(name); }

    COrvRealHost host;
    ScratchDir dir{"orvlocktest"};
};

TEST_F(RealLockFileTest, CreatedLockFileIsReadableByItsOwnerOnly)
{
    // With umask 0 only the lock's own mode decides the file mode. It is restored before
    // asserting, so a failure cannot leave it changed.
    const mode_t saved = umask(0);
    COrvHostLock lock(host);
    const bool opened = lock.Open(Path("lock").c_str());
    umask(saved);
    ASSERT_TRUE(opened);
    struct stat st = {};
    ASSERT_EQ(stat(Path("lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(0600));
}

TEST_F(RealLockFileTest, SymbolicLinkIsRefusedAndItsTargetNotCreated)
{
    // The link dangles. Opening it must neither follow it nor create the target.
    ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);
    COrvHostLock lock(host);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(lock.Open(Path("link").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ErrMsg: Lock File " + Path("link") + " Is A Symbolic Link; Not Used.\n");
    EXPECT_EQ(lock.hLockFile, -1);
    EXPECT_NE(access(Path("target").c_str(), F_OK), 0);
}

TEST_F(RealLockFileTest, ExistingFileIsOpenedAsItIs)
{
    const int fd = open(Path("existing").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "kept", 4), 4);
    close(fd);
    COrvHostLock lock(host);
    ASSERT_TRUE(lock.Open(Path("existing").c_str()));
    struct stat st = {};
    ASSERT_EQ(stat(Path("existing").c_str(), &st), 0);
    // Still 4 bytes, so nothing truncated the file.
    EXPECT_EQ(st.st_size, 4);
}

TEST_F(RealLockFileTest, LockHeldByAnotherProcessExcludesThisOne)
{
    // ready tells the parent the child holds the lock, and done tells the child to release it.
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const std::string path = Path("lock");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        COrvRealHost childHost;
        COrvHostLock lock(childHost);
        if (!lock.Open(path.c_str())) {
            _exit(2);
        }
        lock.Acquire();
        char byte = 'L';
        (void)!write(ready[1], &byte, 1);
        (void)!read(done[0], &byte, 1);
        lock.Release();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    COrvHostLock lock(host);
    ASSERT_TRUE(lock.Open(path.c_str()));
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // F_GETLK reports a conflicting lock and its holder's pid. Record locks belong to processes,
    // so only the child's lock can show up here.
    ASSERT_EQ(host.RecordLock(lock.hLockFile, F_GETLK, &probe), 0);
    EXPECT_EQ(probe.l_type, F_WRLCK);
    EXPECT_EQ(probe.l_pid, child);

    (void)!write(done[1], &byte, 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Released by the other process: this one gets it without waiting.
    lock.Acquire();
    lock.Release();
    for (int fd : {ready[0], ready[1], done[0], done[1]}) {
        close(fd);
    }
}

TEST_F(RealLockFileTest, OnlyAPrivateRegularFileOfThisUserOrRootIsUsed)
{
    // Lock files made first by another local user, or left open to them, or
    // something else than a file.
    const std::string notOurs = " Is Not A Regular File Of This User Or Root; Not Used.\n";
    struct Case {
        const char *name;
        mode_t mode;  // 0: a fifo
        uid_t owner;  // 0: left as created
        std::string message;
    };
    const Case cases[] = {
        {"fifo", 0, 0, notOurs},
        {"world-writable", 0666, 0, " Is Open To Other Users (Mode 0666); Not Used.\n"},
        {"group-readable", 0640, 0, " Is Open To Other Users (Mode 0640); Not Used.\n"},
        {"foreign", 0600, 65534, notOurs},  // last: skipped where only root can give files away
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        // Mode 0 marks the fifo case.
        if (c.mode == 0) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        } else {
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            // fchmod ignores the umask, so the file gets exactly c.mode.
            ASSERT_EQ(fchmod(fd, c.mode), 0);  // whatever the umask
            close(fd);
        }
        // Giving the file to uid 65534 works only for root. Otherwise the test is skipped, and the
        // case is last so the others still run.
        if (c.owner != 0 && chown(path.c_str(), c.owner, c.owner) != 0) {
            unlink(path.c_str());
            GTEST_SKIP() << "cannot give a file to another user here (not root)";
        }
        COrvHostLock lock(host);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(lock.Open(path.c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "ErrMsg: Lock File " + path + c.message);
        EXPECT_EQ(lock.hLockFile, -1);
        struct stat st = {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        // lstat checks that the refused file was left exactly as it was.
        EXPECT_EQ(st.st_mode & 07777, c.mode == 0 ? 0600u : c.mode) << "left as it was";
        unlink(path.c_str());
    }
}

TEST_F(RealLockFileTest, LockHeldForEverIsGivenUpNamingItsHolder)
{
    const std::string path = Path("lock");
    COrvHostLock holder(host);
    ASSERT_TRUE(holder.Open(path.c_str()));
    // The lock is held by this process, so the forked child conflicts with it.
    ASSERT_TRUE(holder.Acquire());
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default SIGALRM action kills the child, so an endless wait shows up as a non-normal
        // exit instead of a hang.
        alarm(20);  // an unbounded wait ends here
        dup2(out[1], 1);
        COrvRealHost real;
        COrvVirtualClockHost clock(real);
        // The lock runs on the virtual-clock host, and the child's exit code checks that clock
        // passed kWaitMicros.
        COrvHostLock lock(clock);
        if (!lock.Open(path.c_str())) {
            _exit(2);
        }
        lock.Acquire();
        // _exit does not flush stdio, and stdout is a pipe here, so the message is flushed first.
        std::fflush(stdout);
        _exit(clock.NowMicros() >= COrvHostLock::kWaitMicros ? 0 : 3);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    // Reads until end of file, which comes once the child exits, because the parent closed its own
    // write end.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(text, "ErrMsg: Lock File " + path + " Is Held By Process " + std::to_string(getpid()) +
                        "; Gave Up After 60 Seconds.\n");
    holder.Release();
}

}  // namespace
