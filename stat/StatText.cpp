/*
 * Makes controller text printable as valid UTF-8 in one pass. SequenceLength measures the
 * well-formed sequence at each position. StatText then copies that sequence whole, turns a
 * one-byte control character into '?', or escapes a byte that starts no sequence as \xHH and moves
 * on by one byte.
 */
#include "stat/StatText.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at text[at] (RFC 3629's
// table), 0 when there is none.
size_t SequenceLength(std::string_view text, size_t at)
{
    // A byte past the end reads as 0 and fails every continuation check, so a sequence cut off at
    // the end of the text gives length 0.
    const auto byte = [&](size_t i) { return at + i < text.size() ? static_cast<uint8_t>(text[at + i]) : 0; };
    const uint8_t lead = byte(0);
    const auto continuation = [&](size_t i, uint8_t low = 0x80, uint8_t high = 0xBF) {
        return at + i < text.size() && byte(i) >= low && byte(i) <= high;
    };
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continuation(1) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        // E0: no overlong form; ED: no surrogate.
        const uint8_t low = lead == 0xE0 ? 0xA0 : 0x80;
        const uint8_t high = lead == 0xED ? 0x9F : 0xBF;
        // Example: ED A0 80 is a surrogate. A0 is above the 0x9F limit, so the length is 0, and
        // the three bytes come out one at a time as \xED\xA0\x80.
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // F0: no overlong form; F4: nothing above U+10FFFF.
        const uint8_t low = lead == 0xF0 ? 0x90 : 0x80;
        const uint8_t high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

std::string StatText(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const auto c = static_cast<uint8_t>(bytes[at]);
        const size_t length = SequenceLength(bytes, at);
        if (length == 0) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
            ++at;
        } else if (c < 0x20 || c == 0x7F) {
            out += '?';
            ++at;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}
