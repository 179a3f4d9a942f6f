// Line editing at the prompt of orvcli-demo on a terminal: Tab completion, history recalled
// with the up arrow and kept across runs (without lines that may give a password, bounded,
// private), and the interrupt key abandoning the line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/PtySession.h"
#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

const char kUpArrow[] = "\x1b[A";
const char kRsfInfoHeader[] = " #  Name             Disks";

class LineEditTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(home.empty()); }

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
        const size_t mark = session.Screen().size();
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

    ScratchDir scratch{"orvcli-lineedit-test"};
    const fs::path home{scratch.Path()};
};

// Each step is checked by what it runs, since the editor redraws the line with cursor moves.
TEST_F(LineEditTest, CompletesRecallsAndKeepsHistoryAcrossRuns)
{
    {
        PtySession session;
        Start(session);
        // "rs" and "inf" complete to "rsf " and "info ": the line runs the raid set screen.
        TypeAndSee(session, "rs\tinf\t\n", kRsfInfoHeader);
        TypeAndSee(session, "\n", "CLI> ");
        // The up arrow brings the last line back; Enter runs it again.
        TypeAndSee(session, std::string(kUpArrow) + "\n", kRsfInfoHeader);
        TypeAndSee(session, "test password=Secret1\n", "CLI> ");
        // The interrupt key abandons the line and prompts again: the delete never runs, so the
        // next command is the only one to report a status.
        const size_t mark = session.Screen().size();
        TypeAndSee(session, "rsf delete raid=1\x03", "CLI> ");
        TypeAndSee(session, "rsf info\n", "GuiErrMsg");
        const std::string after = session.Screen().substr(mark);
        EXPECT_EQ(after.find("GuiErrMsg"), after.rfind("GuiErrMsg")) << after;
        EXPECT_NE(after.find("Raid Set # 000"), std::string::npos) << after;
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

    // A new run recalls the last run's lines, newest first: "exit", then "rsf info" (the
    // password line was never kept), which runs.
    PtySession again;
    Start(again);
    TypeAndSee(again, std::string(kUpArrow) + kUpArrow + "\n", kRsfInfoHeader);
    Exit(again);
}

// Every line that may give a password stays out of the history, whichever command takes it; the
// other lines of those commands are kept.
TEST_F(LineEditTest, LinesThatMayGiveAPasswordStayOutOfTheHistory)
{
    const struct {
        const char *line;
        bool kept;
    } lines[] = {
        {"sys changepwd p=Newpw1", false}, {"sys changepwd Newpw2", false},
        {"SYS CHANGEPWD P=Newpw3", false}, {"mail account name=alerts password=Secret4", false},
        {"set password=Secret5", false},   {"mail account name=alerts", true},
        {"set curctrl=1", true},           {"sys beeper p=1", true},
    };
    {
        PtySession session;
        Start(session);
        for (const auto &entry : lines) {
            TypeAndSee(session, std::string(entry.line) + "\n", "CLI> ");
        }
        Exit(session);
    }
    const std::string history = History();
    for (const auto &entry : lines) {
        // libedit writes a blank as \040.
        std::string saved;
        for (const char *c = entry.line; *c != '\0'; ++c) {
            saved += *c == ' ' ? std::string("\\040") : std::string(1, *c);
        }
        EXPECT_EQ(history.find(saved + "\n") != std::string::npos, entry.kept) << entry.line << "\n" << history;
    }
    for (const char *secret : {"Newpw", "Secret"}) {
        EXPECT_EQ(history.find(secret), std::string::npos) << history;
    }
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
    Exit(session);
    std::istringstream lines(History());
    std::vector<std::string> entries;
    for (std::string line; std::getline(lines, line);) {
        entries.push_back(line);
    }
    ASSERT_EQ(entries.size(), 1001u);
    EXPECT_EQ(entries[0], "_HiStOrY_V2_");
    EXPECT_EQ(entries[1], "hw\\040info\\040201");
    EXPECT_EQ(entries.back(), "exit");
}

}  // namespace
