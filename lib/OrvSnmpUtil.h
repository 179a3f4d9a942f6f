// Object identifiers between arrays of numbers and dotted text, for the
// SNMP pass-through of COrvlib.
#pragma once

// The most components an object identifier may have.
constexpr int ORV_SNMP_MAX_OID_LEN = 128;
// The text buffer SnmpUtilOidToA returns.
constexpr int ORV_OID_TEXT_SIZE = 64;

// The components joined by '.', in a static 64-byte buffer that the next
// call overwrites. Null when oid or count is null, the count is not 1 to
// ORV_SNMP_MAX_OID_LEN, a component lies outside 0..4294967295, or the text
// would not fit the buffer.
char *SnmpUtilOidToA(long *oid, int *count);

// Reads dotted decimal text ("1.3.6.1.2.1.1.1.0", a leading dot allowed) to
// its end and stores a new array of the components (release it with free)
// through oid. Returns the number of components, or 0 with nothing stored
// when the text is not such an identifier (an empty or non-numeric
// component, one above 4294967295, more than ORV_SNMP_MAX_OID_LEN of them).
int SnmpUtilStrToOid(char *text, long **oid);
