/*
 * Fixed-capacity int array: appends check the whole piece against the free room first and are
 * refused whole, and empty() zeroes only the used entries, so entries past the length stay zero.
 */
#include "snmp/IntArray.h"

#include <algorithm>

IntArray::IntArray() : IntArray(DEFAULT_SIZE) {}

IntArray::IntArray(int capacity) : m_buffer(static_cast<size_t>(capacity > 0 ? capacity : 0), 0) {}

bool IntArray::append(int value)
{
    if (m_length >= getSize()) {
        return false;
    }
    m_buffer[static_cast<size_t>(m_length++)] = value;
    return true;
}

bool IntArray::append(const IntArray *other)
{
    // With capacity 4 and length 3, a source of two entries is refused and nothing is copied.
    if (other == nullptr || other->getLength() > getSize() - m_length) {
        return false;
    }
    std::copy_n(other->getArray(), other->getLength(), m_buffer.data() + m_length);
    m_length += other->getLength();
    return true;
}

bool IntArray::copy(const IntArray *other)
{
    if (other == this) {
        return true;
    }
    empty();
    return append(other);
}

void IntArray::empty()
{
    std::fill_n(m_buffer.data(), m_length, 0);
    m_length = 0;
}

int IntArray::operator[](int index) const
{
    if (index < 0 || index >= m_length) {
        return 0;
    }
    return m_buffer[static_cast<size_t>(index)];
}
