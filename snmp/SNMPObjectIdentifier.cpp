#include "snmp/SNMPObjectIdentifier.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "snmp/SNMPBERCodec.h"

namespace {
constexpr unsigned char TAG_OBJECT_IDENTIFIER = 0x06;

// The largest sub-identifier an object identifier may hold (RFC 2578: 32 bits).
constexpr uint64_t kMaxSubIdentifier = 0xFFFFFFFFu;
// The first encoded sub-identifier joins the first two components (X.690):
// 2 * 40 plus the largest second component.
constexpr uint64_t kMaxFirstSubIdentifier = 80 + kMaxSubIdentifier;

// Base 128, most significant group first, bit 7 set on all but the last byte.
void appendSubIdentifier(uint64_t value, ByteArray *out)
{
    char groups[10];
    int count = 0;
    do {
        groups[count++] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    for (int i = count - 1; i >= 0; --i) {
        out->append(static_cast<char>(groups[i] | (i > 0 ? 0x80 : 0)));
    }
}

// Reads one sub-identifier starting at pos; the caller guarantees a byte
// with bit 7 clear ends it within the contents. A value above limit gives
// nothing: cut to 32 bits it would name another object.
std::optional<uint64_t> readSubIdentifier(const ByteArray *contents, int &pos, uint64_t limit)
{
    uint64_t value = 0;
    bool fits = true;
    unsigned char b = 0;
    do {
        b = static_cast<unsigned char>(contents->getArray()[pos++]);
        value = (value << 7) | (b & 0x7F);
        fits = fits && value <= limit;
        if (!fits) {
            value = 0;  // keeps the shifts defined over any number of bytes
        }
    } while ((b & 0x80) != 0);
    return fits ? std::optional<uint64_t>(value) : std::nullopt;
}
}  // namespace

SNMPObjectIdentifier::SNMPObjectIdentifier() : SNMPObject(TAG_OBJECT_IDENTIFIER) {}

SNMPObjectIdentifier::SNMPObjectIdentifier(const char *digits) : SNMPObject(TAG_OBJECT_IDENTIFIER)
{
    convertDigitString(digits);
}

SNMPObjectIdentifier::SNMPObjectIdentifier(const IntArray *components) : SNMPObject(TAG_OBJECT_IDENTIFIER)
{
    m_digits.copy(components);
}

SNMPObjectIdentifier::SNMPObjectIdentifier(const ByteArray *contents) : SNMPObject(TAG_OBJECT_IDENTIFIER)
{
    extractFromBEREncoding(contents);
}

void SNMPObjectIdentifier::convertDigitString(const char *digits)
{
    m_digits.empty();
    if (digits == nullptr) {
        return;
    }
    const char *p = digits;
    while (*p != '\0') {
        p += strspn(p, ". ");
        size_t len = strcspn(p, ". ");
        if (len == 0) {
            break;
        }
        // Like atoi, but without its undefined behaviour on overflow.
        m_digits.append(static_cast<int>(strtol(std::string(p, len).c_str(), nullptr, 10)));
        p += len;
    }
}

void SNMPObjectIdentifier::getIntArray(IntArray *out) const
{
    if (out != nullptr) {
        out->copy(&m_digits);
    }
}

void SNMPObjectIdentifier::toString(ByteArray *out) const
{
    if (out == nullptr) {
        return;
    }
    out->empty();
    for (int i = 0; i < m_digits.getLength(); ++i) {
        char piece[16];
        snprintf(piece, sizeof(piece), i == 0 ? "%u" : ".%u", static_cast<unsigned>(m_digits[i]));
        if (!out->append(piece)) {
            out->empty();  // a cut text would name another object
            return;
        }
    }
}

bool SNMPObjectIdentifier::equals(const SNMPObjectIdentifier *other) const
{
    if (other == nullptr || other->m_digits.getLength() != m_digits.getLength()) {
        return false;
    }
    for (int i = 0; i < m_digits.getLength(); ++i) {
        if (other->m_digits[i] != m_digits[i]) {
            return false;
        }
    }
    return true;
}

void SNMPObjectIdentifier::getBEREncoding(ByteArray *out) const
{
    ByteArray contents;
    encodeArray(&contents);
    SNMPBERCodec::encodeTLV(m_tag, &contents, out);
}

void SNMPObjectIdentifier::encodeArray(ByteArray *out) const
{
    const int count = m_digits.getLength();
    if (count == 0) {
        return;
    }
    // The first two components share one sub-identifier. It is written base
    // 128 like the others: as a single byte, values of 128 and more would
    // carry bit 7 and be misread as a continued sub-identifier.
    uint64_t first = static_cast<uint64_t>(static_cast<uint32_t>(m_digits[0])) * 40u;
    if (count >= 2) {
        first += static_cast<uint32_t>(m_digits[1]);
    }
    appendSubIdentifier(first, out);
    for (int i = 2; i < count; ++i) {
        appendSubIdentifier(static_cast<uint32_t>(m_digits[i]), out);
    }
}

void SNMPObjectIdentifier::extractFromBEREncoding(const ByteArray *contents)
{
    m_digits.empty();
    if (contents == nullptr) {
        return;
    }
    // Every sub-identifier ends with a byte whose bit 7 is clear; trailing
    // bytes of an unfinished one are ignored.
    int subIdentifiers = 0;
    for (int i = 0; i < contents->getLength(); ++i) {
        if (((*contents)[i] & 0x80) == 0) {
            ++subIdentifiers;
        }
    }
    if (subIdentifiers == 0) {
        return;
    }
    int pos = 0;
    // The first components can only be 0, 1 or 2; 2 takes every value from
    // 80 up, so that 2.40 and beyond come back unchanged.
    const std::optional<uint64_t> first = readSubIdentifier(contents, pos, kMaxFirstSubIdentifier);
    if (!first) {
        return;
    }
    m_digits.append(static_cast<int>(*first < 80 ? *first / 40 : 2));
    m_digits.append(static_cast<int>(static_cast<uint32_t>(*first < 80 ? *first % 40 : *first - 80)));
    for (int i = 1; i < subIdentifiers; ++i) {
        const std::optional<uint64_t> next = readSubIdentifier(contents, pos, kMaxSubIdentifier);
        if (!next) {
            // A component over 32 bits: the identifier is left out whole.
            m_digits.empty();
            return;
        }
        m_digits.append(static_cast<int>(static_cast<uint32_t>(*next)));
    }
}
