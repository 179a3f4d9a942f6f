// The program on a host where no controller answers.
#include <gtest/gtest.h>

#include "tests/e2e/Process.h"

namespace {

// Runs orvcli where no controller answers and checks its exact output and exit status, first with
// no arguments and then with single commands given on the command line. kScreen is the whole
// expected interactive output: a clear-screen and cursor-home sequence, the banner, an empty
// controller list and the driver hint, after which the program ends without showing a prompt.
const char kScreen[] = "\x1b[2J\x1b[1;1H"
                       "Orvan RAID Controller Command Line Interface\n"
                       "Orvan CLI, Version: 1.80A, Orvlib: 260, Date: Oct 12 2007( Linux )\n\n\n"
                       "Controllers List\n"
                       "None.\n"
                       "Error: Please check the (orvmsr & sg) drivers are installed properly.\n";

TEST(NoController, InteractiveStartShowsTheListAndEnds)
{
    ProcessResult result = RunProcess(ORVCLI_PATH, {});
    EXPECT_EQ(result.output, kScreen);
    EXPECT_EQ(result.exitStatus, 255);
}

// The refusal does not depend on a controller option: with none, a plausible one or an unusable
// one, the message and status 1 are the same.
TEST(NoController, OneCommandIsRefused)
{
    struct Case {
        std::vector<std::string> args;
        std::string output;
        int status;
    } cases[] = {
        {{"sys", "info"}, "ErrMsg: No Controller(s) Found.\n", 1},
        {{"curctrl=1", "sys", "info"}, "ErrMsg: No Controller(s) Found.\n", 1},
        {{"ctrl=abc", "test"}, "ErrMsg: No Controller(s) Found.\n", 1},
        // Too short to be an address, so it is taken as a (missing) controller number.
        {{"curctrl=1.2.3", "sys", "info"}, "ErrMsg: No Controller(s) Found.\n", 1},
    };
    for (const auto &c : cases) {
        ProcessResult result = RunProcess(ORVCLI_PATH, c.args);
        EXPECT_EQ(result.output, c.output) << c.args[0];
        EXPECT_EQ(result.exitStatus, c.status) << c.args[0];
    }
}

}  // namespace
