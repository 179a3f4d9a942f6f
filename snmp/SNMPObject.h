// Roots of the SNMP object model.
#pragma once

#include "snmp/ByteArray.h"

// Objects of the model own their children through raw pointers handed over
// at construction, so they are neither copied nor assigned.
class Object {
public:
    Object() = default;
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;
    virtual ~Object() = default;
};

class SNMPObject : public Object {
public:
    unsigned char getTag() const { return m_tag; }
    // Appends the object's complete TLV to out. When the TLV does not fit,
    // nothing at all is appended, so out never holds a truncated encoding.
    virtual void getBEREncoding(ByteArray *out) const = 0;

protected:
    explicit SNMPObject(unsigned char tag) : m_tag(tag) {}

    unsigned char m_tag;
};
