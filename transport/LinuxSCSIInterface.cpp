/*
 * Opens /dev/sg<n> only when its INQUIRY data matches, and holds a lock file for that device.
 * syncSend, holding the lock, sorts the request by its command byte. A read is one READ BUFFER,
 * with the three header bytes put in front of the reply. A write is one WRITE BUFFER, answered by
 * a status frame built here. The streamed request writes in steps, then polls READ BUFFER until
 * the whole reply frame is in accum. Codes that are not carried return 0 without touching the
 * device. Judge sorts every SG_IO into Failed, Good or Refused, and a refusal's sense code becomes
 * a status frame body.
 */
#include "transport/LinuxSCSIInterface.h"

#include "wire/OrvStatusCodes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kHead = ORV_FRAME_HEADER_SIZE;
constexpr int kStatusFrame = ORV_STATUS_REPLY_SIZE;
constexpr int kStatusBody = ORV_STATUS_REPLY_SIZE - ORV_FRAME_HEADER_SIZE;

unsigned char CommandOf(const unsigned char *frame)
{
    return frame[ORV_FRAME_BODY_OFFSET];
}

// Bytes 3..6 of a status frame: length 1, the status, its checksum.
void PutStatusBody(unsigned char *at, unsigned char status)
{
    at[0] = 0x01;
    at[1] = 0x00;
    at[2] = status;
    // The checksum is status plus one, modulo 256: status 0x05 gives 0x06, and 0xFF gives 0x00.
    at[3] = static_cast<unsigned char>(status + 1);
}

void PutHeader(unsigned char *frame)
{
    frame[0] = ORV_FRAME_HEAD0;
    frame[1] = ORV_FRAME_HEAD1;
    frame[2] = ORV_FRAME_HEAD2;
}

bool Fits(const _IF_CMD_BLOCK *block, int count)
{
    // Callers that get false either return 0 or leave pRecvBuf untouched.
    return block->pRecvBuf != nullptr && block->nRecvBufSize >= count;
}

}  // namespace

LinuxSCSIInterface::LinuxSCSIInterface() : host(OrvGetHost()), lock(host)
{
    setTimeOut(kDefaultTimeOut);
}

LinuxSCSIInterface::~LinuxSCSIInterface()
{
    CloseAll();
}

void LinuxSCSIInterface::CloseAll()
{
    if (hDevice >= 0) {
        host.Close(hDevice);
        hDevice = -1;
    }
    lock.Close();
}

bool LinuxSCSIInterface::init(int n)
{
    CloseAll();
    if (n < 0) {
        return false;
    }
    char path[255];
    std::snprintf(path, sizeof path, "/dev/sg%d", n);
    hDevice = host.Open(path, O_RDWR | O_CLOEXEC, 0);
    if (hDevice < 0) {
        hDevice = -1;
        return false;
    }
    std::snprintf(path, sizeof path, "/tmp/orvinband%d", n);
    // A device that fails INQUIRY is closed before any lock file is opened.
    if (!Inquire() || !lock.Open(path)) {
        CloseAll();
        return false;
    }
    return true;
}

bool LinuxSCSIInterface::Inquire()
{
    unsigned char cdb[ORV_INQUIRY_CDB_SIZE];
    unsigned char data[ORV_INQUIRY_DATA_SIZE] = {};
    unsigned char sense[ORV_SG_SENSE_SIZE] = {};
    OrvInquiryCdb(cdb);
    sg_io_hdr_t hdr;
    OrvSgRequest(hdr, cdb, sizeof cdb, SG_DXFER_FROM_DEV, data, sizeof data, sense, ORV_INQUIRY_TIMEOUT_MS);
    // Only the ioctl and the host status are checked; the decision rests on the returned data.
    if (host.ScsiIo(hDevice, &hdr) < 0 || hdr.host_status != 0) {
        return false;
    }
    return OrvInbandInquiryMatches(data, sizeof data);
}

