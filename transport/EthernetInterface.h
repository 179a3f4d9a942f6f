// A controller reached through its on-board network port: request and reply frames in UDP
// datagrams of at most 1400 bytes. No host-wide lock: the network serialises nothing.
#pragma once

#include <netinet/in.h>

#include "base/UniqueFd.h"
#include "transport/OrvInterface.h"
#include "transport/OrvStdExchange.h"
#include "wire/OrvFrame.h"

class EthernetInterface : public OrvInterface {
public:
    static constexpr int kDatagramSize = 1400;
    static constexpr int kAccumSize = ORV_EXCHANGE_BUFFER_SIZE;
    static constexpr int kStepWaitSeconds = 5;
    // Receive steps waiting this long or longer wait in the receive itself.
    static constexpr long kTimedReceiveMicros = 1000000;

    EthernetInterface();
    ~EthernetInterface() override;

    // Binds a UDP socket and sends the identification probe to address:port; true when the
    // controller answered with any datagram.
    bool init(const char *address, short port);

    int send(_IF_CMD_BLOCK *block) override;
    int recv(_IF_CMD_BLOCK *block) override;
    int syncSend(_IF_CMD_BLOCK *block) override;
    int getMTU() override { return kDatagramSize; }
    int getDeviceHandle() override { return sock.Get(); }
    int getSocket() const { return sock.Get(); }

    // Waits until fd is readable or the time has passed: > 0 readable, 0 time passed, -1 error.
    static int WaitForReply(int fd, long seconds, long microseconds);
    // Discards datagrams already waiting (a late or duplicated reply to an earlier request),
    // so that they are not taken for the reply to the next one.
    bool ClearReadBuffer();
    bool ClearWriteBuffer() { return true; }
    bool ClearReadWriteBuffer() { return ClearReadBuffer() && ClearWriteBuffer(); }

private:
    void CloseSocket();
    // A step waits 5 seconds, or less when the exchange's deadline is nearer.
    static long StepWaitMicros(const _IF_CMD_BLOCK *block);
    // Sets the socket's receive time-out unless it is set to micros already.
    bool SetReceiveTimeOut(long micros);

    CUniqueFd sock;  // -1 while closed
    sockaddr_in ctrlAddr;
    long receiveTimeOutMicros = 0;  // the socket's receive time-out, 0 while none is set
    COrvStdExchange exchange;
};
