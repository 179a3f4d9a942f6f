// Splitting BER bytes into TLVs and turning them into SNMP objects.
#pragma once

#include "snmp/ByteArray.h"
#include "snmp/SNMPObject.h"

// One TLV split off a buffer. totalLength counts tag, length octets and contents.
class SNMPTLV {
public:
    unsigned char tag = 0;
    int totalLength = 0;
    ByteArray value;
};

class SNMPBERCodec {
public:
    // Appends the length octets: one byte up to 127, else 0x80 + n and n
    // big-endian bytes without a leading zero.
    static void encodeLength(int length, ByteArray *out);
    // Appends tag, length octets and contents as one unit, or nothing when
    // the whole TLV does not fit into out.
    static void encodeTLV(unsigned char tag, const ByteArray *contents, ByteArray *out);
    // Splits the TLV at offset. Returns false when the buffer holds no
    // complete TLV there (no bytes, length octets or contents cut short);
    // the TLV then has empty contents and a total length that runs to the end
    // of the buffer, so a caller advancing by it cannot loop. Contents larger
    // than the TLV's own buffer are left empty.
    static bool extractNextTLV(const ByteArray *buffer, int offset, SNMPTLV *tlv);
    // Creates the object for the TLV's tag; the caller owns it.
    static SNMPObject *extractEncoding(const SNMPTLV *tlv);
};
