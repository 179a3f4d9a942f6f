// orvlayout-demo: orvlayout itself on the simulated host of orvcli-demo, with
// the same controllers and state folder (ORVCLI_DEMO_PROFILES,
// ORVCLI_DEMO_STATE, ORVCLI_DEMO_RESET, ORVCLI_DEMO_CLOCK; see demo/DemoHost.h).
#include "demo/DemoHost.h"
#include "layout/LayoutMain.h"

int main(int argc, char **argv)
{
    if (!OrvStartDemoHost("orvlayout-demo")) {
        return 1;
    }
    return OrvLayoutMain(argc, argv);
}
