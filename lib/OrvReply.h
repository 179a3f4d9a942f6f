// Reading one reply body into the zero-filled buffer the library offers for
// record reads, with the body's length kept beside it so that decoders never
// look past what the controller actually sent.
#pragma once

#include <cstdint>

class COrvlib;

constexpr int ORV_RECORD_REPLY_SIZE = 2048;

struct OrvReplyBuffer {
    unsigned char bytes[ORV_RECORD_REPLY_SIZE] = {};
    int length = 0;  // body bytes received; never more than the buffer

    bool Has(int count) const { return count >= 0 && count <= length; }
};

// One exchange of cmd with paramLen parameter bytes. A body larger than the
// buffer was not copied by the exchange: it is reported as invalid data rather
// than decoded from the empty buffer.
uint32_t OrvReadReply(COrvlib &lib, unsigned char cmd, const void *params, int paramLen, OrvReplyBuffer &reply);
