/*
 * Buffers incoming bytes and hands out whole frames. Push appends, and Next first drops bytes
 * ahead of the next header, then needs the length field before it can size the frame as body
 * length plus overhead.
 */
#include "sim/engine/SimFrameAssembler.h"

#include "wire/OrvFrame.h"

void CSimFrameAssembler::Push(const uint8_t *data, size_t length)
{
    pending.insert(pending.end(), data, data + length);
}

void CSimFrameAssembler::SkipToHeader()
{
    const uint8_t header[ORV_FRAME_HEADER_SIZE] = {ORV_FRAME_HEAD0, ORV_FRAME_HEAD1, ORV_FRAME_HEAD2};
    size_t start = 0;
    while (start < pending.size()) {
        size_t n = 0;
        while (n < ORV_FRAME_HEADER_SIZE && start + n < pending.size() && pending[start + n] == header[n]) {
            n++;
        }
        // For pending = junk, HEAD0, HEAD1 the scan stops at 1 with n = 2 and keeps the two bytes;
        // a buffer of only junk is erased entirely.
        if (n == ORV_FRAME_HEADER_SIZE || start + n == pending.size()) {
            break;  // a header, or the start of one still arriving
        }
        start++;
    }
    pending.erase(pending.begin(), pending.begin() + start);
}

bool CSimFrameAssembler::Next(std::vector<uint8_t> &frame)
{
    SkipToHeader();
    if (pending.size() < static_cast<size_t>(ORV_FRAME_BODY_OFFSET)) {
        return false;
    }
    size_t total = static_cast<size_t>(OrvFrameBodyLength(pending.data())) + ORV_FRAME_OVERHEAD;
    if (pending.size() < total) {
        return false;
    }
    frame.assign(pending.begin(), pending.begin() + total);
    pending.erase(pending.begin(), pending.begin() + total);
    return true;
}
