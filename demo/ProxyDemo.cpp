// orvproxy-demo: orvproxy on the simulated host, forwarding to simulated
// controllers behind the simulated kernel driver (--ctrl N). The same
// environment as orvcli-demo chooses the controllers and their state:
// ORVCLI_DEMO_PROFILES, ORVCLI_DEMO_STATE, ORVCLI_DEMO_RESET.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "proxy/ProxyMain.h"
#include "sim/SimDemoHost.h"

namespace {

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
        std::fprintf(stderr, "orvproxy-demo: %s\n", error.c_str());
        return 2;
    }
    OrvSetHost(&gDemo->Host());
    return OrvProxyMain(argc, argv);
}
