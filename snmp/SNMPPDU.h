// Request and response PDUs, and the SNMPv1 trap PDU.
#pragma once

#include "snmp/ByteArray.h"
#include "snmp/SNMPInteger.h"
#include "snmp/SNMPObjectIdentifier.h"
#include "snmp/SNMPOctetString.h"
#include "snmp/SNMPSequence.h"

// Elements: request id, error status, error index, variable-binding list.
// The accessors tolerate decoded PDUs that lack an element or hold one of
// another type: integers then read 0 and objects null.
class SNMPPDU : public SNMPSequence {
public:
    // type is the tag, 0xA0 (GetRequest) to 0xA3 (SetRequest). Takes
    // ownership of the list; a null list is replaced by an empty one.
    SNMPPDU(unsigned char type, int requestID, int errorStatus, int errorIndex, SNMPSequence *varList);
    // Decodes TLV contents of a PDU tagged type.
    SNMPPDU(const ByteArray *contents, unsigned char type);

    int getRequestID() const;
    int getErrorStatus() const;
    int getErrorIndex() const;
    SNMPSequence *getVarBindList() const;
    unsigned char getPDUType() const { return m_tag; }
};

// Elements: enterprise, agent address, generic trap, specific trap, time
// stamp, variable-binding list. Accessors behave as those of SNMPPDU.
class SNMPTrapPDU : public SNMPSequence {
public:
    // Takes ownership of the objects; null ones are replaced by an empty
    // OID, the address 0.0.0.0, a time stamp of 0 and an empty list.
    SNMPTrapPDU(SNMPObjectIdentifier *enterprise, SNMPIPAddress *agentAddress, int genericTrap, int specificTrap,
                SNMPTimeTicks *timestamp, SNMPSequence *varList);
    SNMPTrapPDU(SNMPObjectIdentifier *enterprise, SNMPIPAddress *agentAddress, int genericTrap, int specificTrap,
                SNMPTimeTicks *timestamp);
    explicit SNMPTrapPDU(const ByteArray *contents);

    SNMPObjectIdentifier *getEnterpriseOID() const;
    SNMPIPAddress *getAgentAddress() const;
    int getGenericTrap() const;
    int getSpecificTrap() const;
    long getTimestamp() const;
    SNMPSequence *getVarBindList() const;
};
