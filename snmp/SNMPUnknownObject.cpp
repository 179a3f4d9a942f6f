/*
 * Keeps the contents bytes of an unrecognised tag and writes them back under that tag, so such
 * values pass through decoding and re-encoding unchanged.
 */
#include "snmp/SNMPUnknownObject.h"

#include "snmp/SNMPBERCodec.h"

SNMPUnknownObject::SNMPUnknownObject(const ByteArray *contents, unsigned char tag) : SNMPObject(tag)
{
    m_value.copy(contents);
}

void SNMPUnknownObject::toString(ByteArray *out) const
{
    if (out != nullptr) {
        out->copy(&m_value);
    }
}

void SNMPUnknownObject::getBEREncoding(ByteArray *out) const
{
    SNMPBERCodec::encodeTLV(m_tag, &m_value, out);
}
