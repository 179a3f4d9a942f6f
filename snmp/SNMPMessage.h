// The SNMP message: version, community and one PDU.
#pragma once

#include "snmp/ByteArray.h"
#include "snmp/SNMPPDU.h"
#include "snmp/SNMPSequence.h"

class SNMPMessage : public SNMPSequence {
public:
    // Takes ownership of the PDU. A null community is sent as empty.
    SNMPMessage(int version, const char *community, SNMPPDU *pdu);
    SNMPMessage(int version, const char *community, SNMPTrapPDU *pdu);
    // Decodes TLV contents.
    explicit SNMPMessage(const ByteArray *contents);

    // Null when element 2 is missing or of another kind.
    SNMPPDU *getPDU() const;
    SNMPTrapPDU *getTrapPDU() const;
    // Replaces out's contents with the community bytes (empty when missing).
    void getCommunityName(ByteArray *out) const;
};
