// A controller (or an external RAID or JBOD enclosure) on a serial port
// /dev/ttyS<N>: the framed protocol unchanged on the line, plain write and
// read calls as the steps of the standard exchange.
#pragma once

#include <termios.h>

#include "transport/OrvHost.h"
#include "transport/OrvHostLock.h"
#include "transport/OrvInterface.h"
#include "transport/OrvStdExchange.h"

class LinuxCommInterface : public OrvInterface {
public:
    static constexpr int kMTU = 1031;
    static constexpr int kSendChunk = 1031;
    static constexpr int kAccumSize = 102400;
    static constexpr int kDefaultTimeOut = 30;
    static constexpr unsigned int kProbeWaitMicros = 500000;
    static constexpr int kSpeedCodes = 8;

    // The line speed of each speed code.
    static speed_t SpeedOf(int speedCode);

    LinuxCommInterface();
    ~LinuxCommInterface() override;

    // Opens /dev/ttyS<port> at the speed of speedCode (8N1, raw, reads that
    // never wait), opens its lock file and asks the device to identify
    // itself; true when it answers as an Orvan RAID or JBOD subsystem. The
    // third code has no effect. Ports other than 0 to 9 and speed codes other
    // than 0 to 7 are refused.
    bool init(char port, char speedCode, char unused);

    // One write of nSendLen bytes: what write returns.
    int send(_IF_CMD_BLOCK *block) override;
    // One read of up to nRecvBufSize bytes: what read returns (0 when nothing
    // is waiting).
    int recv(_IF_CMD_BLOCK *block) override;
    int syncSend(_IF_CMD_BLOCK *block) override;
    int getMTU() override { return kMTU; }
    int getDeviceHandle() override { return hDevice; }
    // The line: the exchange waits in poll(2) for the reply's bytes.
    int getReadableHandle() override { return hDevice; }
    bool requirelock() override { return lock.Acquire(); }
    void releaselock() override { lock.Release(); }

    // The line is never flushed between exchanges.
    bool ClearReadWriteBuffer() { return false; }

    int hDevice = -1;

private:
    bool Configure(int speedCode);
    bool Probe();
    void CloseAll();

    COrvHost &host;
    COrvHostLock lock;
    COrvStdExchange exchange;
};
