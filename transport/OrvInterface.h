// The abstract transport: one object per controller that carries one request
// frame to the controller and brings its reply frame back.
#pragma once

#include <cstdint>

typedef int (*PFN_GET_FRAME_LENGTH)(unsigned char *bytes, int count);
typedef int (*PFN_CHECKSUM)(unsigned char *frame, int frameLength);

// One request for syncSend, filled by the library's exchange. For the single
// send and recv steps inside syncSend a transport builds blocks of its own, of
// which pSendBuf, nSendLen, pRecvBuf and nRecvBufSize are meaningful; the
// standard exchange also puts the milliseconds left before its deadline into a
// step block's nTimeOut, and a step that waits must not wait longer than that.
struct _IF_CMD_BLOCK {
    uint32_t nTimeOut;  // milliseconds allowed for the whole exchange
    uint32_t nFlags;    // bit 0: a request with command code 0x16
    unsigned char *pSendBuf;
    int32_t nSendLen;
    unsigned char *pRecvBuf;
    int32_t nRecvBufSize;
    PFN_GET_FRAME_LENGTH pfnGetFrameLength;  // total reply length, -1 if not yet known
    PFN_CHECKSUM pfnCheckSum;                // carried, not called by any transport
};

constexpr uint32_t IF_FLAG_HTTP_PIECE = 0x1;

// Results of syncSend: the number of reply bytes (0 or more), or one of these.
enum OrvSendResult : int {
    IF_SGIO_FAILED = -1,    // a single SG_IO request failed
    IF_RECV_FAILED = -2,    // a receive step failed, or the reply overflowed the buffer
    IF_WRITE_FAILED = -3,   // understood by the exchange; no transport returns it
    IF_RETRY = -4,          // the exchange repeats the whole attempt; no transport returns it
    IF_WRITE_ABORTED = -5,  // understood by the exchange; no transport returns it
    IF_REPLY_TIMEOUT = -7,  // no complete reply within the time allowed
    IF_SEND_TIMEOUT = -8,   // the request was not sent in full within the time allowed
};

class OrvInterface {
public:
    OrvInterface() = default;
    OrvInterface(const OrvInterface &) = delete;
    OrvInterface &operator=(const OrvInterface &) = delete;
    virtual ~OrvInterface();

    // One transmit step: bytes taken (> 0), 0 when the medium took nothing
    // within the step's own wait, negative on error.
    virtual int send(_IF_CMD_BLOCK *block) = 0;
    // One receive step of at most nRecvBufSize bytes: bytes received (> 0),
    // 0 when nothing arrived within the step's own wait, negative on error.
    virtual int recv(_IF_CMD_BLOCK *block) = 0;
    // The whole exchange under the host-wide lock: reply bytes in pRecvBuf
    // (0 or more), or an OrvSendResult.
    virtual int syncSend(_IF_CMD_BLOCK *block) = 0;
    // The number of bytes one receive step asks for; constant per class.
    virtual int getMTU() = 0;
    // The open device or socket descriptor, -1 when closed.
    virtual int getDeviceHandle() = 0;
    // A descriptor that becomes readable when reply bytes are waiting, for the
    // exchange to wait on between receive steps; -1 when the medium can only
    // be polled (the exchange then sleeps between looks).
    virtual int getReadableHandle() { return -1; }
    // The host-wide lock around one exchange; a class without one runs unlocked.
    // False when the lock could not be had within its bounded wait: the
    // exchange then ends as a send that timed out.
    virtual bool requirelock();
    virtual void releaselock();

    // Stores a positive default time-out in seconds; no exchange reads it.
    void setTimeOut(int seconds);
    int getTimeOut() const { return nDefaultTimeOut; }

protected:
    int32_t nDefaultTimeOut = 0;
};
