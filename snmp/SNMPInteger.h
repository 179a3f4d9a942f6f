// Integer values: INTEGER and the two application types that share its coding.
#pragma once

#include <cstdint>

#include "snmp/ByteArray.h"
#include "snmp/SNMPObject.h"

// The contents are the value's unsigned big-endian bytes without a sign
// octet, and decoding reads them back as unsigned (kept to 32 bits). Both
// directions of the system use this rule, so it is kept although standard
// BER differs for values of 128 and more and for negative values.
class SNMPInteger : public SNMPObject {
public:
    SNMPInteger();
    explicit SNMPInteger(long value);
    explicit SNMPInteger(int value);
    // Decodes TLV contents.
    explicit SNMPInteger(const ByteArray *contents);

    long getValue() const { return m_value; }
    void setValue(long value) { m_value = static_cast<int32_t>(value); }
    void getBEREncoding(ByteArray *out) const override;

protected:
    SNMPInteger(unsigned char tag, long value);
    SNMPInteger(unsigned char tag, const ByteArray *contents);

private:
    int32_t m_value;
};

// Tagged 0x47 rather than the usual 0x42; agents of this family expect it.
class SNMPUInteger32 : public SNMPInteger {
public:
    SNMPUInteger32();
    explicit SNMPUInteger32(long value);
    explicit SNMPUInteger32(int value);
    explicit SNMPUInteger32(const ByteArray *contents);

protected:
    SNMPUInteger32(unsigned char tag, long value);
    SNMPUInteger32(unsigned char tag, const ByteArray *contents);
};

class SNMPTimeTicks : public SNMPUInteger32 {
public:
    SNMPTimeTicks();
    explicit SNMPTimeTicks(long value);
    explicit SNMPTimeTicks(int value);
    explicit SNMPTimeTicks(const ByteArray *contents);
};
