/*
 * Keeps an ordered list of owned child objects. Encoding concatenates each child's TLV into one
 * contents buffer and wraps it under the sequence's tag. Decoding walks the contents TLV by TLV
 * through the codec. PDUs pass their own tag, while plain sequences, lists and pairs use 0x30.
 */
#include "snmp/SNMPSequence.h"

#include "snmp/SNMPBERCodec.h"

namespace {
constexpr unsigned char TAG_SEQUENCE = 0x30;
}  // namespace

SNMPSequence::SNMPSequence() : SNMPObject(TAG_SEQUENCE) {}

SNMPSequence::SNMPSequence(const ByteArray *contents) : SNMPSequence(TAG_SEQUENCE, contents) {}

SNMPSequence::SNMPSequence(unsigned char tag) : SNMPObject(tag) {}

// Elements are decoded here, so a subclass built from contents is filled before its own
// constructor body runs.
SNMPSequence::SNMPSequence(unsigned char tag, const ByteArray *contents) : SNMPObject(tag)
{
    extractFromBEREncoding(contents);
}

void SNMPSequence::addSNMPObject(SNMPObject *object)
{
    // A null is dropped and later elements move up one position: SNMPVariablePair(nullptr, v) puts
    // v at index 0.
    if (object != nullptr) {
        m_items.emplace_back(object);
    }
}

SNMPObject *SNMPSequence::getSNMPObjectAt(int index) const
{
    if (index < 0 || index >= getLength()) {
        return nullptr;
    }
    return m_items[static_cast<size_t>(index)].get();
}

void SNMPSequence::getBEREncoding(ByteArray *out) const
{
    ByteArray contents;
    for (const auto &item : m_items) {
        const int before = contents.getLength();
        item->getBEREncoding(&contents);
        // A child that fails appends nothing, so the whole sequence is skipped and out is left
        // untouched.
        if (contents.getLength() == before) {
            return;  // every TLV has at least two bytes: this one did not fit
        }
    }
    SNMPBERCodec::encodeTLV(m_tag, &contents, out);
}

void SNMPSequence::extractFromBEREncoding(const ByteArray *contents)
{
    if (contents == nullptr) {
        return;
    }
    int offset = 0;
    while (offset < contents->getLength()) {
        SNMPTLV tlv;
        if (!SNMPBERCodec::extractNextTLV(contents, offset, &tlv)) {
            // A malformed element ends decoding; the elements already added are kept.
            break;
        }
        // A null result from extractEncoding would be dropped by addSNMPObject, shifting the
        // positions of later elements.
        addSNMPObject(SNMPBERCodec::extractEncoding(&tlv));
        // totalLength covers tag, length and contents, so offset lands on the next TLV.
        offset += tlv.totalLength;
    }
}

SNMPVarBindList::SNMPVarBindList() : SNMPSequence(TAG_SEQUENCE) {}

SNMPVarBindList::SNMPVarBindList(const ByteArray *contents) : SNMPSequence(TAG_SEQUENCE, contents) {}

SNMPVariablePair::SNMPVariablePair(SNMPObjectIdentifier *oid, SNMPObject *value) : SNMPSequence(TAG_SEQUENCE)
{
    addSNMPObject(oid);
    addSNMPObject(value);
}

SNMPVariablePair::SNMPVariablePair(const ByteArray *contents) : SNMPSequence(TAG_SEQUENCE, contents) {}
