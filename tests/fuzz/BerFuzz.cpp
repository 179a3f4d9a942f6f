// The BER decoder: every TLV of the input is split off, decoded, encoded again
// (a second decoding must give the same bytes) and read as an SNMP message
// whose accessors and variable bindings are walked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "snmp/SNMP.h"

namespace {

void WalkObject(const SNMPObject *object, int depth)
{
    if (object == nullptr || depth > 8) {
        return;
    }
    ByteArray text(4096);
    if (auto *oid = dynamic_cast<const SNMPObjectIdentifier *>(object)) {
        oid->toString(&text);
    } else if (auto *octets = dynamic_cast<const SNMPOctetString *>(object)) {
        octets->toString(&text);
    } else if (auto *sequence = dynamic_cast<const SNMPSequence *>(object)) {
        for (int i = 0; i < sequence->getLength(); ++i) {
            WalkObject(sequence->getSNMPObjectAt(i), depth + 1);
        }
    }
}

void CheckStableReencoding(const SNMPObject &decoded)
{
    ByteArray first(0x10000);
    decoded.getBEREncoding(&first);
    if (first.getLength() == 0) {
        return;  // too large to encode into one buffer
    }
    SNMPTLV tlv;
    if (!SNMPBERCodec::extractNextTLV(&first, 0, &tlv) || tlv.totalLength != first.getLength()) {
        std::abort();  // our own encoding does not split back into one TLV
    }
    std::unique_ptr<SNMPObject> again(SNMPBERCodec::extractEncoding(&tlv));
    ByteArray second(0x10000);
    again->getBEREncoding(&second);
    if (second.getLength() != first.getLength() ||
        std::memcmp(second.getArray(), first.getArray(), static_cast<size_t>(first.getLength())) != 0) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0x8000) {
        return 0;
    }
    ByteArray buffer(static_cast<int>(size) + 1);
    buffer.append(reinterpret_cast<const char *>(data), 0, static_cast<int>(size));
    int offset = 0;
    while (offset < buffer.getLength()) {
        SNMPTLV tlv;
        const bool whole = SNMPBERCodec::extractNextTLV(&buffer, offset, &tlv);
        if (tlv.totalLength <= 0 || tlv.totalLength > buffer.getLength() - offset) {
            std::abort();  // a split that does not advance, or runs past the buffer
        }
        std::unique_ptr<SNMPObject> object(SNMPBERCodec::extractEncoding(&tlv));
        if (object == nullptr) {
            std::abort();
        }
        if (whole) {
            CheckStableReencoding(*object);
        }
        WalkObject(object.get(), 0);
        SNMPMessage message(&tlv.value);
        ByteArray community(256);
        message.getCommunityName(&community);
        if (SNMPPDU *pdu = message.getPDU()) {
            pdu->getRequestID();
            pdu->getErrorStatus();
            pdu->getErrorIndex();
            WalkObject(pdu->getVarBindList(), 0);
        }
        if (SNMPTrapPDU *trap = message.getTrapPDU()) {
            trap->getTimestamp();
            trap->getGenericTrap();
            WalkObject(trap->getEnterpriseOID(), 0);
            WalkObject(trap->getVarBindList(), 0);
        }
        offset += tlv.totalLength;
    }
    return 0;
}
