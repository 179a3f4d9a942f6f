// The serial transport against `orvsim --pty`: the real terminal settings on a
// pseudo-terminal, the identification probe, and whole exchanges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/COrvlib.h"
#include "tests/e2e/SimProcess.h"
#include "transport/LinuxCommInterface.h"

namespace {

// The real system, with /dev/ttyS0 standing for the simulator's terminal.
class SerialHost : public COrvRealHost {
public:
    explicit SerialHost(std::string terminal) : terminal(std::move(terminal)) {}
    int Open(const char *path, int flags, mode_t mode) override
    {
        return COrvRealHost::Open(std::strcmp(path, "/dev/ttyS0") == 0 ? terminal.c_str() : path, flags, mode);
    }

private:
    std::string terminal;
};

TEST(SerialLineTest, ControllerOnThePseudoTerminalIsIdentifiedAndAnswers)
{
    SimProcess simulator;
    ASSERT_TRUE(simulator.Start(ORVSIM_PATH, {"--pty", "--profile", "sas"})) << simulator.Error();
    const std::string terminal = simulator.WaitForLine("pty ");
    ASSERT_FALSE(terminal.empty());
    SerialHost host(terminal);
    COrvHostScope scope(host);

    auto *transport = new LinuxCommInterface();
    ASSERT_TRUE(transport->init(0, 7, 0));
    COrvlib controller;
    ASSERT_EQ(controller.OrvInitSession(transport), 0u);
    for (int i = 0; i < 3; ++i) {
        sSYSTEM_INFO info{};
        ASSERT_EQ(controller.OrvGetSysInfo(&info), 0u);
        EXPECT_EQ(std::string(info.gsiControllerName, 8), "ORV-9680");
    }
}

}  // namespace
