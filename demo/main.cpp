// orvcli-demo: orvcli itself on a simulated host. Simulated controllers sit
// behind a simulated kernel driver, so discovery, the controller list and
// every command work as on a host with real controllers.
//
// Environment:
//   ORVCLI_DEMO_PROFILES  comma-separated profiles, one controller each
//                         (default "sata,sas"; profile names or files)
//   ORVCLI_DEMO_STATE     the state folder (default ./.orvcli-demo): one state
//                         file per controller, so each run builds on the last
//   ORVCLI_DEMO_RESET=1   forget the kept state and start from the profiles
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/CliMain.h"
#include "shell/ProgramOptions.h"
#include "sim/SimDemoHost.h"

namespace {

// Lives until the process ends: the shell's controllers close their devices
// through it while the process exits.
CSimDemoHost *gDemo = nullptr;

std::string Setting(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

const char kDemoUsage[] = "\n"
                          "orvcli-demo is orvcli on a simulated host: its controllers are simulated.\n"
                          "  ORVCLI_DEMO_PROFILES  comma-separated profiles, one controller each\n"
                          "                        (default \"sata,sas\")\n"
                          "  ORVCLI_DEMO_STATE     the folder that keeps their state (default .orvcli-demo)\n"
                          "  ORVCLI_DEMO_RESET=1   start again from the profiles\n"
                          "  ORVSIM_PROFILES       the folder of the profiles named by name\n";

}  // namespace

int main(int argc, char **argv)
{
    if (OrvStandardOption(argc, argv, "orvcli-demo", OrvCliUsage("orvcli-demo", kDemoUsage))) {
        return 0;
    }
    sSimDemoOptions options;
    const std::string profiles = Setting("ORVCLI_DEMO_PROFILES", "");
    if (!profiles.empty()) {
        options.profiles = SimDemoProfiles(profiles);
    }
    options.stateDir = Setting("ORVCLI_DEMO_STATE", ".orvcli-demo");
    options.reset = Setting("ORVCLI_DEMO_RESET", "0") == "1";

    gDemo = new CSimDemoHost(OrvGetHost());
    std::string error;
    if (!gDemo->Start(options, error)) {
        std::fprintf(stderr, "orvcli-demo: %s\n", error.c_str());
        return 2;
    }
    OrvSetHost(&gDemo->Host());
    return OrvCliMain(argc, argv);
}