LinuxSCSIInterface::Outcome LinuxSCSIInterface::Judge(int ioctlResult, const sg_io_hdr_t &hdr,
                                                      const unsigned char *senseData, unsigned char &sense)
{
    // A request the adapter could not deliver (host status) has no meaningful
    // SCSI status: counting it as GOOD would acknowledge a request that never
    // reached the controller.
    if (ioctlResult < 0 || hdr.host_status != 0) {
        return Outcome::Failed;
    }
    if (hdr.status != SCSI_STATUS_GOOD) {
        // The sense byte is read only for a status other than GOOD, and it becomes the refusal's
        // status.
        sense = senseData[ORV_SG_SENSE_ASC_OFFSET];
        return Outcome::Refused;
    }
    return Outcome::Good;
}

LinuxSCSIInterface::Outcome LinuxSCSIInterface::WriteBuffer(const unsigned char *frame, int length,
                                                            unsigned char &sense)
{
    // The data is the frame without its three header bytes; a frame must
    // reach its command code, and more than one transfer holds cannot be carried.
    const int body = length - kHead;
    // length must pass the command byte. For example, a frame of length 10 carries a 7-byte body.
    if (hDevice < 0 || frame == nullptr || length <= ORV_FRAME_BODY_OFFSET || body > ORV_INBAND_TRANSFER) {
        return Outcome::Failed;
    }
    unsigned char data[ORV_INBAND_BUFFER] = {};
    std::memcpy(data, frame + kHead, static_cast<size_t>(body));
    unsigned char cdb[ORV_SG_CDB10_SIZE];
    unsigned char senseData[ORV_SG_SENSE_SIZE] = {};
    OrvInbandWriteCdb(cdb);
    sg_io_hdr_t hdr;
    // The full transfer size is always sent; the bytes after the body stay zero.
    OrvSgRequest(hdr, cdb, sizeof cdb, SG_DXFER_TO_DEV, data, ORV_INBAND_TRANSFER, senseData, ORV_INBAND_TIMEOUT_MS);
    return Judge(host.ScsiIo(hDevice, &hdr), hdr, senseData, sense);
}

LinuxSCSIInterface::Outcome LinuxSCSIInterface::ReadBuffer(unsigned char cmd, unsigned char param, unsigned char *data,
                                                           unsigned char &sense)
{
    if (hDevice < 0) {
        return Outcome::Failed;
    }
    // The caller's data is filled only on Good, so a failed or refused read leaves it unchanged.
    unsigned char buffer[ORV_INBAND_BUFFER] = {};
    unsigned char cdb[ORV_SG_CDB10_SIZE];
    unsigned char senseData[ORV_SG_SENSE_SIZE] = {};
    OrvInbandReadCdb(cmd, param, cdb);
    sg_io_hdr_t hdr;
    OrvSgRequest(hdr, cdb, sizeof cdb, SG_DXFER_FROM_DEV, buffer, ORV_INBAND_TRANSFER, senseData,
                 ORV_INBAND_TIMEOUT_MS);
    const Outcome outcome = Judge(host.ScsiIo(hDevice, &hdr), hdr, senseData, sense);
    if (outcome == Outcome::Good) {
        std::memcpy(data, buffer, ORV_INBAND_TRANSFER);
    }
    return outcome;
}

int LinuxSCSIInterface::send(_IF_CMD_BLOCK *block)
{
    unsigned char sense = 0;
    const Outcome outcome = WriteBuffer(block->pSendBuf, block->nSendLen, sense);
    if (outcome == Outcome::Failed) {
        return IF_SGIO_FAILED;
    }
    // Reading the command byte is within bounds here, because WriteBuffer refused any frame that
    // was too short.
    if (outcome == Outcome::Good && CommandOf(block->pSendBuf) == ORV_CMD_HTTP_PIECE) {
        return block->nSendLen;
    }
    // 7 is returned even when pRecvBuf is too small to hold the status frame and nothing was
    // written.
    if (Fits(block, kStatusFrame)) {
        PutStatusBody(block->pRecvBuf + kHead, outcome == Outcome::Good ? static_cast<unsigned char>(GUI_OK) : sense);
    }
    return kStatusFrame;
}

