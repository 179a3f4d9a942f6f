/*
 * Encodes and splits BER tag-length-value units. Encoding builds tag and length octets in a small
 * header and appends header and contents only when both fit, so out never holds a partial TLV.
 * Decoding checks each length against the bytes left before copying, then extractEncoding picks
 * the SNMP object class from the tag.
 */
#include "snmp/SNMPBERCodec.h"

#include <cstdint>

#include "snmp/SNMPInteger.h"
#include "snmp/SNMPNull.h"
#include "snmp/SNMPObjectIdentifier.h"
#include "snmp/SNMPOctetString.h"
#include "snmp/SNMPPDU.h"
#include "snmp/SNMPSequence.h"
#include "snmp/SNMPUnknownObject.h"

void SNMPBERCodec::encodeLength(int length, ByteArray *out)
{
    if (out == nullptr) {
        return;
    }
    // A negative length becomes a large unsigned value and takes four length octets.
    uint32_t len = static_cast<uint32_t>(length);
    if (len < 0x80) {
        out->append(static_cast<char>(len));
        return;
    }
    char octets[5];
    int count = 0;
    // Leading zero bytes are skipped; since len is at least 0x80, at least one byte is kept. 300 =
    // 0x012C gives 0x82 0x01 0x2C.
    for (int shift = 24; shift >= 0; shift -= 8) {
        char b = static_cast<char>((len >> shift) & 0xFF);
        if (count > 0 || b != 0) {
            octets[1 + count++] = b;
        }
    }
    octets[0] = static_cast<char>(0x80 | count);
    out->append(octets, 0, count + 1);
}

void SNMPBERCodec::encodeTLV(unsigned char tag, const ByteArray *contents, ByteArray *out)
{
    if (contents == nullptr || out == nullptr) {
        return;
    }
    // Eight bytes hold the tag and up to five length octets.
    ByteArray header(8);
    header.append(static_cast<char>(tag));
    encodeLength(contents->getLength(), &header);
    if (header.getLength() + contents->getLength() > out->getSize() - out->getLength()) {
        return;
    }
    out->append(&header);
    out->append(contents);
}

bool SNMPBERCodec::extractNextTLV(const ByteArray *buffer, int offset, SNMPTLV *tlv)
{
    if (tlv == nullptr) {
        return false;
    }
    tlv->tag = 0;
    tlv->totalLength = 0;
    tlv->value.empty();
    if (buffer == nullptr || offset < 0 || offset >= buffer->getLength()) {
        return false;
    }
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(buffer->getArray()) + offset;
    const int remaining = buffer->getLength() - offset;
    tlv->tag = bytes[0];
    // Set to the rest of the buffer before any check, so each early false below still reports a
    // length reaching the end.
    tlv->totalLength = remaining;
    if (remaining < 2) {
        return false;
    }

    int headerLength = 2;
    uint64_t contentLength = bytes[1];
    // Long form: the low seven bits count the length octets; 0x81 0xC8 gives 200 with a three-byte
    // header, and 0x80 gives no octets and a length of zero.
    if (bytes[1] >= 0x80) {
        const int octets = bytes[1] & 0x7F;
        if (octets > remaining - 2) {
            return false;
        }
        contentLength = 0;
        for (int i = 0; i < octets; ++i) {
            contentLength = (contentLength << 8) | bytes[2 + i];
            // Stopping once the value passes the bytes left keeps many length octets from
            // overflowing the 64-bit total.
            if (contentLength > static_cast<uint64_t>(remaining)) {
                return false;
            }
        }
        headerLength += octets;
    }
    if (contentLength > static_cast<uint64_t>(remaining - headerLength)) {
        return false;
    }

    const int count = static_cast<int>(contentLength);
    tlv->totalLength = headerLength + count;
    if (count <= tlv->value.getSize()) {
        tlv->value.append(buffer->getArray(), offset + headerLength, count);
    }
    return true;
}

SNMPObject *SNMPBERCodec::extractEncoding(const SNMPTLV *tlv)
{
    if (tlv == nullptr) {
        return nullptr;
    }
    const ByteArray *contents = &tlv->value;
    switch (tlv->tag) {
    case 0x02:
        return new SNMPInteger(contents);
    case 0x04:
        return new SNMPOctetString(contents);
    case 0x05:
    case 0x44:
        return new SNMPNull(contents);
    case 0x06:
        return new SNMPObjectIdentifier(contents);
    case 0x30:
        return new SNMPSequence(contents);
    case 0x40:
        return new SNMPIPAddress(contents);
    case 0x43:
        return new SNMPTimeTicks(contents);
    case 0x47:
        return new SNMPUInteger32(contents);
    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA3:
        return new SNMPPDU(contents, tlv->tag);
    case 0xA4:
        return new SNMPTrapPDU(contents);
    default:
        return new SNMPUnknownObject(contents, tlv->tag);
    }
}
