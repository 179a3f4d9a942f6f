// OBJECT IDENTIFIER values.
#pragma once

#include "snmp/ByteArray.h"
#include "snmp/IntArray.h"
#include "snmp/SNMPObject.h"

class SNMPObjectIdentifier : public SNMPObject {
public:
    SNMPObjectIdentifier();
    // Dotted (or blank-separated) decimal text such as "1.3.6.1.2.1.1.1.0".
    explicit SNMPObjectIdentifier(const char *digits);
    explicit SNMPObjectIdentifier(const IntArray *components);
    // Decodes TLV contents. An encoding with a component over 32 bits gives
    // no components at all, like one whose sub-identifiers never finish.
    explicit SNMPObjectIdentifier(const ByteArray *contents);

    // Replaces the components with those of the text: each dot- or
    // blank-separated piece read as a decimal number.
    void convertDigitString(const char *digits);
    void getIntArray(IntArray *out) const;
    // Replaces out's contents with the components in decimal joined by '.'.
    void toString(ByteArray *out) const;
    bool equals(const SNMPObjectIdentifier *other) const;
    void getBEREncoding(ByteArray *out) const override;

private:
    void encodeArray(ByteArray *out) const;
    void extractFromBEREncoding(const ByteArray *contents);

    IntArray m_digits;
};
