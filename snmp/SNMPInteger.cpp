/*
 * Every constructor ends in one of the two tag-taking ones, so INTEGER, SNMPUInteger32 and
 * SNMPTimeTicks differ only in the tag they store and share one value field and encoding. The
 * value is held as 32 bits: a long outside that range keeps only its low 32 bits.
 */
#include "snmp/SNMPInteger.h"

#include "snmp/SNMPBERCodec.h"

namespace {
constexpr unsigned char TAG_INTEGER = 0x02;
constexpr unsigned char TAG_UINTEGER32 = 0x47;
constexpr unsigned char TAG_TIMETICKS = 0x43;
}  // namespace

SNMPInteger::SNMPInteger() : SNMPInteger(TAG_INTEGER, 0L) {}
SNMPInteger::SNMPInteger(long value) : SNMPInteger(TAG_INTEGER, value) {}
SNMPInteger::SNMPInteger(int value) : SNMPInteger(TAG_INTEGER, static_cast<long>(value)) {}
SNMPInteger::SNMPInteger(const ByteArray *contents) : SNMPInteger(TAG_INTEGER, contents) {}

SNMPInteger::SNMPInteger(unsigned char tag, long value) : SNMPObject(tag), m_value(static_cast<int32_t>(value)) {}

// The contents are decoded through ByteArray::toInt, so only their last four bytes count.
SNMPInteger::SNMPInteger(unsigned char tag, const ByteArray *contents)
    : SNMPObject(tag), m_value(ByteArray::toInt(contents))
{}

void SNMPInteger::getBEREncoding(ByteArray *out) const
{
    // At most four contents bytes, so the length is always the single byte
    // that the integer rule gives for the byte count.
    ByteArray contents(8);
    // 200 encodes as 02 01 C8 and reads back as 200; -1 becomes the four bytes FF FF FF FF.
    ByteArray::toByteArray(static_cast<long>(m_value), &contents);
    SNMPBERCodec::encodeTLV(m_tag, &contents, out);
}

SNMPUInteger32::SNMPUInteger32() : SNMPInteger(TAG_UINTEGER32, 0L) {}
SNMPUInteger32::SNMPUInteger32(long value) : SNMPInteger(TAG_UINTEGER32, value) {}
SNMPUInteger32::SNMPUInteger32(int value) : SNMPInteger(TAG_UINTEGER32, static_cast<long>(value)) {}
SNMPUInteger32::SNMPUInteger32(const ByteArray *contents) : SNMPInteger(TAG_UINTEGER32, contents) {}
// Protected forms let SNMPTimeTicks pass its own tag through this class.
SNMPUInteger32::SNMPUInteger32(unsigned char tag, long value) : SNMPInteger(tag, value) {}
SNMPUInteger32::SNMPUInteger32(unsigned char tag, const ByteArray *contents) : SNMPInteger(tag, contents) {}

SNMPTimeTicks::SNMPTimeTicks() : SNMPUInteger32(TAG_TIMETICKS, 0L) {}
SNMPTimeTicks::SNMPTimeTicks(long value) : SNMPUInteger32(TAG_TIMETICKS, value) {}
SNMPTimeTicks::SNMPTimeTicks(int value) : SNMPUInteger32(TAG_TIMETICKS, static_cast<long>(value)) {}
SNMPTimeTicks::SNMPTimeTicks(const ByteArray *contents) : SNMPUInteger32(TAG_TIMETICKS, contents) {}
