// A value whose tag the model does not know; its contents are kept as bytes.
#pragma once

#include "snmp/ByteArray.h"
#include "snmp/SNMPObject.h"

class SNMPUnknownObject : public SNMPObject {
public:
    // Keeps the tag it was decoded from, so that encoding it again gives
    // back the same TLV.
    explicit SNMPUnknownObject(const ByteArray *contents, unsigned char tag = 0x00);

    // Replaces out's contents with the raw contents bytes.
    void toString(ByteArray *out) const;
    void getBEREncoding(ByteArray *out) const override;

private:
    ByteArray m_value;
};
