// The standard exchange shared by the pass-through, serial and Ethernet
// transports: send the request in chunks, then collect reply bytes until the
// frame-length probe says one whole frame is there, under the host-wide lock.
//
// Waiting is by polling: every step that moves nothing is followed by a 10 ms
// sleep and counts against a budget of nTimeOut / 10 consecutive empty steps.
// On top of that the block's nTimeOut bounds the real time of the whole send
// and receive, so a controller that falls silent behind a transport whose steps
// wait by themselves (5 s per Ethernet step) cannot hold the exchange for the
// budget times that wait.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "transport/OrvHost.h"
#include "transport/OrvInterface.h"

// Countdown of consecutive empty steps and the deadline of one exchange.
class COrvPollBudget {
public:
    static constexpr unsigned int POLL_SLEEP_US = 10000;

    COrvPollBudget(COrvHost &host, uint32_t nTimeOutMs);

    // A step that moved data.
    void Reset() { nCountdown = nBudget; }
    // An empty step: sleeps 10 ms and counts it; false when the exchange must end.
    bool Wait();
    // True once more than nTimeOut has passed since the exchange began.
    bool Expired();
    // What a step block carries in nTimeOut: the milliseconds left, at least 1.
    uint32_t RemainingMs();

private:
    COrvHost &host;
    int64_t nBudget;
    int64_t nCountdown;
    uint64_t nStartMicros;
    uint64_t nLimitMicros;
};

class COrvStdExchange {
public:
    // nSendChunk: most bytes per transmit step; nAccumSize: the accumulation
    // buffer, allocated once here; a receive phase reads only what it received.
    COrvStdExchange(OrvInterface &transport, COrvHost &host, int nSendChunk, int nAccumSize);

    // The whole exchange of syncSend. clearBuffers is the transport's own
    // ClearReadWriteBuffer; it runs once under the lock before sending.
    // Returns the reply bytes copied to pRecvBuf, 0 when the reply does not fit
    // nRecvBufSize, IF_SEND_TIMEOUT, IF_REPLY_TIMEOUT, or IF_RECV_FAILED (a
    // receive step failed, or the reply outgrew the accumulation buffer).
    int Run(_IF_CMD_BLOCK *block, const std::function<void()> &clearBuffers);

    // The send phase alone, for transports whose receive differs: 0 once all
    // nSendLen bytes are taken, IF_SEND_TIMEOUT otherwise.
    static int SendAll(OrvInterface &transport, COrvPollBudget &budget, unsigned char *pSendBuf, int nSendLen,
                       int nSendChunk);

    int GetSendChunk() const { return nSendChunk; }
    int GetAccumSize() const { return static_cast<int>(accum.size()); }

private:
    int Receive(_IF_CMD_BLOCK *block, COrvPollBudget &budget);
    int Deliver(_IF_CMD_BLOCK *block, int total);

    OrvInterface &transport;
    COrvHost &host;
    int nSendChunk;
    std::vector<unsigned char> accum;
};
