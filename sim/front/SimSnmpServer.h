// The controller's SNMP agent on a UDP port of its own, as on a controller's
// network port; the agent itself answers in engine/SimSnmpAgent.h.
#pragma once

#include <cstdint>
#include <string>

#include "base/UniqueFd.h"
#include "sim/model/SimController.h"

// The agent on a UDP port of its own, as on a controller's network port.
class CSimSnmpServer {
public:
    CSimSnmpServer() = default;
    ~CSimSnmpServer();
    CSimSnmpServer(const CSimSnmpServer &) = delete;
    CSimSnmpServer &operator=(const CSimSnmpServer &) = delete;

    // Binds the socket; port 0 takes a free port. False with a message.
    bool Open(const std::string &address, uint16_t port, std::string &error);
    std::string Address() const;
    uint16_t Port() const;
    int Descriptor() const { return fd.Get(); }
    // Answers the datagram waiting on the socket, if the agent answers it.
    void Receive(CSimController &model);

private:
    CUniqueFd fd;
};
