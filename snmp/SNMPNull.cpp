/*
 * Encodes NULL as a TLV with tag 0x05 and no contents; decoded contents are ignored.
 */
#include "snmp/SNMPNull.h"

#include "snmp/SNMPBERCodec.h"

SNMPNull::SNMPNull() : SNMPObject(0x05) {}

SNMPNull::SNMPNull(const ByteArray *) : SNMPNull() {}

void SNMPNull::getBEREncoding(ByteArray *out) const
{
    ByteArray contents(0);
    SNMPBERCodec::encodeTLV(m_tag, &contents, out);
}
