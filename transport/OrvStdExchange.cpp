#include "transport/OrvStdExchange.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

COrvPollBudget::COrvPollBudget(COrvHost &hostRef, uint32_t nTimeOutMs)
    : host(hostRef), nStartMicros(hostRef.NowMicros()), nLimitMicros(static_cast<uint64_t>(nTimeOutMs) * 1000),
      nIdleSinceMicros(nStartMicros)
{}

void COrvPollBudget::Reset()
{
    nIdleSinceMicros = host.NowMicros();
    nIdleSleptMicros = 0;
    bSaidReadable = false;
    bLookedAgain = false;
}

bool COrvPollBudget::Wait(int readable)
{
    const uint64_t now = host.NowMicros();
    const uint64_t elapsed = now - nStartMicros;
    if (elapsed >= nLimitMicros || nSleptMicros >= nLimitMicros) {
        return false;
    }
    const uint64_t left = std::min(nLimitMicros - elapsed, nLimitMicros - nSleptMicros);
    // A descriptor that said it was readable and then gave nothing (a line
    // hung up) would say so again at once: sleep instead of spinning.
    // Waits on it of at most a second: the kernel lets a poll(2) overrun its
    // time-out by a thousandth of it, which must not lengthen the exchange.
    if (readable >= 0 && !bSaidReadable) {
        const uint64_t wait = std::min<uint64_t>(left, 1000000);
        const int ready = host.WaitReadable(readable, static_cast<unsigned int>(wait));
        if (ready >= 0) {
            bSaidReadable = ready == 1;
            // On a clock that did not move, the wait still counts against the time allowed.
            if (ready == 0 && host.NowMicros() == now) {
                nSleptMicros += wait;
            }
            return true;
        }
    }
    bSaidReadable = false;
    // Right after data moved, the next piece is often on its way: one more
    // look at once before waiting.
    if (!bLookedAgain) {
        bLookedAgain = true;
        return true;
    }
    const uint64_t idle = std::max(now - nIdleSinceMicros, nIdleSleptMicros);
    const uint64_t wait = std::clamp<uint64_t>(idle / WAIT_FRACTION, SHORTEST_WAIT_US, LONGEST_WAIT_US);
    const uint64_t step = std::min(wait, left);
    host.Sleep(static_cast<unsigned int>(step));
    nSleptMicros += step;
    nIdleSleptMicros += step;
    return true;
}

bool COrvPollBudget::Expired()
{
    return host.NowMicros() - nStartMicros > nLimitMicros;
}

uint32_t COrvPollBudget::RemainingMs()
{
    const uint64_t elapsed = host.NowMicros() - nStartMicros;
    if (elapsed >= nLimitMicros) {
        return 1;
    }
    const uint64_t left = (nLimitMicros - elapsed + 999) / 1000;
    return static_cast<uint32_t>(std::max<uint64_t>(left, 1));
}

COrvStdExchange::COrvStdExchange(OrvInterface &transportRef, COrvHost &hostRef, int sendChunk, int nAccumSize)
    : transport(transportRef), host(hostRef), nSendChunk(std::max(sendChunk, 1)),
      accum(static_cast<size_t>(std::max(nAccumSize, 0)))
{}

int COrvStdExchange::SendAll(OrvInterface &transport, COrvPollBudget &budget, unsigned char *pSendBuf, int nSendLen,
                             int nSendChunk)
{
    if (pSendBuf == nullptr) {
        nSendLen = 0;
    }
    int position = 0;
    while (position < nSendLen) {
        _IF_CMD_BLOCK step = {};
        step.nTimeOut = budget.RemainingMs();
        step.pSendBuf = pSendBuf + position;
        step.nSendLen = std::min(nSendChunk, nSendLen - position);
        const int taken = transport.send(&step);
        if (taken > 0) {
            position += std::min(taken, step.nSendLen);
            budget.Reset();
            if (position < nSendLen && budget.Expired()) {
                return IF_SEND_TIMEOUT;
            }
        } else if (!budget.Wait()) {
            return IF_SEND_TIMEOUT;
        }
    }
    return 0;
}

int COrvStdExchange::Deliver(_IF_CMD_BLOCK *block, int total)
{
    if (block->pRecvBuf == nullptr || block->nRecvBufSize < total) {
        return 0;
    }
    std::memcpy(block->pRecvBuf, accum.data(), static_cast<size_t>(total));
    return total;
}

int COrvStdExchange::Receive(_IF_CMD_BLOCK *block, COrvPollBudget &budget)
{
    if (block->pfnGetFrameLength == nullptr) {
        return IF_RECV_FAILED;
    }
    // Not cleared: only the bytes received in this phase are probed and delivered, and
    // clearing 192 KiB cost more than the round trip of a small request.
    const int capacity = static_cast<int>(accum.size());
    int total = 0;
    int expected = -1;
    for (;;) {
        // A probe may announce a frame far larger than the buffer holds.
        if (total >= capacity) {
            return IF_RECV_FAILED;
        }
        _IF_CMD_BLOCK step = {};
        step.nTimeOut = budget.RemainingMs();
        step.pSendBuf = block->pSendBuf;
        step.nSendLen = block->nSendLen;
        step.pRecvBuf = accum.data() + total;
        step.nRecvBufSize = std::min(transport.getMTU(), capacity - total);
        const int received = transport.recv(&step);
        if (received < 0 || received > step.nRecvBufSize) {
            return IF_RECV_FAILED;
        }
        if (received == 0) {
            if (!budget.Wait(transport.getReadableHandle())) {
                return IF_REPLY_TIMEOUT;
            }
            continue;
        }
        budget.Reset();
        total += received;
        if (expected < 0) {
            expected = block->pfnGetFrameLength(accum.data(), total);
            if (expected < -1) {
                // Not a frame: hand back what came for the caller to reject.
                return Deliver(block, total);
            }
        }
        if (expected >= 0 && total >= expected) {
            return Deliver(block, total);
        }
        if (budget.Expired()) {
            return IF_REPLY_TIMEOUT;
        }
    }
}

int COrvStdExchange::Run(_IF_CMD_BLOCK *block, const std::function<void()> &clearBuffers)
{
    if (!transport.requirelock()) {
        return IF_SEND_TIMEOUT;
    }
    // The deadline starts once the lock is held: waiting for another process's
    // exchange is not this exchange's time.
    COrvPollBudget budget(host, block->nTimeOut);
    if (clearBuffers) {
        clearBuffers();
    }
    int result = SendAll(transport, budget, block->pSendBuf, block->nSendLen, nSendChunk);
    if (result == 0) {
        result = Receive(block, budget);
    }
    transport.releaselock();
    return result;
}
