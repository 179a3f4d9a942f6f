// Hex text to bytes and back, for writing encodings as tables.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "snmp/ByteArray.h"
#include "snmp/SNMPObject.h"

// "30 27 02" (blanks optional) into a ByteArray of the given capacity.
inline void FromHex(const std::string &hex, ByteArray *out)
{
    // Clears the old contents first. The buffer keeps its capacity, so bytes beyond it are refused
    // by append.
    out->empty();
    std::string digits;
    for (char c : hex) {
        if (c != ' ') {
            digits += c;
        }
    }
    // Digits are read in pairs, so a lone trailing digit is ignored.
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        out->append(static_cast<char>(strtol(digits.substr(i, 2).c_str(), nullptr, 16)));
    }
}

inline std::string Hex(const ByteArray &bytes)
{
    std::string text;
    for (int i = 0; i < bytes.getLength(); ++i) {
        char byte[4];
        // Uppercase, with single spaces between bytes and none at the ends.
        snprintf(byte, sizeof(byte), i == 0 ? "%02X" : " %02X", static_cast<unsigned char>(bytes.getArray()[i]));
        text += byte;
    }
    return text;
}

inline std::string Encode(const SNMPObject &object)
{
    // Uses the default 512-byte capacity, so an encoding that does not fit gives an empty string.
    ByteArray out;
    object.getBEREncoding(&out);
    return Hex(out);
}

inline std::string Text(const ByteArray &bytes)
{
    // Counted, so zero bytes inside the contents are kept.
    return std::string(bytes.getArray(), static_cast<size_t>(bytes.getLength()));
}
