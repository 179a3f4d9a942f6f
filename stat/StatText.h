// The one rule for texts that come from the controller (names, models,
// serial numbers, sensor and event texts) in every output of orvstat: JSON,
// Prometheus label values and the check line.
#pragma once

#include <string>
#include <string_view>

// Valid UTF-8 is kept as it is. A control character (below 0x20, and 0x7F)
// becomes "?", as on orvcli's screens. Every byte that is not part of a
// well-formed UTF-8 sequence (a stray continuation byte, a cut sequence, an
// overlong form, a surrogate, a code point above U+10FFFF, 0xC0, 0xC1, 0xF5
// to 0xFF) becomes the four characters "\xHH" (upper-case hexadecimal); a
// backslash of the text itself stays one backslash. The result is valid UTF-8
// and the rule applied to it again changes nothing.
std::string StatText(std::string_view bytes);
