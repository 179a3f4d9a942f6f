// orvcli run as a process against one orvsim over UDP on loopback: each call
// is the command line "orvcli curctrl=ADDR port=P <words>".
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/Process.h"
#include "tests/e2e/SimProcess.h"

// The words of a command line as one text, for failure messages.
inline std::string JoinWords(const std::vector<std::string> &words)
{
    std::string line;
    for (const std::string &word : words) {
        line += word + " ";
    }
    return line;
}

class CliOnSim {
public:
    bool Start(const std::vector<std::string> &args) { return sim.Start(ORVSIM_PATH, args); }
    ProcessResult Cli(const std::vector<std::string> &words) const
    {
        return RunProcess(ORVCLI_PATH, sim.CliArgs(words));
    }
    // Runs the words and checks the whole screen and the exit status.
    void Expect(const std::vector<std::string> &words, const std::string &output, int status) const
    {
        const ProcessResult result = Cli(words);
        EXPECT_EQ(result.output, output) << JoinWords(words);
        EXPECT_EQ(result.exitStatus, status) << JoinWords(words);
    }

    SimProcess sim;
};
