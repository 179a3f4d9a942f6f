// A controller that presents itself as a SCSI processor device: requests
// travel in vendor uses of WRITE BUFFER and READ BUFFER on its SCSI generic
// device. Only some command codes are carried, sorted into reads (one READ
// BUFFER naming the command), writes (one WRITE BUFFER, acknowledged by a
// status frame the transport makes up), the streamed HTTP piece 0x16, and
// codes that never reach the device.
#pragma once

#include <vector>

#include "transport/OrvHost.h"
#include "transport/OrvHostLock.h"
#include "transport/OrvInterface.h"
#include "transport/OrvStdExchange.h"
#include "wire/OrvFrame.h"
#include "wire/OrvSgWire.h"

class LinuxSCSIInterface : public OrvInterface {
public:
    static constexpr int kMTU = 1031;
    static constexpr int kAccumSize = ORV_EXCHANGE_BUFFER_SIZE;
    static constexpr int kDefaultTimeOut = 50;

    LinuxSCSIInterface();
    ~LinuxSCSIInterface() override;

    // True when sg device n answers INQUIRY as an in-band controller device,
    // with the device and its lock file open. May be called again; it first
    // lets go of what the object holds.
    bool init(int n);

    // One WRITE BUFFER of the frame in pSendBuf: -1 when the ioctl failed;
    // 7 with a status frame in bytes 3..6 of pRecvBuf (the acknowledgement,
    // or the refusal's additional sense code); nSendLen for an accepted 0x16.
    int send(_IF_CMD_BLOCK *block) override;
    // One READ BUFFER for the request in pSendBuf: -1 when the ioctl failed;
    // the data bytes copied (2048, or fewer when pRecvBuf is smaller); or 4,
    // the body of a status frame for a refusal.
    int recv(_IF_CMD_BLOCK *block) override;
    int syncSend(_IF_CMD_BLOCK *block) override;
    int getMTU() override { return kMTU; }
    int getDeviceHandle() override { return hDevice; }
    bool requirelock() override { return lock.Acquire(); }
    void releaselock() override { lock.Release(); }

    int hDevice = -1;

private:
    enum class Outcome {
        Failed,
        Good,
        Refused
    };
    // WRITE BUFFER of a frame (or one step of a streamed request).
    Outcome WriteBuffer(const unsigned char *frame, int length, unsigned char &sense);
    // READ BUFFER for command cmd into 2048 bytes at data.
    Outcome ReadBuffer(unsigned char cmd, unsigned char param, unsigned char *data, unsigned char &sense);
    Outcome Judge(int ioctlResult, const sg_io_hdr_t &hdr, const unsigned char *senseData, unsigned char &sense);
    bool Inquire();
    int ReadRequest(_IF_CMD_BLOCK *block);
    int WriteRequest(_IF_CMD_BLOCK *block);
    int StreamedRequest(_IF_CMD_BLOCK *block);
    int StreamedSend(_IF_CMD_BLOCK *block, COrvPollBudget &budget);
    int StreamedReceive(_IF_CMD_BLOCK *block, COrvPollBudget &budget);
    int Deliver(_IF_CMD_BLOCK *block, int count);
    void CloseAll();

    COrvHost &host;
    COrvHostLock lock;
    std::vector<unsigned char> accum;
};
