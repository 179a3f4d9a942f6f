// orvcli-demo: orvcli itself on a simulated host. Simulated controllers sit
// behind a simulated kernel driver, so discovery, the controller list and
// every command work as on a host with real controllers. The environment that
// chooses the controllers is described in demo/DemoHost.h.
#include "demo/DemoHost.h"
#include "shell/CliMain.h"
#include "shell/ProgramOptions.h"

namespace {

const char kDemoUsage[] = "\n"
                          "orvcli-demo is orvcli on a simulated host: its controllers are simulated.\n"
                          "  ORVCLI_DEMO_PROFILES  comma-separated profiles, one controller each\n"
                          "                        (default \"sata,sas\")\n"
                          "  ORVCLI_DEMO_STATE     the folder that keeps their state (default .orvcli-demo)\n"
                          "  ORVCLI_DEMO_RESET=1   start again from the profiles\n"
                          "  ORVCLI_DEMO_CLOCK=virtual  waits take no real time\n"
                          "  ORVCLI_DEMO_ANSWER_US=N  every request answered after N microseconds\n"
                          "  ORVSIM_PROFILES       the folder of the profiles named by name\n";

}  // namespace

int main(int argc, char **argv)
{
    if (OrvCliCompletion(argc, argv)) {
        return 0;
    }
    if (OrvStandardOption(argc, argv, "orvcli-demo", OrvCliUsage("orvcli-demo", kDemoUsage))) {
        return 0;
    }
    if (!OrvStartDemoHost("orvcli-demo")) {
        return 2;
    }
    return OrvCliMain(argc, argv);
}
