// A controller that falls silent in the middle of a command: the command ends
// with the time-out status after one time limit, not one per request left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/CCLI.h"
#include "tests/sim/SimHostSupport.h"
#include "tests/support/OutputCapture.h"

namespace {

constexpr uint64_t kExchangeLimitMicros = 60'000'000;

// A SAS controller behind the kernel driver that answers the session start
// and three more requests, then nothing.
struct SilentSas {
    SilentSas()
    {
        sSimFaultOptions faults;
        faults.silentAfter = 4;
        device = bench.AddDriverController("ORV-SAS", faults, "sas");
        shell.CtrlSet.DiscoveryAllDevice();
        shell.nCurrentUseCtrlNumber = 0;
    }
    uint64_t Now() { return bench.virtualHost.NowMicros(); }

    CSimHostBench bench;
    COrvHostScope scope{bench.host};
    int device = -1;
    CCLI shell;
};

TEST(SilentControllerTest, OneCommandWaitsOutOneTimeLimitAtMost)
{
    const std::vector<std::string> lines[] = {{"disk", "info"}, {"hw", "info"}, {"rsf", "info"}};
    for (const std::vector<std::string> &words : lines) {
        SilentSas ctrl;
        std::vector<std::string> args = {"orvcli"};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char *> argv;
        for (std::string &arg : args) {
            argv.push_back(arg.data());
        }
        const uint64_t start = ctrl.Now();
        OutputCapture capture;
        const int result = ctrl.shell.RunAsNonInteractiveMode(static_cast<int>(argv.size()), argv.data());
        const uint64_t elapsed = ctrl.Now() - start;
        EXPECT_EQ(result, ORV_REPLY_TIMEOUT) << words[0];
        EXPECT_LE(elapsed, kExchangeLimitMicros + 1'000'000) << words[0];
        const std::string text = capture.Text();
        EXPECT_NE(text.find("GuiErrMsg<0x14>:"), std::string::npos) << words[0] << ": " << text;
    }
}

TEST(SilentControllerTest, EachCommandAtThePromptTriesTheControllerAgain)
{
    SilentSas ctrl;
    const std::string input = "rsf info\nrsf info\nexit\n";
    FILE *in = fmemopen(const_cast<char *>(input.data()), input.size(), "r");
    ctrl.shell.SetInput(in);
    OutputCapture capture;
    const uint64_t start = ctrl.Now();
    EXPECT_EQ(ctrl.shell.RunAsInteractiveMode(0, nullptr), -1);
    fclose(in);
    // The first line waits out one exchange's limit; the second asks the
    // controller again and waits out the limit of its first request, the
    // system information read (3 s).
    const uint64_t elapsed = ctrl.Now() - start;
    EXPECT_GE(elapsed, kExchangeLimitMicros + 3'000'000);
    EXPECT_LE(elapsed, kExchangeLimitMicros + 5'000'000);
}

}  // namespace
