/*
 * Fixed-capacity buffer: every append ends in the offset-and-count form, which checks the whole
 * piece against the free room before copying, and empty() zeroes just the stored bytes, so bytes
 * past the length stay zero. Static helpers convert integers to and from unsigned big-endian
 * bytes.
 */
#include "snmp/ByteArray.h"

#include <cstdint>
#include <cstring>

ByteArray::ByteArray() : ByteArray(DEFAULT_SIZE) {}

// A capacity of zero or less gives no room; the extra byte is the spare terminator, which
// getSize() leaves out.
ByteArray::ByteArray(int capacity) : m_buffer(static_cast<size_t>(capacity > 0 ? capacity : 0) + 1, 0) {}

bool ByteArray::append(char c)
{
    return append(&c, 0, 1);
}

bool ByteArray::append(const char *text)
{
    if (text == nullptr) {
        return false;
    }
    size_t len = strlen(text);
    if (len > static_cast<size_t>(getSize())) {
        return false;
    }
    return append(text, 0, static_cast<int>(len));
}

bool ByteArray::append(const char *src, int offset, int count)
{
    // The room check: with capacity 4 and length 3, only a count of 0 or 1 passes.
    if (src == nullptr || offset < 0 || count < 0 || count > getSize() - m_length) {
        return false;
    }
    memcpy(m_buffer.data() + m_length, src + offset, static_cast<size_t>(count));
    m_length += count;
    return true;
}

bool ByteArray::append(const ByteArray *other)
{
    if (other == nullptr) {
        return false;
    }
    return append(other->getArray(), 0, other->getLength());
}

bool ByteArray::copy(const ByteArray *other)
{
    if (other == this) {
        return true;
    }
    empty();
    return append(other);
}

void ByteArray::empty()
{
    memset(m_buffer.data(), 0, static_cast<size_t>(m_length));
    m_length = 0;
}

signed char ByteArray::operator[](int index) const
{
    if (index < 0 || index >= m_length) {
        return 0;
    }
    return static_cast<signed char>(m_buffer[static_cast<size_t>(index)]);
}

void ByteArray::toByteArray(long value, ByteArray *out)
{
    if (out == nullptr) {
        return;
    }
    uint32_t v = static_cast<uint32_t>(value);
    int count = 1;
    // 0x1234 gives count 2 and bytes 0x12 0x34; 0 gives one byte 0x00; -1 becomes 0xFFFFFFFF, four
    // 0xFF bytes.
    while (count < 4 && (v >> (8 * count)) != 0) {
        ++count;
    }
    char bytes[4];
    for (int i = 0; i < count; ++i) {
        bytes[i] = static_cast<char>((v >> (8 * (count - 1 - i))) & 0xFF);
    }
    out->empty();
    out->append(bytes, 0, count);
}

void ByteArray::toByteArray(int value, ByteArray *out)
{
    toByteArray(static_cast<long>(value), out);
}

void ByteArray::toByteArray(const char *src, int count, ByteArray *out)
{
    if (out == nullptr) {
        return;
    }
    out->empty();
    out->append(src, 0, count);
}

unsigned long ByteArray::toUnsignedLong(const ByteArray *in)
{
    if (in == nullptr) {
        return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < in->getLength(); ++i) {
        // Bytes before the last four shift out of the 32-bit value; 0x01 0x2C reads as 300.
        v = (v << 8) | static_cast<unsigned char>(in->getArray()[i]);
    }
    return v;
}

long ByteArray::toLong(const ByteArray *in)
{
    return static_cast<long>(toUnsignedLong(in));
}

int ByteArray::toInt(const ByteArray *in)
{
    return static_cast<int>(static_cast<uint32_t>(toUnsignedLong(in)));
}
