/*
 * Holds a byte string and writes it back as one TLV under its own tag. SNMPIPAddress reuses that
 * storage under tag 0x40: from text it stores bytes only after isDottedQuad accepts the text, and
 * then parseIPAddress appends one byte per piece; from decoded contents it takes only exactly four
 * bytes. forEachPiece splits text on dots and blanks for both the check and the parse, so both see
 * the same pieces.
 */
#include "snmp/SNMPOctetString.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "snmp/SNMPBERCodec.h"

namespace {
constexpr unsigned char TAG_OCTET_STRING = 0x04;
constexpr unsigned char TAG_IP_ADDRESS = 0x40;
constexpr int IP_ADDRESS_LENGTH = 4;

// Calls visit for each dot- or blank-separated piece of text, skipping empty
// pieces; stops early when visit returns false.
template <typename Visit> void forEachPiece(const char *text, Visit visit)
{
    if (text == nullptr) {
        return;
    }
    const char *p = text;
    while (*p != '\0') {
        // Runs of separators are skipped together, so "10..0.0.1" still gives the four pieces 10,
        // 0, 0 and 1.
        size_t skip = strspn(p, ". ");
        p += skip;
        size_t len = strcspn(p, ". ");
        // Reached only after trailing separators; for "1.2." the loop stops here with two pieces.
        if (len == 0) {
            break;
        }
        if (!visit(std::string(p, len))) {
            return;
        }
        p += len;
    }
}

bool isDottedQuad(const char *text)
{
    int pieces = 0;
    bool valid = true;
    forEachPiece(text, [&](const std::string &piece) {
        valid = ++pieces <= IP_ADDRESS_LENGTH && piece.size() <= 3 &&
                piece.find_first_not_of("0123456789") == std::string::npos && atoi(piece.c_str()) <= 255;
        return valid;
    });
    // An empty or null text visits no piece and leaves valid true, so the count of four decides;
    // "1.2.3" fails here.
    return valid && pieces == IP_ADDRESS_LENGTH;
}
}  // namespace

SNMPOctetString::SNMPOctetString() : SNMPObject(TAG_OCTET_STRING) {}

SNMPOctetString::SNMPOctetString(const char *text) : SNMPObject(TAG_OCTET_STRING)
{
    m_value.append(text);
}

SNMPOctetString::SNMPOctetString(const ByteArray *contents) : SNMPObject(TAG_OCTET_STRING)
{
    m_value.copy(contents);
}

SNMPOctetString::SNMPOctetString(unsigned char tag) : SNMPObject(tag) {}

void SNMPOctetString::toString(ByteArray *out) const
{
    if (out != nullptr) {
        out->copy(&m_value);
    }
}

void SNMPOctetString::getBEREncoding(ByteArray *out) const
{
    SNMPBERCodec::encodeTLV(m_tag, &m_value, out);
}

SNMPIPAddress::SNMPIPAddress() : SNMPOctetString(TAG_IP_ADDRESS)
{
    m_value.append('\0');
}

SNMPIPAddress::SNMPIPAddress(const char *text) : SNMPOctetString(TAG_IP_ADDRESS)
{
    // Rejected text leaves m_value empty, so the address encodes as a tag-0x40 TLV with no
    // contents.
    if (isDottedQuad(text)) {
        parseIPAddress(text, &m_value);
    }
}

SNMPIPAddress::SNMPIPAddress(const ByteArray *contents) : SNMPOctetString(TAG_IP_ADDRESS)
{
    // Any other length, or null, leaves the address empty rather than holding a wrong number of
    // octets.
    if (contents != nullptr && contents->getLength() == IP_ADDRESS_LENGTH) {
        m_value.copy(contents);
    }
}

int SNMPIPAddress::parseIPAddress(const char *text, ByteArray *out)
{
    int pieces = 0;
    forEachPiece(text, [&](const std::string &piece) {
        ++pieces;
        if (out != nullptr) {
            // No range check here; the constructor calls this only on text that isDottedQuad
            // accepted, so each value there fits a byte.
            out->append(static_cast<char>(strtol(piece.c_str(), nullptr, 10)));
        }
        return true;
    });
    return pieces;
}
