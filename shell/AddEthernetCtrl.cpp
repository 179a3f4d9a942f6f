// Adding a controller reached over the network by its address, and the port
// it is reached on.
#include <memory>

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
    auto transport = std::make_unique<EthernetInterface>();
    if (!transport->init(address, static_cast<short>(port))) {
        return 1;
    }
    auto controller = std::make_unique<COrvlibCLI>();
    controller->nSourceType = SOURCE_ETHERNET;
    // The controller object owns the transport from here on and closes it.
    const uint32_t status = controller->OrvInitSession(transport.release());
    if (status != 0) {
        return static_cast<int>(status);
    }
    CtrlSet.Append(controller.release());
    return 0;
}
