// Fixed-capacity byte buffer used by the BER codec.
#pragma once

#include <vector>

// A buffer never grows: an append that does not fit is refused whole and
// leaves the contents unchanged, so no caller ever sees half a value. One
// spare zero byte past the capacity keeps getArray() terminated as text.
class ByteArray {
public:
    static constexpr int DEFAULT_SIZE = 512;

    ByteArray();
    explicit ByteArray(int capacity);

    bool append(char c);
    bool append(const char *text);
    bool append(const char *src, int offset, int count);
    bool append(const ByteArray *other);
    // Replaces the contents; a source that does not fit leaves it empty.
    bool copy(const ByteArray *other);
    void empty();

    int getLength() const { return m_length; }
    int getSize() const { return static_cast<int>(m_buffer.size()) - 1; }
    char *getArray() { return m_buffer.data(); }
    const char *getArray() const { return m_buffer.data(); }
    // The byte as a signed value; 0 outside the stored bytes.
    signed char operator[](int index) const;

    // Integer contents: the unsigned 32-bit value in as few big-endian bytes
    // as it needs (at least one), no sign octet. Replaces out's contents.
    static void toByteArray(long value, ByteArray *out);
    static void toByteArray(int value, ByteArray *out);
    // Copies count bytes of src into out, replacing its contents.
    static void toByteArray(const char *src, int count, ByteArray *out);
    // Unsigned big-endian decoding, kept to 32 bits.
    static long toLong(const ByteArray *in);
    static int toInt(const ByteArray *in);
    static unsigned long toUnsignedLong(const ByteArray *in);

private:
    std::vector<char> m_buffer;
    int m_length = 0;
};
