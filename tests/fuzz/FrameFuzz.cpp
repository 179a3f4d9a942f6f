// The frame-length probe and the validity test, on every prefix of the input
// as a receiver sees it arrive. The probe must not read before it has enough
// bytes, and its answer must agree with the validity test.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "wire/OrvFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096) {  // every prefix is tried: keep the work per input bounded
        return 0;
    }
    for (size_t count = 0; count <= size; ++count) {
        // Exactly count bytes on the heap, so a read past them is seen.
        std::vector<unsigned char> bytes(data, data + count);
        const int total = get_frame_length(bytes.data(), static_cast<int>(count));
        if (total == -1 || total == -2) {
            continue;
        }
        if (total < ORV_FRAME_OVERHEAD) {
            std::abort();  // a length that cannot hold its own header
        }
        if (static_cast<size_t>(total) > count) {
            continue;
        }
        std::vector<unsigned char> frame(data, data + count);
        const int valid = OrvCkFrameValid(frame.data(), static_cast<int>(count));
        // An intact frame of the normal form is valid exactly when its checksum byte is right.
        if (OrvFrameBodyLength(frame.data()) != ORV_EXTENDED_LENGTH_MARK) {
            const bool sumRight = CalCheckSum(frame.data(), total) == frame[static_cast<size_t>(total) - 1];
            if ((valid == 1) != sumRight) {
                std::abort();
            }
            if (valid == 1) {
                OrvIsStatusReply(frame[ORV_FRAME_BODY_OFFSET], frame.data(), total);
            }
        }
    }
    return 0;
}
