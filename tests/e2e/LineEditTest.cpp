// Line editing at the prompt of orvcli-demo on a terminal: Tab completion, history recalled
// with the up arrow and kept across runs (without password= lines, bounded, private), and
// the interrupt key abandoning the line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/PtySession.h"

namespace {

namespace fs = std::filesystem;

const char kUpArrow[] = "\x1b[A";
const char kRsfInfoHeader[] = "Raid Set Information";

class LineEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orvcli-lineedit-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
    }
    void TearDown() override { fs::remove_all(home); }

    // orvcli-demo at its first prompt, with its home folder (and so its history) in `home`.
    void Start(PtySession &session)
    {
        ASSERT_TRUE(
            session.Start(ORVCLI_DEMO_PATH, {},
                          {"HOME=" + home.string(), "ORVCLI_DEMO_STATE=" + (home / "state").string(), "TERM=vt100"}));
        ASSERT_TRUE(session.WaitFor("CLI> ")) << session.Screen();
    }
    // Types keys and waits until text shows after what was on the screen before.
    void TypeAndSee(PtySession &session, const std::string &keys, const std::string &text)
    {
        const size_t mark = session.Size();
        ASSERT_TRUE(session.Type(keys));
        ASSERT_TRUE(session.WaitFor(text, mark)) << "after typing " << keys << ":\n" << session.Screen();
    }
    void Exit(PtySession &session)
    {
        ASSERT_TRUE(session.Type("exit\n"));
        EXPECT_EQ(session.Wait(), 255) << session.Screen();
    }
    std::string History() const
    {
        std::ifstream in(home / ".orvcli_history");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path home;
};

TEST_F(LineEditTest, CompletesRecallsAndKeepsHistoryAcrossRuns)
{
    {
        PtySession session;
        Start(session);
        TypeAndSee(session, "rs\t", "rsf ");
        TypeAndSee(session, "inf\t", "info ");
        TypeAndSee(session, "\n", "CLI> ");
        // The up arrow brings the line back; Enter runs it again.
        TypeAndSee(session, kUpArrow, "rsf info");
        TypeAndSee(session, "\n", kRsfInfoHeader);
        TypeAndSee(session, "test password=Secret1\n", "CLI> ");
        // The interrupt key abandons the line and prompts again; nothing runs.
        const size_t mark = session.Size();
        TypeAndSee(session, "rsf delete raid=1\x03", "CLI> ");
        EXPECT_EQ(session.Screen().find("GuiErrMsg", mark), std::string::npos) << session.Screen();
        Exit(session);
    }
    struct stat st = {};
    ASSERT_EQ(stat((home / ".orvcli_history").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string history = History();
    EXPECT_NE(history.find("rsf"), std::string::npos) << history;
    EXPECT_EQ(history.find("password"), std::string::npos) << history;
    EXPECT_EQ(history.find("Secret1"), std::string::npos) << history;
    EXPECT_EQ(history.find("delete"), std::string::npos) << history;

    // A new run recalls the last run's lines: "exit", then "rsf info".
    PtySession again;
    Start(again);
    TypeAndSee(again, kUpArrow, "exit");
    TypeAndSee(again, kUpArrow, "rsf info");
    TypeAndSee(again, "\n", kRsfInfoHeader);
    Exit(again);
}

TEST_F(LineEditTest, HistoryFileKeepsTheLastThousandLines)
{
    {
        std::ofstream seed(home / ".orvcli_history");
        seed << "_HiStOrY_V2_\n";
        for (int i = 0; i < 1200; ++i) {
            seed << "hw\\040info\\040" << i << "\n";
        }
    }
    PtySession session;
    Start(session);
    TypeAndSee(session, kUpArrow, "hw info 1199");
    ASSERT_TRUE(session.Type("\x15"));  // Ctrl-U: the recalled line is deleted, not run
    Exit(session);
    std::istringstream lines(History());
    std::vector<std::string> entries;
    for (std::string line; std::getline(lines, line);) {
        entries.push_back(line);
    }
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), "_HiStOrY_V2_");
    EXPECT_LE(entries.size(), 1001u);
    EXPECT_EQ(entries.back(), "exit");
}

}  // namespace
