// The transport of the library's tests: it answers each syncSend with a reply
// given for that request (its command code and parameters, or the code alone)
// or else with the next scripted answer, and keeps every block and request it
// was given.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "lib/CBaseController.h"
#include "transport/OrvInterface.h"
#include "wire/OrvFrame.h"

// Orders requests byte by byte. A plain loop, because the standard comparison's memcmp is what
// GCC 12 at -O3 misreads as an overlong read.
struct FakeRequestOrder {
    bool operator()(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b) const
    {
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            if (a[i] != b[i]) {
                return a[i] < b[i];
            }
        }
        return a.size() < b.size();
    }
};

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
        if (const std::vector<unsigned char> *body = ReplyFor(requests.back())) {
            return Deliver(block, Reply(*body).bytes);
        }
        if (answers.empty()) {
            return otherwise ? Deliver(block, Reply({*otherwise}).bytes) : IF_REPLY_TIMEOUT;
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
        return Deliver(block, answer.bytes);
    }
    int getMTU() override { return mtu; }
    int getDeviceHandle() override { return 3; }

    // Reply bodies by request body (command code and parameters), or by the code alone.
    std::map<std::vector<unsigned char>, std::vector<unsigned char>, FakeRequestOrder> replies;
    // The status of every other request once the scripted answers are used up
    // (unset: the controller falls silent).
    std::optional<unsigned char> otherwise;
    std::deque<Answer> answers;
    bool repeatLast = false;
    // Requests answered only by a status (changes, the clock) get 0x41 without
    // taking a scripted answer, as a controller that accepts every change.
    bool acceptChanges = false;
    std::vector<_IF_CMD_BLOCK> blocks;
    std::vector<std::vector<unsigned char>> requests;
    int mtu = 1031;
    bool *destroyed;

private:
    const std::vector<unsigned char> *ReplyFor(const std::vector<unsigned char> &request) const
    {
        if (replies.empty() || request.size() <= static_cast<size_t>(ORV_FRAME_OVERHEAD)) {
            return nullptr;
        }
        const std::vector<unsigned char> body(request.begin() + ORV_FRAME_BODY_OFFSET, request.end() - 1);
        auto it = replies.find(body);
        if (it == replies.end()) {
            it = replies.find({body[0]});
        }
        return it == replies.end() ? nullptr : &it->second;
    }
    static int Deliver(_IF_CMD_BLOCK *block, const std::vector<unsigned char> &bytes)
    {
        const int size = static_cast<int>(bytes.size());
        if (block->nRecvBufSize < size) {
            return 0;
        }
        std::memcpy(block->pRecvBuf, bytes.data(), bytes.size());
        return size;
    }
};

// A controller object with a transport attached without a session start.
class TestController : public CBaseController {
public:
    void Attach(OrvInterface *transport) { pInterface = transport; }
    using COrvlib::nMTU;
};
