// The NULL value.
#pragma once

#include "snmp/ByteArray.h"
#include "snmp/SNMPObject.h"

class SNMPNull : public SNMPObject {
public:
    SNMPNull();
    // Decodes TLV contents, which a NULL ignores.
    explicit SNMPNull(const ByteArray *contents);

    void getBEREncoding(ByteArray *out) const override;
};
