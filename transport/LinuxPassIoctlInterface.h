// A controller behind its own kernel driver: the controller's byte stream in
// 1060-byte driver messages, carried by SG_IO requests on the driver's SCSI
// generic device. Request frames go down as they are and reply bytes come back
// as the driver delivers them, so the standard exchange applies.
#pragma once

#include "transport/OrvHost.h"
#include "transport/OrvHostLock.h"
#include "transport/OrvInterface.h"
#include "transport/OrvStdExchange.h"
#include "wire/OrvFrame.h"
#include "wire/OrvSgWire.h"

class LinuxPassIoctlInterface : public OrvInterface {
public:
    static constexpr int kMTU = 1031;
    static constexpr int kSendChunk = ORVMSR_MAX_WRITE;
    static constexpr int kAccumSize = ORV_EXCHANGE_BUFFER_SIZE;
    static constexpr int kDefaultTimeOut = 60;
    static constexpr const char *UniqueString = ORVMSR_SIGNATURE;

    LinuxPassIoctlInterface();
    ~LinuxPassIoctlInterface() override;

    // True when sg device n is one of the driver's controllers (by the SCSI
    // generic device list), with its node and its lock file open.
    bool init(int n);

    // One write message of at most 1031 request bytes: the bytes taken, 0 when
    // the driver did not take them, -1 when the request failed.
    int send(_IF_CMD_BLOCK *block) override;
    // One read message: the reply bytes copied to pRecvBuf, 0 when none came,
    // -1 when the request failed or the driver claims more bytes than its
    // message or the step's buffer holds.
    int recv(_IF_CMD_BLOCK *block) override;
    int syncSend(_IF_CMD_BLOCK *block) override;
    int getMTU() override { return kMTU; }
    int getDeviceHandle() override { return hDevice; }
    bool requirelock() override { return lock.Acquire(); }
    void releaselock() override { lock.Release(); }

    bool ClearReadBuffer();
    bool ClearWriteBuffer();
    // Write buffer first, then (only if that worked) read buffer.
    bool ClearReadWriteBuffer();

    int hDevice = -1;

private:
    // One driver message: -1 when the ioctl failed, else the host status.
    int Transfer(_ORVMSR_MESSAGE &message);
    bool Clear(uint32_t controlCode);
    void CloseDevice();

    COrvHost &host;
    COrvHostLock lock;
    COrvStdExchange exchange;
};
