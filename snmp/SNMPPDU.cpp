/*
 * Builds PDUs as sequences whose elements sit at fixed positions and reads them back by position.
 * The constructors add elements in order and replace null ones with defaults, so every position is
 * filled. Decoded PDUs hold whatever elements the sequence decoder found, so each accessor casts
 * the element at its index and falls back to 0 or null.
 */
#include "snmp/SNMPPDU.h"

namespace {
constexpr unsigned char TAG_TRAP_PDU = 0xA4;

// dynamic_cast of a null pointer gives null, so an index out of range and an element of another
// class both give null.
template <typename T> T *elementAs(const SNMPSequence *sequence, int index)
{
    return dynamic_cast<T *>(sequence->getSNMPObjectAt(index));
}

long integerAt(const SNMPSequence *sequence, int index)
{
    const SNMPInteger *value = elementAs<SNMPInteger>(sequence, index);
    // A missing or non-integer element reads as 0, which cannot be told apart from a real 0.
    return value != nullptr ? value->getValue() : 0;
}
}  // namespace

SNMPPDU::SNMPPDU(unsigned char type, int requestID, int errorStatus, int errorIndex, SNMPSequence *varList)
    : SNMPSequence(type)
{
    addSNMPObject(new SNMPInteger(requestID));
    addSNMPObject(new SNMPInteger(errorStatus));
    addSNMPObject(new SNMPInteger(errorIndex));
    // Added last so the list sits at index 3, where getVarBindList looks for it.
    addSNMPObject(varList != nullptr ? varList : new SNMPVarBindList());
}

SNMPPDU::SNMPPDU(const ByteArray *contents, unsigned char type) : SNMPSequence(type, contents) {}

int SNMPPDU::getRequestID() const
{
    // The integer is read as long and narrowed to int.
    return static_cast<int>(integerAt(this, 0));
}

int SNMPPDU::getErrorStatus() const
{
    return static_cast<int>(integerAt(this, 1));
}

int SNMPPDU::getErrorIndex() const
{
    return static_cast<int>(integerAt(this, 2));
}

SNMPSequence *SNMPPDU::getVarBindList() const
{
    // Any sequence class is accepted, so a decoded plain sequence works as well as an
    // SNMPVarBindList.
    return elementAs<SNMPSequence>(this, 3);
}

SNMPTrapPDU::SNMPTrapPDU(SNMPObjectIdentifier *enterprise, SNMPIPAddress *agentAddress, int genericTrap,
                         int specificTrap, SNMPTimeTicks *timestamp, SNMPSequence *varList)
    : SNMPSequence(TAG_TRAP_PDU)
{
    addSNMPObject(enterprise != nullptr ? enterprise : new SNMPObjectIdentifier());
    addSNMPObject(agentAddress != nullptr ? agentAddress : new SNMPIPAddress("0.0.0.0"));
    addSNMPObject(new SNMPInteger(genericTrap));
    addSNMPObject(new SNMPInteger(specificTrap));
    addSNMPObject(timestamp != nullptr ? timestamp : new SNMPTimeTicks());
    addSNMPObject(varList != nullptr ? varList : new SNMPVarBindList());
}

SNMPTrapPDU::SNMPTrapPDU(SNMPObjectIdentifier *enterprise, SNMPIPAddress *agentAddress, int genericTrap,
                         int specificTrap, SNMPTimeTicks *timestamp)
    : SNMPTrapPDU(enterprise, agentAddress, genericTrap, specificTrap, timestamp, new SNMPVarBindList())
{}

SNMPTrapPDU::SNMPTrapPDU(const ByteArray *contents) : SNMPSequence(TAG_TRAP_PDU, contents) {}

SNMPObjectIdentifier *SNMPTrapPDU::getEnterpriseOID() const
{
    return elementAs<SNMPObjectIdentifier>(this, 0);
}

SNMPIPAddress *SNMPTrapPDU::getAgentAddress() const
{
    return elementAs<SNMPIPAddress>(this, 1);
}

int SNMPTrapPDU::getGenericTrap() const
{
    return static_cast<int>(integerAt(this, 2));
}

int SNMPTrapPDU::getSpecificTrap() const
{
    return static_cast<int>(integerAt(this, 3));
}

long SNMPTrapPDU::getTimestamp() const
{
    // The time stamp is read through SNMPInteger, so an element that is not one reads 0. It is
    // returned as long without narrowing to int.
    return integerAt(this, 4);
}

SNMPSequence *SNMPTrapPDU::getVarBindList() const
{
    return elementAs<SNMPSequence>(this, 5);
}
