// Adding a controller reached over the network by its address.
#include "shell/CCLI.h"
#include "transport/EthernetInterface.h"

int CCLI::AddEthernetCtrl(const char *address, uint16_t port)
{
    auto *transport = new EthernetInterface();
    if (!transport->init(address, static_cast<short>(port))) {
        delete transport;
        return 1;
    }
    auto *controller = new COrvlibCLI();
    controller->nSourceType = SOURCE_ETHERNET;
    uint32_t status = controller->OrvInitSession(transport);
    if (status != 0) {
        // The controller object owns the transport now and closes it.
        delete controller;
        return static_cast<int>(status);
    }
    CtrlSet.Append(controller);
    return 0;
}
