// Replacing the textfile: whole or not at all, readable by the collector.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "stat/StatTextfile.h"
#include "tests/stat/StatTestSupport.h"

namespace {

TEST(StatTextfile, ReplacesTheFileWithMode0644AndLeavesNothingBehind)
{
    ScratchDir dir("orvstat-test");
    const std::string path = dir.File("orv.prom");
    WriteText(path, "old\n");
    chmod(path.c_str(), 0600);
    const mode_t mask = umask(077);  // the mode must not depend on the caller's umask
    std::string error;
    const bool written = StatWriteFileAtomically(path, "orv_up{controller=\"1\"} 1\n", error);
    umask(mask);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(ReadText(path), "orv_up{controller=\"1\"} 1\n");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(dir.Listing(), "orv.prom");
}

TEST(StatTextfile, AFolderThatCannotBeWrittenIsReportedAndTheOldFileKept)
{
    ScratchDir dir("orvstat-test");
    std::string error;
    EXPECT_FALSE(StatWriteFileAtomically(dir.File("missing/orv.prom"), "x\n", error));
    EXPECT_NE(error.find("missing/orv.prom"), std::string::npos) << error;
    EXPECT_FALSE(StatWriteFileAtomically(dir.Path() + "/", "x\n", error));
    EXPECT_EQ(dir.Listing(), "");
}

// A writer replaces the file again and again with one of two large contents
// while this process reads it: every read must be one of them, whole.
TEST(StatTextfile, AReaderNeverSeesAPartialFile)
{
    ScratchDir dir("orvstat-test");
    const std::string path = dir.File("orv.prom");
    const std::string first(300000, 'a');
    const std::string second(200000, 'b');
    std::string error;
    ASSERT_TRUE(StatWriteFileAtomically(path, first, error)) << error;
    constexpr int kWrites = 200;
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        for (int i = 0; i < kWrites; ++i) {
            if (!StatWriteFileAtomically(path, i % 2 ? first : second, error)) {
                _exit(1);
            }
        }
        _exit(0);
    }
    int reads = 0, partial = 0;
    int status = 0;
    for (;;) {
        const bool ended = waitpid(writer, &status, WNOHANG) == writer;
        const std::string seen = ReadText(path);
        ++reads;
        if (seen != first && seen != second) {
            ++partial;
        }
        if (ended) {
            break;
        }
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(partial, 0) << "of " << reads << " reads";
    EXPECT_EQ(dir.Listing(), "orv.prom");
}

}  // namespace
