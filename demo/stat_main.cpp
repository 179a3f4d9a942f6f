// orvstat-demo: orvstat itself on the simulated host of orvcli-demo, with the
// same controllers and state folder (ORVCLI_DEMO_PROFILES, ORVCLI_DEMO_STATE,
// ORVCLI_DEMO_RESET; see demo/DemoHost.h).
#include "demo/DemoHost.h"
#include "stat/StatMain.h"

int main(int argc, char **argv)
{
    if (!OrvStartDemoHost("orvstat-demo")) {
        return 3;
    }
    return OrvStatMain(argc, argv);
}
