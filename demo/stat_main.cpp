// orvstat-demo: orvstat itself on the simulated host of orvcli-demo, with the
// same controllers and state folder (ORVCLI_DEMO_PROFILES, ORVCLI_DEMO_STATE,
// ORVCLI_DEMO_RESET; see demo/main.cpp).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/SimDemoHost.h"
#include "stat/StatMain.h"

namespace {

// Lives until the process ends, like orvcli-demo's.
CSimDemoHost *gDemo = nullptr;

std::string Setting(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

int main(int argc, char **argv)
{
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
        std::fprintf(stderr, "orvstat-demo: %s\n", error.c_str());
        return 3;
    }
    OrvSetHost(&gDemo->Host());
    return OrvStatMain(argc, argv);
}
