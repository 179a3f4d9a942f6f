/*
 * A message is the sequence version, community, PDU: the constructors add them in that order, and
 * the getters read elements 1 and 2 expecting the same layout in decoded messages.
 */
#include "snmp/SNMPMessage.h"

#include "snmp/SNMPInteger.h"
#include "snmp/SNMPOctetString.h"

namespace {
constexpr unsigned char TAG_MESSAGE = 0x30;
}  // namespace

SNMPMessage::SNMPMessage(int version, const char *community, SNMPPDU *pdu) : SNMPSequence(TAG_MESSAGE)
{
    addSNMPObject(new SNMPInteger(version));
    // A null community is sent as an empty string.
    addSNMPObject(new SNMPOctetString(community != nullptr ? community : ""));
    addSNMPObject(pdu);
}

SNMPMessage::SNMPMessage(int version, const char *community, SNMPTrapPDU *pdu) : SNMPSequence(TAG_MESSAGE)
{
    addSNMPObject(new SNMPInteger(version));
    addSNMPObject(new SNMPOctetString(community != nullptr ? community : ""));
    addSNMPObject(pdu);
}

SNMPMessage::SNMPMessage(const ByteArray *contents) : SNMPSequence(TAG_MESSAGE, contents) {}

SNMPPDU *SNMPMessage::getPDU() const
{
    // Null when the third element is not of this type.
    return dynamic_cast<SNMPPDU *>(getSNMPObjectAt(2));
}

SNMPTrapPDU *SNMPMessage::getTrapPDU() const
{
    return dynamic_cast<SNMPTrapPDU *>(getSNMPObjectAt(2));
}

void SNMPMessage::getCommunityName(ByteArray *out) const
{
    if (out == nullptr) {
        return;
    }
    const auto *community = dynamic_cast<const SNMPOctetString *>(getSNMPObjectAt(1));
    if (community != nullptr) {
        community->toString(out);
    } else {
        // Emptied rather than left with stale bytes when element 1 is no octet string.
        out->empty();
    }
}
