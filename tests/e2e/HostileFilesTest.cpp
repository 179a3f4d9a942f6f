// Files another local user, a crash or a newer version may have left where
// orvcli-demo and orvsim look: lock files that are links, another user's or
// open to everyone; state files and profiles that are cut short, empty,
// garbage or from a newer version; and where set savecfg writes its reports,
// another user's link on the way and a disk that fills up. Each ends with a
// message naming the file and a failure status; none is followed, used, reset
// or written over.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/CliOnSim.h"
#include "tests/e2e/Process.h"
#include "tests/support/ScratchDir.h"

namespace {

std::string Slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spill(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char &c : bytes) {
        c = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

class HostileFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.empty()); }

    // orvcli-demo with its state (and lock files) in folder.
    ProcessResult Demo(const std::string &folder, const std::vector<std::string> &args,
                       const std::vector<std::string> &more = {}) const
    {
        std::vector<std::string> environment = {"ORVCLI_DEMO_STATE=" + folder, "HOME=" + dir};
        environment.insert(environment.end(), more.begin(), more.end());
        return RunProcess(ORVCLI_DEMO_PATH, args, "", environment);
    }
    // A whole state file of the sata profile, as orvcli-demo saves it.
    std::string GoodState()
    {
        const std::string folder = dir + "/good";
        const ProcessResult made = Demo(folder, {"curctrl=1", "sys", "info"}, {"ORVCLI_DEMO_PROFILES=sata"});
        EXPECT_EQ(made.exitStatus, 0) << made.output << made.errors;
        return Slurp(folder + "/controller01-sata.state");
    }

    ScratchDir scratch{"orv-hostile-files"};
    const std::string &dir = scratch.Path();
};

