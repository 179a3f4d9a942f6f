// orvproxy: SNMP and HTTP on local ports, forwarded through the controller
// channel to a controller's own agent and web server.
#include "proxy/ProxyMain.h"

int main(int argc, char **argv)
{
    return OrvProxyMain(argc, argv);
}