int LinuxSCSIInterface::recv(_IF_CMD_BLOCK *block)
{
    const bool hasCommand = block->pSendBuf != nullptr && block->nSendLen > ORV_FRAME_BODY_OFFSET;
    // With no command in the request, the READ BUFFER names command 0 with parameter 0.
    const unsigned char cmd = hasCommand ? CommandOf(block->pSendBuf) : 0;
    const unsigned char param =
        hasCommand && block->nSendLen > ORV_FRAME_BODY_OFFSET + 1 ? block->pSendBuf[ORV_FRAME_BODY_OFFSET + 1] : 0;
    unsigned char data[ORV_INBAND_TRANSFER];
    unsigned char sense = 0;
    const Outcome outcome = ReadBuffer(cmd, param, data, sense);
    if (outcome == Outcome::Failed) {
        return IF_SGIO_FAILED;
    }
    if (outcome == Outcome::Refused) {
        PutStatusBody(data, sense);
    }
    const int available = outcome == Outcome::Good ? ORV_INBAND_TRANSFER : kStatusBody;
    // With a Good read, a 100-byte buffer takes 100 bytes, a 5000-byte buffer takes 2048, and a
    // negative size takes 0.
    const int count = block->pRecvBuf == nullptr ? 0 : std::clamp(block->nRecvBufSize, 0, available);
    std::copy_n(data, count, block->pRecvBuf);
    return count;
}

int LinuxSCSIInterface::ReadRequest(_IF_CMD_BLOCK *block)
{
    unsigned char data[ORV_INBAND_TRANSFER];
    _IF_CMD_BLOCK step = {};
    step.pSendBuf = block->pSendBuf;
    step.nSendLen = block->nSendLen;
    step.pRecvBuf = data;
    step.nRecvBufSize = sizeof data;
    // A refusal gives 4 bytes, and with the header in front they make a whole 7-byte status frame.
    const int received = recv(&step);
    if (received <= 0) {
        return received;
    }
    if (!Fits(block, received + kHead)) {
        // A reply that does not fit with its header is dropped, and 0 is returned.
        return 0;
    }
    PutHeader(block->pRecvBuf);
    std::memcpy(block->pRecvBuf + kHead, data, static_cast<size_t>(received));
    return received + kHead;
}

int LinuxSCSIInterface::WriteRequest(_IF_CMD_BLOCK *block)
{
    // Checking first makes the header write safe, and the check inside send then also passes.
    if (!Fits(block, kStatusFrame)) {
        return 0;
    }
    PutHeader(block->pRecvBuf);
    return send(block);
}

// Sends the streamed request a step at a time: 0 once all is taken,
// IF_SEND_TIMEOUT, or, when the device refuses a step, the length of the
// status frame left in pRecvBuf (0 if it does not fit).
int LinuxSCSIInterface::StreamedSend(_IF_CMD_BLOCK *block, COrvPollBudget &budget)
{
    // An empty request skips the loop and goes straight to receiving.
    int position = 0;
    while (position < block->nSendLen) {
        const int step = std::min(ORV_INBAND_MAX_STEP, block->nSendLen - position);
        unsigned char sense = 0;
        const Outcome outcome = WriteBuffer(block->pSendBuf + position, step, sense);
        if (outcome == Outcome::Good) {
            position += step;
            // Each accepted step resets the budget, so the time limit counts from the last
            // progress.
            budget.Reset();
        } else if (outcome == Outcome::Refused) {
            if (!Fits(block, kStatusFrame)) {
                return 0;
            }
            PutHeader(block->pRecvBuf);
            PutStatusBody(block->pRecvBuf + kHead, sense);
            return kStatusFrame;
        } else if (!budget.Wait()) {
            return IF_SEND_TIMEOUT;
        }
    }
    return 0;
}