// The lock file of the first controller's device sits in the demo's state
// folder; what another user may have put there first.
TEST_F(HostileFilesTest, LockFileOfAnotherUserALinkOrOpenToAllIsNotUsed)
{
    const std::string folder = dir + "/state";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string lock = folder + "/orvpassioctl2";  // the sata controller's device, sg2
    const std::string target = dir + "/target";
    struct Case {
        const char *what;
        std::string message;
    };
    const Case cases[] = {
        {"link", "Is A Symbolic Link; Not Used."},
        {"world-writable", "Is Open To Other Users (Mode 0666); Not Used."},
        {"another user's", "Is Not A Regular File Of This User Or Root; Not Used."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(lock.c_str());
        const std::string what = c.what;
        if (what == "link") {
            ASSERT_EQ(symlink(target.c_str(), lock.c_str()), 0);
        } else {
            std::ofstream(lock) << "";
            ASSERT_EQ(chmod(lock.c_str(), what == "world-writable" ? 0666 : 0600), 0);
            if (what == "another user's" && chown(lock.c_str(), 65534, 65534) != 0) {
                GTEST_SKIP() << "cannot give a file to another user here (not root)";
            }
        }
        struct stat before = {};
        ASSERT_EQ(lstat(lock.c_str(), &before), 0);

        const ProcessResult result = Demo(folder, {});
        // Said first, and the controller behind it is left out; the other one is still there.
        EXPECT_EQ(result.output.substr(0, result.output.find('\n') + 1),
                  "ErrMsg: Lock File /tmp/orvpassioctl2 " + c.message + "\n");
        EXPECT_NE(result.output.find("Controller#01(PCI): ORV-9680\n"), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("ORV-7151"), std::string::npos) << result.output;
        EXPECT_EQ(result.exitStatus, 255);  // end of input at the prompt

        struct stat after = {};
        ASSERT_EQ(lstat(lock.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_NE(access(target.c_str(), F_OK), 0) << "the link was followed";
    }
}

// The lock file beside a state file ("<state>.lock"): whoever can open it can
// hold a record lock on it and so keep orvsim from starting or every change
// of orvcli-demo waiting. orvsim and orvcli-demo create it 0600 and refuse
// one that is a link, another user's, or open to other users, leaving it as
// it was. (orvsim runs under timeout: one that starts serves until stopped.)
TEST_F(HostileFilesTest, StateLockFileALinkAnotherUsersOrOpenToOthersIsRefused)
{
    const std::string simState = dir + "/sim.state";
    const std::string demoFolder = dir + "/demo";
    ASSERT_EQ(mkdir(demoFolder.c_str(), 0700), 0);
    const std::string target = dir + "/target";
    const struct {
        std::string lock;
        std::string prefix;  // of the message
        std::function<ProcessResult()> run;
    } programs[] = {
        {simState + ".lock", "orvsim: ",
         [&] {
             return RunProcess("/usr/bin/timeout", {"10", ORVSIM_PATH, "--state", simState, "--listen", "127.0.0.1:0"});
         }},
        {demoFolder + "/controller01-sata.state.lock", "orvcli-demo: controller 1: ",
         [&] {
             return Demo(demoFolder, {"sys", "info"}, {"ORVCLI_DEMO_PROFILES=sata"});
         }},
    };
    const struct {
        const char *what;
        mode_t mode;
        std::string message;
    } cases[] = {
        {"link", 0, "is a symbolic link; not used"},
        {"readable by all", 0644, "is open to other users (mode 0644); not used"},
        {"open to the group", 0660, "is open to other users (mode 0660); not used"},
        {"another user's", 0600, "is not a regular file of this user or root; not used"},
    };
    for (const auto &program : programs) {
        for (const auto &c : cases) {
            SCOPED_TRACE(program.prefix + c.what);
            unlink(program.lock.c_str());
            const std::string what = c.what;
            if (what == "link") {
                ASSERT_EQ(symlink(target.c_str(), program.lock.c_str()), 0);
            } else {
                Spill(program.lock, "");
                ASSERT_EQ(chmod(program.lock.c_str(), c.mode), 0);
                if (what == "another user's" && chown(program.lock.c_str(), 65534, 65534) != 0) {
                    continue;  // not root here: no other user to give it to
                }
            }
            struct stat before = {};
            ASSERT_EQ(lstat(program.lock.c_str(), &before), 0);
            const ProcessResult result = program.run();
            EXPECT_EQ(result.errors, program.prefix + "the lock file " + program.lock + " " + c.message + "\n");
            EXPECT_EQ(result.exitStatus, 2);
            struct stat after = {};
            ASSERT_EQ(lstat(program.lock.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_NE(access(target.c_str(), F_OK), 0) << "the link was followed";
        }
    }
    // Made afresh, the lock file is the user's alone.
    unlink(programs[1].lock.c_str());
    EXPECT_EQ(programs[1].run().exitStatus, 0);
    struct stat made = {};
    ASSERT_EQ(stat(programs[1].lock.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0600u);
}

// orvsim's --state file and orvcli-demo's state folder: a file that cannot be
// the state this version saved is refused whole, and left as it was, so the
// configuration it may hold is not replaced by a fresh controller.
TEST_F(HostileFilesTest, BrokenStateFileIsRefusedAndLeftAsItWas)
{
    const std::string good = GoodState();
    ASSERT_GT(good.size(), 16u);
    std::string newer = good;
    newer[8] = static_cast<char>(good[8] + 1);  // the version, after the eight-byte mark
    const std::string newerVersion = std::to_string(newer[8]);
    const std::string incomplete = "not a complete orvsim state file";
    struct Case {
        const char *what;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() / 2), incomplete},
        {"cut by four bytes", good.substr(0, good.size() - 4), incomplete},
        {"empty", "", incomplete},
        {"garbage", RandomBytes(good.size(), 17), incomplete},
        {"garbage between a whole file's mark and end",
         good.substr(0, 12) + RandomBytes(good.size() - 16, 18) + good.substr(good.size() - 4),
         "state file is damaged"},
        {"newer version", newer,
         "state file version " + newerVersion + " is newer than this orvsim reads (" + std::to_string(good[8]) +
             "); the file is left as it is"},
    };
    const std::string state = dir + "/controller01-sata.state";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Spill(state, c.bytes);
        const ProcessResult sim =
            RunProcess(ORVSIM_PATH, {"--profile", "sata", "--state", state, "--listen", "127.0.0.1:0"});
        EXPECT_EQ(sim.errors, "orvsim: " + state + ": " + c.message + "\n");
        EXPECT_EQ(sim.output, "");
        EXPECT_EQ(sim.exitStatus, 2);
        EXPECT_EQ(Slurp(state), c.bytes);

        const ProcessResult demo = Demo(dir, {"curctrl=1", "sys", "info"}, {"ORVCLI_DEMO_PROFILES=sata"});
        EXPECT_EQ(demo.errors, "orvcli-demo: controller 1: " + state + ": " + c.message + "\n");
        EXPECT_EQ(demo.output, "");
        EXPECT_EQ(demo.exitStatus, 2);
        EXPECT_EQ(Slurp(state), c.bytes);
    }
}

// A profile describes the controller: one that is cut short, empty, garbage
// or written for a newer orvsim (keys this one does not know) is refused
// rather than simulated as some other controller.
TEST_F(HostileFilesTest, BrokenProfileIsRefusedWithAMessage)
{
    const std::string shipped = Slurp(std::string(ORV_PROFILE_DIR) + "/sata.ini");
    const size_t drives = shipped.find("[drive1]");
    ASSERT_NE(drives, std::string::npos);
    const size_t channels = shipped.find("channels=");
    ASSERT_NE(channels, std::string::npos);
    struct Case {
        const char *what;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"cut before the channel count", shipped.substr(0, channels), "[controller] channels must be 1 to 32"},
        {"empty", "", "[controller] section missing"},
        {"garbage", RandomBytes(3000, 19), "[controller] section missing"},
        {"newer key", shipped.substr(0, drives) + "[drive1]\nslot=1\nmodel=ORVD-1\nsectors=1000\nnvme_lanes=4\n",
         "[drive1] unknown key nvme_lanes (a profile for a newer orvsim?)"},
        {"newer section", shipped + "\n[cache_module]\nsize_mb=512\n",
         "[cache_module] unknown section (a profile for a newer orvsim?)"},
    };
    const std::string profile = dir + "/profile.ini";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Spill(profile, c.text);
        const ProcessResult sim = RunProcess(ORVSIM_PATH, {"--profile", profile, "--listen", "127.0.0.1:0"});
        EXPECT_EQ(sim.errors, "orvsim: " + profile + ": " + c.message + "\n");
        EXPECT_EQ(sim.exitStatus, 2);
        EXPECT_EQ(Slurp(profile), c.text);
    }
}

// set savecfg writing reports where another user has put a link on the way to
// the folder, and on a disk that fills up (a file size limit here, the signal
// it raises ignored): neither replaces a report, and each says so.
TEST_F(HostileFilesTest, ReportsNeitherGoThroughAnotherUsersLinkNorReplaceAGoodOneWhenTheDiskFills)
{
    CliOnSim cli;
    ASSERT_TRUE(cli.Start({"--profile", "sata"})) << cli.sim.Error();
    const std::string theirs = dir + "/theirs";
    const std::string link = dir + "/link";
    ASSERT_EQ(mkdir(theirs.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((theirs + "/sub").c_str(), 0755), 0);
    Spill(theirs + "/Controller01.txt", "theirs");
    Spill(theirs + "/sub/Controller01.txt", "theirs");
    ASSERT_EQ(symlink(theirs.c_str(), link.c_str()), 0);
    if (lchown(link.c_str(), 65534, 65534) != 0) {
        GTEST_SKIP() << "cannot give a link to another user here (not root)";
    }
    for (const std::string &folder : {link, link + "/.", link + "/sub"}) {
        SCOPED_TRACE(folder);
        const ProcessResult result = cli.Cli({"set", "savecfg", "path=" + folder});
        EXPECT_EQ(result.output, "ErrMsg: Report Folder " + link +
                                     " Is A Symbolic Link Of Another User; Not Used.\n"
                                     "GuiErrMsg<0x07>: Failed To Open File.\n");
        EXPECT_EQ(result.exitStatus, 7);
    }
    EXPECT_EQ(Slurp(theirs + "/Controller01.txt"), "theirs");
    EXPECT_EQ(Slurp(theirs + "/sub/Controller01.txt"), "theirs");

    const std::string reports = dir + "/reports";
    ASSERT_EQ(mkdir(reports.c_str(), 0700), 0);
    const ProcessResult written = cli.Cli({"set", "savecfg", "path=" + reports});
    ASSERT_EQ(written.exitStatus, 0) << written.output;
    const std::string good = Slurp(reports + "/Controller01.txt");
    ASSERT_GT(good.size(), 2048u);
    std::vector<std::string> limited = {"-c", "ulimit -f 2 && trap '' XFSZ && exec \"$0\" \"$@\"", ORVCLI_PATH};
    for (const std::string &arg : cli.sim.CliArgs({"set", "savecfg", "path=" + reports})) {
        limited.push_back(arg);
    }
    const ProcessResult full = RunProcess("/bin/sh", limited);
    EXPECT_EQ(full.output, "Message: Please Wait...\nGuiErrMsg<0x04>: Failed To Write To Media.\n");
    EXPECT_EQ(full.exitStatus, 4);
    EXPECT_TRUE(Slurp(reports + "/Controller01.txt") == good) << "the good report was replaced";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(reports), std::filesystem::directory_iterator()), 1)
        << "a temporary was left";
}

}  // namespace
