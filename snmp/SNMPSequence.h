// SEQUENCE and the two sequences of variable bindings.
#pragma once

#include <memory>
#include <vector>

#include "snmp/ByteArray.h"
#include "snmp/SNMPObject.h"
#include "snmp/SNMPObjectIdentifier.h"

// A sequence owns its elements and destroys them with itself.
class SNMPSequence : public SNMPObject {
public:
    SNMPSequence();
    // Decodes TLV contents element by element; decoding stops at the first
    // element that is not a complete TLV, keeping those before it.
    explicit SNMPSequence(const ByteArray *contents);

    // Takes ownership; a null object is ignored.
    void addSNMPObject(SNMPObject *object);
    // Null when the index is out of range.
    SNMPObject *getSNMPObjectAt(int index) const;
    // The number of elements.
    int getLength() const { return static_cast<int>(m_items.size()); }
    // An element that does not fit leaves the whole sequence unwritten.
    void getBEREncoding(ByteArray *out) const override;

protected:
    explicit SNMPSequence(unsigned char tag);
    SNMPSequence(unsigned char tag, const ByteArray *contents);

    void extractFromBEREncoding(const ByteArray *contents);

private:
    std::vector<std::unique_ptr<SNMPObject>> m_items;
};

class SNMPVarBindList : public SNMPSequence {
public:
    SNMPVarBindList();
    explicit SNMPVarBindList(const ByteArray *contents);
};

class SNMPVariablePair : public SNMPSequence {
public:
    // Takes ownership of both.
    SNMPVariablePair(SNMPObjectIdentifier *oid, SNMPObject *value);
    explicit SNMPVariablePair(const ByteArray *contents);
};
