// Cuts a byte stream (datagrams, serial bytes, driver message payloads) into
// request frames. Bytes that cannot begin a frame are skipped up to the next
// frame header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CSimFrameAssembler {
public:
    void Push(const uint8_t *data, size_t length);
    // Takes the next complete frame; false while none is complete.
    bool Next(std::vector<uint8_t> &frame);
    // Drops a partial frame (a sender that gave up half way).
    void Reset() { pending.clear(); }
    size_t Pending() const { return pending.size(); }

private:
    void SkipToHeader();

    std::vector<uint8_t> pending;
};
