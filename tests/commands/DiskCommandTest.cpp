// The disk commands' checks that depend on what the controller reports.
#include <gtest/gtest.h>

#include "tests/support/ModelTransport.h"

namespace {

TEST(DiskCommandTest, DriveNumberAgainstTheReportedChannelCount)
{
    // The channel count comes from the controller and may reach or pass the
    // 32 bits of the drive mask.
    struct Case {
        uint8_t channels;
        const char *line;
        bool refused;
    };
    const Case cases[] = {
        {8, "disk smart drv=9", true},    {8, "disk smart drv=8", false},  {31, "disk smart drv=32", true},
        {32, "disk smart drv=32", false}, {64, "disk smart drv=3", false}, {255, "disk smart drv=3", false},
    };
    for (const Case &c : cases) {
        CliUnderTest cli;
        cli.model->sys.gsiIdeChannels = c.channels;
        int result = -1;
        const std::string output = cli.Run(c.line, &result);
        const bool refused = output == "ErrMsg: Drive# Exceeds The Supported Channels\n";
        EXPECT_EQ(refused, c.refused) << +c.channels << " " << c.line << ": " << output;
        if (!c.refused) {
            // The drive's S.M.A.R.T. data was asked for.
            ASSERT_FALSE(cli.model->actions.empty()) << +c.channels;
            EXPECT_EQ(cli.model->actions.front()[0], ORV_CMD_SMART) << +c.channels;
        }
    }
}

}  // namespace
