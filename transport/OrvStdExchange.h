// The standard exchange shared by the pass-through, serial and Ethernet
// transports: send the request in chunks, then collect reply bytes until the
// frame-length probe says one whole frame is there, under the host-wide lock.
//
// The block's nTimeOut bounds the wall time of the whole send and receive.
// Between steps that move nothing the exchange waits: in poll(2) on a medium
// that can tell when bytes arrive (the serial line), for as long as the time
// left; otherwise (the driver's read messages, the in-band reads) it looks
// once more at once, then sleeps a little before each look, each sleep an
// eighth of the time waited since data last moved, from 50 us up to 10 ms.
// So a reply is taken at most an eighth of its controller's answer time (or
// 50 us) after it is there, and a controller that stays silent is looked at
// every 10 ms after its first 80 ms, hardly more often than with fixed 10 ms
// polls. A transport whose steps wait by themselves (5 s per Ethernet step)
// cannot hold the exchange for longer than nTimeOut either: each step is
// given the time left.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "transport/OrvHost.h"
#include "transport/OrvInterface.h"

// The deadline of one exchange and the waiting between its empty steps.
class COrvPollBudget {
public:
    static constexpr unsigned int SHORTEST_WAIT_US = 50;
    static constexpr unsigned int LONGEST_WAIT_US = 10000;
    // Each sleep is this fraction (1/n) of the time waited since data last moved.
    static constexpr unsigned int WAIT_FRACTION = 8;

    COrvPollBudget(COrvHost &host, uint32_t nTimeOutMs);

    // A step that moved data: the next wait starts short again.
    void Reset();
    // After an empty step: false once the time allowed is spent; otherwise
    // waits (never past the deadline) and returns true for another step.
    // readable: a descriptor to wait on (getReadableHandle), or -1.
    bool Wait(int readable = -1);
    // True once more than nTimeOut has passed since the exchange began.
    bool Expired();
    // What a step block carries in nTimeOut: the milliseconds left, at least 1.
    uint32_t RemainingMs();

private:
    COrvHost &host;
    uint64_t nStartMicros;
    uint64_t nLimitMicros;
    uint64_t nIdleSinceMicros;  // when data last moved (or the exchange began)
    // The sleeps asked for, in all and since data last moved: on a clock that
    // stands still they still grow the waits and end the exchange.
    uint64_t nSleptMicros = 0;
    uint64_t nIdleSleptMicros = 0;
    bool bSaidReadable = false;  // the last wait on the descriptor said bytes were there
    bool bLookedAgain = false;   // the free look after data moved is taken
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
