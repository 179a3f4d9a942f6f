// Whether a reply frame orvsim sent is whole: a normal frame with a right
// checksum, or a web server reply in the extended-length form, whose 24-bit
// length must name the frame's exact size.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sim/engine/SimEngine.h"
#include "wire/OrvFrame.h"

inline bool ReplyFrameIntact(const std::vector<uint8_t> &frame)
{
    static constexpr char kStatusLine[] = "HTTP/1.1 ";
    constexpr size_t kStatusLineSize = sizeof(kStatusLine) - 1;
    if (frame.size() < static_cast<size_t>(ORV_EXTENDED_MIN_BYTES) ||
        OrvFrameBodyLength(frame.data()) != ORV_EXTENDED_LENGTH_MARK) {
        return SimFrameIntact(frame.data(), frame.size());
    }
    std::vector<uint8_t> received = frame;
    if (received.size() < ORV_FRAME_OVERHEAD + kStatusLineSize ||
        CalCheckSum(received.data(), static_cast<int>(received.size())) != received.back()) {
        return false;
    }
    // The probe puts "HTTP" back over the length, as a receiver does.
    return get_frame_length(received.data(), static_cast<int>(received.size())) == static_cast<int>(received.size()) &&
           std::equal(received.begin() + ORV_FRAME_BODY_OFFSET,
                      received.begin() + ORV_FRAME_BODY_OFFSET + kStatusLineSize, kStatusLine);
}
