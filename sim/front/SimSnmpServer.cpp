/*
 * Serves the SNMP agent over one UDP socket. Open binds the socket. Each Receive takes one
 * datagram, has SimSnmpAnswer build the answer from the model, and sends it back to the datagram's
 * sender.
 */
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim/front/SimSnmpServer.h"

#include "sim/engine/SimSnmpAgent.h"
#include "transport/OrvListener.h"

CSimSnmpServer::~CSimSnmpServer() = default;

bool CSimSnmpServer::Open(const std::string &address, uint16_t port, std::string &error)
{
    fd.Reset(OrvOpenListener(SOCK_DGRAM, address, port, true, "cannot serve SNMP on", error));
    return fd.Valid();
}

std::string CSimSnmpServer::Address() const
{
    return OrvBoundAddress(fd.Get());
}

uint16_t CSimSnmpServer::Port() const
{
    return OrvBoundPort(fd.Get());
}

void CSimSnmpServer::Receive(CSimController &model)
{
    // The buffer is large enough for any UDP payload, so a datagram is never cut short.
    uint8_t message[65536];
    sockaddr_in from{};
    socklen_t size = sizeof(from);
    const ssize_t n = recvfrom(fd.Get(), message, sizeof(message), 0, reinterpret_cast<sockaddr *>(&from), &size);
    if (n <= 0) {
        return;
    }
    const std::vector<uint8_t> answer = SimSnmpAnswer(model, message, static_cast<size_t>(n));
    // An empty answer means the agent stays silent for that request.
    if (!answer.empty()) {
        sendto(fd.Get(), answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr *>(&from), sizeof(from));
    }
}