// Collects the reply of a streamed request behind the three header bytes.
// Unlike the other requests, the reply is copied only when it fits pRecvBuf.
int LinuxSCSIInterface::StreamedReceive(_IF_CMD_BLOCK *block, COrvPollBudget &budget)
{
    if (block->pfnGetFrameLength == nullptr) {
        return IF_RECV_FAILED;
    }
    // accum is cleared to zeros on each call, so nothing is left over from an earlier reply.
    accum.assign(kAccumSize, 0);
    PutHeader(accum.data());
    int total = 0;  // bytes after the header
    int expected = -1;
    for (;;) {
        // Stops before the next 2048-byte read could run past the end of accum.
        if (kHead + total + ORV_INBAND_TRANSFER > kAccumSize) {
            return IF_RECV_FAILED;
        }
        unsigned char *at = accum.data() + kHead + total;
        unsigned char sense = 0;
        const Outcome outcome = ReadBuffer(ORV_CMD_HTTP_PIECE, 0, at, sense);
        if (outcome == Outcome::Failed) {
            return IF_RECV_FAILED;
        }
        int received = ORV_INBAND_TRANSFER;
        if (outcome == Outcome::Refused) {
            PutStatusBody(at, sense);
            received = kStatusBody;
        }
        // Until the device has a reply it hands back zeros.
        if (accum[ORV_FRAME_LENGTH_OFFSET] == 0 && accum[ORV_FRAME_LENGTH_OFFSET + 1] == 0) {
            std::fill_n(at, received, 0);
            if (!budget.Wait()) {
                return IF_REPLY_TIMEOUT;
            }
            continue;
        }
        budget.Reset();
        total += received;
        const int have = kHead + total;
        if (expected < 0) {
            // -1 means the length is not known yet, and it is asked again after the next chunk;
            // below -1 means the data is not a frame.
            expected = block->pfnGetFrameLength(accum.data(), have);
            if (expected < -1) {
                return Deliver(block, have);  // not a frame: the caller rejects it
            }
        }
        // For a 2500-byte frame, the first read gives 2051 bytes, which is short; the second gives
        // 4099, so 2500 are delivered.
        if (expected >= 0 && have >= expected) {
            return Deliver(block, expected);
        }
        // The budget is checked without waiting between reads that return data.
        if (budget.Expired()) {
            return IF_REPLY_TIMEOUT;
        }
    }
}

int LinuxSCSIInterface::Deliver(_IF_CMD_BLOCK *block, int count)
{
    // A reply too large for pRecvBuf gives 0 and copies nothing.
    if (!Fits(block, count)) {
        return 0;
    }
    std::memcpy(block->pRecvBuf, accum.data(), static_cast<size_t>(count));
    return count;
}

int LinuxSCSIInterface::StreamedRequest(_IF_CMD_BLOCK *block)
{
    // One budget, built from the block's time-out, covers both sending and receiving.
    COrvPollBudget budget(host, block->nTimeOut);
    const int sent = StreamedSend(block, budget);
    if (sent != 0) {
        return sent;
    }
    return StreamedReceive(block, budget);
}

int LinuxSCSIInterface::syncSend(_IF_CMD_BLOCK *block)
{
    if (!requirelock()) {
        // A lock that cannot be taken is reported as a send time-out.
        return IF_SEND_TIMEOUT;
    }
    // Requests too short to hold a command byte are not carried.
    const bool framed = block->pSendBuf != nullptr && block->nSendLen > ORV_FRAME_BODY_OFFSET;
    const OrvInbandClass kind = framed ? OrvInbandClassify(CommandOf(block->pSendBuf)) : OrvInbandClass::NotCarried;
    int result = 0;
    switch (kind) {
    case OrvInbandClass::Read:
        result = ReadRequest(block);
        break;
    case OrvInbandClass::Write:
        result = WriteRequest(block);
        break;
    case OrvInbandClass::Streamed:
        result = StreamedRequest(block);
        break;
    case OrvInbandClass::NotCarried:
        break;
    }
    // The lock is released on every path, including codes that are not carried.
    releaselock();
    return result;
}
