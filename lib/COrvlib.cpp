#include "lib/COrvlib.h"

#include <cstring>
#include <memory>
#include <new>

#include "lib/OrvTrace.h"

COrvlib::COrvlib()
    : pInterface(nullptr), SysInfo{}, nEventLastRead(0), nEventCurrent(0), nEventLoaded(0), pEventPage(nullptr),
      pEventStore(nullptr), nEventCapacity(0), nTimedOutStatus(ORV_SUCCESS), nMTU(0)
{}

COrvlib::~COrvlib()
{
    FreeEventBuffers();
    delete pInterface;
    pInterface = nullptr;
}

void COrvlib::FreeEventBuffers()
{
    delete[] pEventPage;
    pEventPage = nullptr;
    delete[] pEventStore;
    pEventStore = nullptr;
    nEventCapacity = 0;
}

uint32_t COrvlib::AllocateEventBuffers()
{
    const uint32_t events = SysInfo.gsiEventCount;
    if (events > ORV_MAX_EVENT_COUNT) {
        return ORV_ALLOC_FAILED;
    }
    pEventPage = new (std::nothrow) unsigned char[ORV_EVENT_PAGE_SIZE]();
    pEventStore = new (std::nothrow) unsigned char[static_cast<size_t>(events) * ORV_EVENT_PAGE_SIZE]();
    if (!HasEventBuffers()) {
        FreeEventBuffers();
        return ORV_ALLOC_FAILED;
    }
    nEventCapacity = static_cast<int32_t>(events);
    return ORV_SUCCESS;
}

int COrvlib::EventLogSize() const
{
    const uint32_t reported = SysInfo.gsiEventCount;
    return reported < static_cast<uint32_t>(nEventCapacity) ? static_cast<int>(reported) : nEventCapacity;
}

OrvInterface *COrvlib::OrvGetInterface()
{
    return pInterface;
}

uint32_t COrvlib::OrvInitSession(OrvInterface *transport)
{
    DbgPrint("In COrvlib::OrvInitSession");
    // A second session start replaces the first one's transport and buffers.
    FreeEventBuffers();
    if (pInterface != transport) {
        delete pInterface;
    }
    pInterface = nullptr;
    nEventLastRead = 0;
    nEventCurrent = 0;
    nEventLoaded = 0;
    nTimedOutStatus = ORV_SUCCESS;
    if (transport == nullptr) {
        return ORV_INVALID_INTERFACE;
    }
    pInterface = transport;
    pInterface->setTimeOut(60);
    nMTU = pInterface->getMTU();
    if (nMTU < ORV_MIN_TRANSFER_UNIT) {
        nMTU = ORV_MIN_TRANSFER_UNIT;
    }
    std::memset(&SysInfo, 0, sizeof(SysInfo));
    const uint32_t status = OrvGetSysInfo(&SysInfo);
    if (status != ORV_SUCCESS) {
        return status;
    }
    return AllocateEventBuffers();
}

namespace {

uint32_t StatusOfTransportResult(int result)
{
    switch (result) {
    case IF_RECV_FAILED:
        return ORV_READ_FAILED;
    case IF_WRITE_FAILED:
    case IF_WRITE_ABORTED:
        return ORV_WRITE_FAILED;
    case IF_REPLY_TIMEOUT:
        return ORV_REPLY_TIMEOUT;
    case IF_SEND_TIMEOUT:
        return ORV_SEND_TIMEOUT;
    default:
        return ORV_UNKNOWN_STATUS;
    }
}

uint32_t StatusOfStatusReply(unsigned char body)
{
    if (body == GUI_OK) {
        return ORV_SUCCESS;
    }
    if (body == GUI_PASSWORD_REQUIRED) {
        return ORV_PASSWORD_REQUIRED;
    }
    return body;
}

}  // namespace

