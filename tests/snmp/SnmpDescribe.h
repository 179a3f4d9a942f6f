// One-line text of a decoded object, so decoding tables can state results plainly.
#pragma once

#include <memory>
#include <string>

#include "snmp/SNMP.h"
#include "tests/snmp/SnmpTestUtil.h"

// Labels the object by its dynamic type and prints its value. Sequences recurse over their
// elements, so an empty one prints as Sequence 30 { }.
inline std::string Describe(const SNMPObject *object)
{
    if (object == nullptr) {
        return "null";
    }
    ByteArray bytes;
    if (auto *oid = dynamic_cast<const SNMPObjectIdentifier *>(object)) {
        oid->toString(&bytes);
        return "OID " + Text(bytes);
    }
    // Objects that reach this branch with tag 0x43 or 0x47 are labelled TimeTicks or UInteger32;
    // every other tag here is labelled Integer.
    if (auto *integer = dynamic_cast<const SNMPInteger *>(object)) {
        const unsigned char tag = object->getTag();
        const char *kind = tag == 0x43 ? "TimeTicks " : tag == 0x47 ? "UInteger32 " : "Integer ";
        return kind + std::to_string(integer->getValue());
    }
    if (auto *octets = dynamic_cast<const SNMPOctetString *>(object)) {
        octets->toString(&bytes);
        // The label is IPAddress when the object is also an SNMPIPAddress; the contents print as
        // hex either way.
        return (dynamic_cast<const SNMPIPAddress *>(object) ? "IPAddress [" : "OctetString [") + Hex(bytes) + "]";
    }
    if (dynamic_cast<const SNMPNull *>(object) != nullptr) {
        return "Null";
    }
    if (auto *unknown = dynamic_cast<const SNMPUnknownObject *>(object)) {
        unknown->toString(&bytes);
        char tag[8];
        // The tag prints as two uppercase hex digits, such as 41.
        snprintf(tag, sizeof(tag), "%02X", object->getTag());
        return std::string("Unknown ") + tag + " [" + Hex(bytes) + "]";
    }
    if (auto *sequence = dynamic_cast<const SNMPSequence *>(object)) {
        char tag[8];
        snprintf(tag, sizeof(tag), "%02X", object->getTag());
        std::string text = std::string("Sequence ") + tag + " {";
        for (int i = 0; i < sequence->getLength(); ++i) {
            text += (i == 0 ? " " : ", ") + Describe(sequence->getSNMPObjectAt(i));
        }
        return text + " }";
    }
    // Any other type prints as ?, so a decoding table shows the mismatch.
    return "?";
}

// Splits the first TLV of hex and decodes it; "malformed" when it is not whole.
inline std::string DecodeHex(const std::string &hex)
{
    // Capacity 1024, so inputs longer than the default 512 bytes still load.
    ByteArray buffer(1024);
    FromHex(hex, &buffer);
    SNMPTLV tlv;
    if (!SNMPBERCodec::extractNextTLV(&buffer, 0, &tlv)) {
        return "malformed";
    }
    std::unique_ptr<SNMPObject> object(SNMPBERCodec::extractEncoding(&tlv));
    return Describe(object.get());
}
