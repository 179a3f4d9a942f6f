// Byte-string values: OCTET STRING and IpAddress.
#pragma once

#include "snmp/ByteArray.h"
#include "snmp/SNMPObject.h"

class SNMPOctetString : public SNMPObject {
public:
    SNMPOctetString();
    // The text's bytes, without the terminator.
    explicit SNMPOctetString(const char *text);
    // Decodes TLV contents: the bytes as they are.
    explicit SNMPOctetString(const ByteArray *contents);

    // Replaces out's contents with the raw bytes.
    void toString(ByteArray *out) const;
    void getBEREncoding(ByteArray *out) const override;

protected:
    explicit SNMPOctetString(unsigned char tag);

    ByteArray m_value;
};

class SNMPIPAddress : public SNMPOctetString {
public:
    // Holds one zero byte.
    SNMPIPAddress();
    // Dotted text such as "10.0.0.1": holds the four address octets. Text
    // that is not four decimal pieces of 0 to 255 leaves the address empty.
    explicit SNMPIPAddress(const char *text);
    // Decodes TLV contents; only exactly four bytes are taken.
    explicit SNMPIPAddress(const ByteArray *contents);

    // Appends one byte per dot- or blank-separated decimal piece of the text;
    // returns the number of pieces.
    static int parseIPAddress(const char *text, ByteArray *out);
};
