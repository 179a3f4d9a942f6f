// Processes sharing one state file: orvcli-demo processes take turns on each
// change, and orvsim keeps its state file to itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "tests/e2e/Process.h"
#include "tests/e2e/SimProcess.h"
#include "tests/support/ScratchDir.h"

namespace {

const char *const kState = "controller01-sata.state";

// A state folder of its own, and orvcli-demo run on it.
struct StateDir {
    std::string File() const { return folder.File(kState); }
    ProcessResult Demo(const std::vector<std::string> &args) const
    {
        return RunProcess(ORVCLI_DEMO_PATH, args, "",
                          {"ORVCLI_DEMO_STATE=" + folder.Path(), "ORVCLI_DEMO_PROFILES=sata"});
    }
    ScratchDir folder{"orv-shared-state"};
};

// Takes the change turn of a state file as a demo process does around each
// change: byte 1 of "<state>.lock", exclusively.
class ChangeTurn {
public:
    explicit ChangeTurn(const std::string &state) : fd(open((state + ".lock").c_str(), O_RDWR | O_CREAT, 0644))
    {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 1;
        lock.l_len = 1;
        held = fd >= 0 && fcntl(fd, F_SETLKW, &lock) == 0;
    }
    ~ChangeTurn() { Release(); }
    void Release()
    {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    bool held = false;

private:
    int fd;
};

// True once some process waits for a lock on the file (a "->" line of
// /proc/locks for its inode); false after ten seconds without one.
bool SomeoneWaitsFor(const std::string &file)
{
    struct stat st = {};
    if (stat(file.c_str(), &st) != 0) {
        return false;
    }
    std::string inode = ":";  // appended in place: "x" + std::string&& trips GCC 12 at -O3
    inode += std::to_string(st.st_ino);
    inode += " ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);) {
            if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) {
                return true;
            }
        }
        usleep(10000);
    }
    return false;
}

TEST(StateSharing, DemoProcessesTakeTurnsSoNoChangeIsLost)
{
    StateDir shared;
    ASSERT_FALSE(shared.File().empty());
    ASSERT_EQ(shared.Demo({"rsf", "info"}).exitStatus, 0);
    // Another process's change, saved while the demo below waits for its turn.
    StateDir other;
    ASSERT_FALSE(other.File().empty());
    ASSERT_EQ(other.Demo({"rsf", "create", "drv=6~7", "name=Theirs"}).exitStatus, 0);

    ChangeTurn turn(shared.File());
    ASSERT_TRUE(turn.held);
    auto mine = std::async(std::launch::async, [&shared] {
        return shared.Demo({"rsf", "create", "drv=8", "name=Mine"});
    });
    EXPECT_TRUE(SomeoneWaitsFor(shared.File() + ".lock"));
    ASSERT_EQ(rename(other.File().c_str(), shared.File().c_str()), 0);
    turn.Release();
    const ProcessResult created = mine.get();
    EXPECT_EQ(created.output, "GuiErrMsg<0x00>: Success.\n");
    EXPECT_EQ(created.exitStatus, 0);

    const std::string screen = shared.Demo({"rsf", "info"}).output;
    EXPECT_NE(screen.find("Theirs"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Mine"), std::string::npos) << screen;
}

TEST(StateSharing, OrvsimKeepsItsStateFileToItself)
{
    StateDir dir;
    ASSERT_FALSE(dir.File().empty());
    SimProcess sim;
    ASSERT_TRUE(sim.Start(ORVSIM_PATH, {"--profile", "sata", "--state", dir.File()})) << sim.Error();
    const std::string holder =
        "the state file " + dir.File() + " is in use by process " + std::to_string(sim.Pid()) + " (orvsim)\n";

    // A demo on the same folder changes nothing and says who holds the file.
    const ProcessResult demo = dir.Demo({"rsf", "create", "drv=6~7", "name=Lost"});
    EXPECT_EQ(demo.exitStatus, 2);
    EXPECT_EQ(demo.errors, "orvcli-demo: controller 1: " + holder);
    EXPECT_EQ(demo.output, "");

    // So does a second orvsim; it never gets ready.
    SimProcess second;
    EXPECT_FALSE(second.Start(ORVSIM_PATH, {"--state", dir.File()}));
    if (!second.Running()) {
        const ProcessResult refused = RunProcess(ORVSIM_PATH, {"--listen", "127.0.0.1:0", "--state", dir.File()});
        EXPECT_EQ(refused.exitStatus, 2);
        EXPECT_EQ(refused.errors, "orvsim: " + holder);
    }

    // Once orvsim has ended, the demo takes the file over.
    sim.Stop();
    EXPECT_EQ(dir.Demo({"rsf", "info"}).exitStatus, 0);
}

}  // namespace
