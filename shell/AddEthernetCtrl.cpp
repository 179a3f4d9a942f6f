// Adding a controller reached over the network by its address, and the port
// it is reached on.
#include "console/CUtility.h"
#include "shell/CCLI.h"
#include "transport/EthernetInterface.h"

bool CCLI::ReadNetworkPort(int argc, char **argv, uint16_t &port)
{
    int32_t value = kDefaultNetworkPort;
    CUtility::GetArgIntValue(argc, argv, "port=", value);
    // Refused rather than cut to 16 bits: 65536 + P would reach port P.
    if (value < 1 || value > 65535) {
        CUtility::ErrMsg("Invalid Port Number (1~65535).");
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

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
