// A transport that plays a fuzz input as the controller's replies: each
// syncSend takes the next chunk and delivers it as a whole reply frame built
// around the chunk's bytes (the checksum made right, so the fuzzer reaches the
// decoders), as raw bytes, or as a failed exchange. When the input runs out
// the controller falls silent.
#pragma once

#include <cstring>

#include "tests/fuzz/FuzzBytes.h"
#include "transport/OrvInterface.h"
#include "wire/OrvFrame.h"

class FuzzReplyTransport : public OrvInterface {
public:
    explicit FuzzReplyTransport(FuzzBytes &input) : input(input) {}

    int send(_IF_CMD_BLOCK *) override { return 0; }
    int recv(_IF_CMD_BLOCK *) override { return 0; }
    int syncSend(_IF_CMD_BLOCK *block) override
    {
        // A walk that keeps asking is stopped the way a silent controller stops it.
        if (++exchanges > kMaxExchanges) {
            return IF_REPLY_TIMEOUT;
        }
        FuzzChunk chunk;
        if (!NextChunk(input, chunk)) {
            return IF_REPLY_TIMEOUT;
        }
        if ((chunk.flags & FUZZ_CHUNK_RESULT) != 0) {
            static const int results[] = {IF_SGIO_FAILED,   IF_RECV_FAILED,   IF_WRITE_FAILED, IF_RETRY,
                                          IF_WRITE_ABORTED, IF_REPLY_TIMEOUT, IF_SEND_TIMEOUT};
            return results[chunk.flags % (sizeof results / sizeof results[0])];
        }
        std::vector<uint8_t> frame;
        if ((chunk.flags & FUZZ_CHUNK_RAW) != 0) {
            frame = chunk.bytes;
        } else {
            frame.resize(chunk.bytes.size() + ORV_FRAME_OVERHEAD);
            OrvBuildFrame(frame.data(), chunk.bytes.data(), static_cast<int>(chunk.bytes.size()));
        }
        // As every real transport: a reply that does not fit the buffer is a receive error.
        if (static_cast<int64_t>(frame.size()) > block->nRecvBufSize ||
            (block->pRecvBuf == nullptr && !frame.empty())) {
            return IF_RECV_FAILED;
        }
        if (!frame.empty()) {
            std::memcpy(block->pRecvBuf, frame.data(), frame.size());
            // As the real transports, the frame-length probe sees the bytes in
            // place (it rewrites an extended length); what arrived is delivered
            // whatever it says, so the library's own checks are what decide.
            if (block->pfnGetFrameLength != nullptr) {
                block->pfnGetFrameLength(block->pRecvBuf, static_cast<int>(frame.size()));
            }
        }
        return static_cast<int>(frame.size());
    }
    int getMTU() override { return 1031; }
    int getDeviceHandle() override { return 3; }

private:
    static constexpr int kMaxExchanges = 4096;
    FuzzBytes &input;
    int exchanges = 0;
};