uint32_t COrvlib::OrvCmdReadWrite(unsigned char cmd, void *in, int inLen, void *out, int outLen, int &retLen,
                                  unsigned int)
{
    retLen = 0;
    if (pInterface == nullptr) {
        return ORV_INVALID_INTERFACE;
    }
    const bool raw = cmd == ORV_CMD_RAW;
    const int maxIn = raw ? ORV_EXCHANGE_BUFFER_SIZE : ORV_MAX_PARAM_LEN;
    if (inLen < 0 || inLen > maxIn || (in == nullptr && inLen > 0)) {
        return ORV_PARAMETER_ERROR;
    }
    if (out == nullptr || outLen < 0) {
        outLen = 0;
    }
    if (nTimedOutStatus != ORV_SUCCESS) {
        return nTimedOutStatus;
    }

    if (!raw && !HasExchangeBuffers()) {
        // Allocated at the first exchange and kept: allocating them for every exchange made
        // the heap grow and shrink around each request, a page fault and three system calls
        // that cost more than the round trip itself. Only the bytes of the frame and of the
        // reply are ever read, so the buffers are not cleared.
        pRequestFrame.reset(new (std::nothrow) unsigned char[ORV_EXCHANGE_BUFFER_SIZE]);
        pReplyFrame.reset(new (std::nothrow) unsigned char[ORV_EXCHANGE_BUFFER_SIZE]);
        if (!HasExchangeBuffers()) {
            pRequestFrame.reset();
            pReplyFrame.reset();
            return ORV_ALLOC_FAILED;
        }
    }
    unsigned char *const request = pRequestFrame.get();
    unsigned char *const reply = pReplyFrame.get();

    _IF_CMD_BLOCK block;
    int received = IF_RETRY;
    for (int attempt = 0; received == IF_RETRY && attempt < ORV_MAX_EXCHANGE_ATTEMPTS; ++attempt) {
        block = {};
        block.nTimeOut = OrvCommandTimeOut(cmd);
        if (cmd == ORV_CMD_HTTP_PIECE) {
            block.nFlags |= IF_FLAG_HTTP_PIECE;
        }
        if (raw) {
            block.pSendBuf = static_cast<unsigned char *>(in);
            block.nSendLen = inLen;
            block.pRecvBuf = outLen > 0 ? static_cast<unsigned char *>(out) : nullptr;
            block.nRecvBufSize = outLen;
        } else {
            block.nSendLen = OrvBuildRequest(request, cmd, in, inLen);
            block.pSendBuf = request;
            block.pRecvBuf = reply;
            block.nRecvBufSize = ORV_EXCHANGE_BUFFER_SIZE;
        }
        block.pfnGetFrameLength = get_frame_length;
        block.pfnCheckSum = CalCheckSum;
        received = pInterface->syncSend(&block);
    }

    if (received < 0) {
        const uint32_t status = StatusOfTransportResult(received);
        if (received == IF_REPLY_TIMEOUT || received == IF_SEND_TIMEOUT) {
            nTimedOutStatus = status;
        }
        return status;
    }
    // A transport claiming more bytes than the buffer holds is not believed.
    if (received > block.nRecvBufSize) {
        return ORV_READ_FAILED;
    }
    if (raw) {
        retLen = received;
        return ORV_SUCCESS;
    }
    if (received <= ORV_FRAME_BODY_OFFSET) {
        return ORV_READ_FAILED;
    }
    if (!OrvCkFrameValid(reply, received)) {
        // A controller may reset before its reply is complete.
        return cmd == ORV_CMD_RESET ? ORV_SUCCESS : ORV_INVALID_DATA;
    }
    // The reply is the frame its length field gives; bytes received after it
    // (a second copy of the same reply, say) are not part of it and must not
    // turn a status reply into data or lengthen a record.
    const int frameLength = OrvFrameBodyLength(reply) + ORV_FRAME_OVERHEAD;
    if (OrvIsStatusReply(cmd, reply, frameLength)) {
        return StatusOfStatusReply(reply[ORV_FRAME_BODY_OFFSET]);
    }
    if (OrvAnswersStatusOnly(cmd)) {
        return ORV_INVALID_DATA;
    }
    retLen = frameLength - ORV_FRAME_OVERHEAD;
    if (retLen > 0 && retLen <= outLen) {
        std::memcpy(out, reply + ORV_FRAME_BODY_OFFSET, static_cast<size_t>(retLen));
    }
    return ORV_SUCCESS;
}
