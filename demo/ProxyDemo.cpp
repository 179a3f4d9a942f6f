// orvproxy-demo: orvproxy on the simulated host, forwarding to simulated
// controllers behind the simulated kernel driver (--ctrl N). The same
// environment as orvcli-demo chooses the controllers and their state:
// ORVCLI_DEMO_PROFILES, ORVCLI_DEMO_STATE, ORVCLI_DEMO_RESET.
#include "demo/DemoHost.h"
#include "proxy/ProxyMain.h"

int main(int argc, char **argv)
{
    if (!OrvStartDemoHost("orvproxy-demo")) {
        return 2;
    }
    return OrvProxyMain(argc, argv);
}
