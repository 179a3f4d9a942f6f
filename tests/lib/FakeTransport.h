// A transport that answers each syncSend with the next scripted answer and
// keeps every block and request it was given.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "lib/CBaseController.h"
#include "transport/OrvInterface.h"
#include "wire/OrvFrame.h"

class FakeTransport : public OrvInterface {
public:
    struct Answer {
        int result;  // used when bytes is empty
        std::vector<unsigned char> bytes;
    };

    static Answer Result(int code) { return {code, {}}; }
    static Answer Bytes(std::vector<unsigned char> bytes) { return {0, std::move(bytes)}; }
    static Answer Reply(const std::vector<unsigned char> &body)
    {
        std::vector<unsigned char> frame(body.size() + ORV_FRAME_OVERHEAD);
        OrvBuildFrame(frame.data(), body.data(), static_cast<int>(body.size()));
        return Bytes(frame);
    }

    explicit FakeTransport(bool *destroyedFlag = nullptr) : destroyed(destroyedFlag) {}
    ~FakeTransport() override
    {
        if (destroyed != nullptr) {
            *destroyed = true;
        }
    }

    int send(_IF_CMD_BLOCK *) override { return 0; }
    int recv(_IF_CMD_BLOCK *) override { return 0; }
    int syncSend(_IF_CMD_BLOCK *block) override
    {
        blocks.push_back(*block);
        requests.emplace_back(block->pSendBuf, block->pSendBuf + std::max(block->nSendLen, 0));
        if (answers.empty()) {
            return IF_REPLY_TIMEOUT;
        }
        Answer answer = answers.front();
        if (acceptChanges && block->nSendLen > ORV_FRAME_BODY_OFFSET &&
            OrvAnswersStatusOnly(block->pSendBuf[ORV_FRAME_BODY_OFFSET])) {
            answer = Reply({static_cast<unsigned char>(GUI_OK)});
        } else if (!repeatLast || answers.size() > 1) {
            answers.pop_front();
        }
        if (answer.bytes.empty()) {
            return answer.result;
        }
        const int size = static_cast<int>(answer.bytes.size());
        if (block->nRecvBufSize < size) {
            return 0;
        }
        std::memcpy(block->pRecvBuf, answer.bytes.data(), answer.bytes.size());
        return size;
    }
    int getMTU() override { return mtu; }
    int getDeviceHandle() override { return 3; }

    std::deque<Answer> answers;
    bool repeatLast = false;
    // Requests answered only by a status (changes, the clock) get 0x41 without
    // taking a scripted answer, as a controller that accepts every change.
    bool acceptChanges = false;
    std::vector<_IF_CMD_BLOCK> blocks;
    std::vector<std::vector<unsigned char>> requests;
    int mtu = 1031;
    bool *destroyed;
};

// A controller object with a transport attached without a session start.
class TestController : public CBaseController {
public:
    void Attach(OrvInterface *transport) { pInterface = transport; }
    using COrvlib::nMTU;
};
