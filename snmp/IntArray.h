// Fixed-capacity array of 32-bit integers (object identifier components).
#pragma once

#include <vector>

// Like ByteArray, it never grows: an append that does not fit is refused whole.
class IntArray {
public:
    static constexpr int DEFAULT_SIZE = 512;

    IntArray();
    explicit IntArray(int capacity);

    bool append(int value);
    bool append(const IntArray *other);
    // Replaces the contents; a source that does not fit leaves it empty.
    bool copy(const IntArray *other);
    void empty();

    int getLength() const { return m_length; }
    int getSize() const { return static_cast<int>(m_buffer.size()); }
    int *getArray() { return m_buffer.data(); }
    const int *getArray() const { return m_buffer.data(); }
    // 0 outside the stored entries.
    int operator[](int index) const;

private:
    std::vector<int> m_buffer;
    int m_length = 0;
};
