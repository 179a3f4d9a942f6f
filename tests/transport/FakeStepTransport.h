// A transport whose send and recv steps are scripted by the test, running the
// standard exchange on the host it is given (normally a virtual clock).
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "transport/OrvInterface.h"
#include "transport/OrvStdExchange.h"

class FakeStepTransport : public OrvInterface {
public:
    FakeStepTransport(COrvHost &host, int sendChunk, int accumSize, int mtu)
        : exchange(*this, host, sendChunk, accumSize), nMTU(mtu)
    {}

    // Default steps: send takes everything offered; recv hands out the queued
    // pieces one per step, an empty piece being an empty step, and 0 once the
    // queue is empty.
    std::function<int(_IF_CMD_BLOCK *)> onSend = [](_IF_CMD_BLOCK *step) { return step->nSendLen; };
    std::function<int(_IF_CMD_BLOCK *)> onRecv = [this](_IF_CMD_BLOCK *step) { return NextPiece(step); };

    void QueueReply(std::vector<unsigned char> piece) { pieces.push_back(std::move(piece)); }

    int send(_IF_CMD_BLOCK *step) override
    {
        events.push_back("send");
        sendSizes.push_back(step->nSendLen);
        sent.insert(sent.end(), step->pSendBuf, step->pSendBuf + step->nSendLen);
        stepTimeOuts.push_back(step->nTimeOut);
        return onSend(step);
    }
    int recv(_IF_CMD_BLOCK *step) override
    {
        ++recvCount;
        recvAsked.push_back(step->nRecvBufSize);
        stepTimeOuts.push_back(step->nTimeOut);
        if (events.empty() || events.back() != "recv") {
            events.push_back("recv");
        }
        return onRecv(step);
    }
    int syncSend(_IF_CMD_BLOCK *block) override
    {
        return exchange.Run(block, [this] { events.push_back("clear"); });
    }
    int getMTU() override { return nMTU; }
    int getDeviceHandle() override { return -1; }
    int getReadableHandle() override { return readableHandle; }
    bool requirelock() override
    {
        events.push_back("lock");
        return lockAvailable;
    }
    void releaselock() override { events.push_back("unlock"); }

    int NextPiece(_IF_CMD_BLOCK *step)
    {
        if (pieces.empty()) {
            return 0;
        }
        std::vector<unsigned char> piece = std::move(pieces.front());
        pieces.pop_front();
        const int n = std::min(static_cast<int>(piece.size()), step->nRecvBufSize);
        if (n > 0) {
            std::memcpy(step->pRecvBuf, piece.data(), static_cast<size_t>(n));
        }
        return n;
    }

    COrvStdExchange exchange;
    int nMTU;
    std::deque<std::vector<unsigned char>> pieces;
    std::vector<std::string> events;
    bool lockAvailable = true;  // false: the host-wide lock was given up
    int readableHandle = -1;    // a descriptor for the exchange to wait on
    std::vector<int> sendSizes;
    std::vector<unsigned char> sent;
    std::vector<int> recvAsked;
    std::vector<uint32_t> stepTimeOuts;
    int recvCount = 0;
};
