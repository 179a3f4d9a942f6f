/*
 * Answers SNMPv1 messages carried inside a controller command, serving only the read-only MIB-II
 * system group. SimSnmpAnswer parses the message with the SNMP library's BER codec through
 * Elements and ReadBinding, and checks the version, community and PDU shape. It looks up each
 * binding in the static SystemGroup table with Find and builds the reply with the small BER
 * encoders Tlv, Integer, Text and EncodeOid. Any malformed message, wrong community or unhandled
 * PDU gets an empty result, which means no reply at all. Object values are computed from the
 * controller model each time they are asked for.
 */
#include "sim/engine/SimSnmpAgent.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "snmp/SNMPBERCodec.h"
#include "snmp/SNMPObjectIdentifier.h"
#include "wire/OrvFrame.h"
#include "wire/records/SetupRecords.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Oid = std::vector<uint32_t>;

constexpr uint8_t TAG_INTEGER = 0x02;
constexpr uint8_t TAG_OCTET_STRING = 0x04;
constexpr uint8_t TAG_OID = 0x06;
constexpr uint8_t TAG_SEQUENCE = 0x30;
constexpr uint8_t TAG_TIMETICKS = 0x43;
constexpr uint8_t PDU_GET = 0xA0;
constexpr uint8_t PDU_GET_NEXT = 0xA1;
constexpr uint8_t PDU_RESPONSE = 0xA2;
constexpr uint8_t PDU_SET = 0xA3;
constexpr int ERROR_TOO_BIG = 1;
constexpr int ERROR_NO_SUCH_NAME = 2;
constexpr size_t MAX_BINDINGS = 64;
constexpr int SYS_SERVICES = 72;  // application and end-to-end layers

// Standard BER, which Net-SNMP and every other manager expect: signed
// two's-complement integers, definite lengths.
Bytes Length(size_t n)
{
    // Lengths below 0x80 use the short form. Longer ones use a count byte with the top bit set,
    // then the length big-endian, so 300 (0x012C) becomes 82 01 2C.
    if (n < 0x80) {
        return {static_cast<uint8_t>(n)};
    }
    Bytes digits;
    for (; n > 0; n >>= 8) {
        digits.insert(digits.begin(), static_cast<uint8_t>(n & 0xFF));
    }
    digits.insert(digits.begin(), static_cast<uint8_t>(0x80 | digits.size()));
    return digits;
}

// Every encoder here, and the reply message itself, is built by nesting this tag, length and
// contents wrapper.
Bytes Tlv(uint8_t tag, const Bytes &contents)
{
    Bytes out{tag};
    Bytes length = Length(contents.size());
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}

Bytes Integer(uint8_t tag, int64_t value)
{
    // Bytes are taken from the low end until only sign bits remain. The do-loop always emits at
    // least one byte, so 0 encodes as 02 01 00. For 128 the byte is 0x80 and value ends at 0, so a
    // 00 pad is added, giving 02 02 00 80. For -129 the result is FF 7F.
    Bytes contents;
    do {
        contents.insert(contents.begin(), static_cast<uint8_t>(value & 0xFF));
        value >>= 8;
    } while (value != 0 && value != -1);
    // Keep the sign: a leading byte whose top bit disagrees gets a pad byte.
    if (value == 0 && (contents.front() & 0x80)) {
        contents.insert(contents.begin(), 0x00);
    } else if (value == -1 && !(contents.front() & 0x80)) {
        contents.insert(contents.begin(), 0xFF);
    }
    return Tlv(tag, contents);
}

Bytes Text(const std::string &text)
{
    // The octet string carries the raw characters, with no terminator.
    return Tlv(TAG_OCTET_STRING, Bytes(text.begin(), text.end()));
}

Bytes EncodeOid(const Oid &oid)
{
    Bytes contents;
    // Seven bits go in each byte, with the high bit set on every byte but the last, so 200 becomes
    // 81 48.
    auto base128 = [&contents](uint64_t value) {
        Bytes groups{static_cast<uint8_t>(value & 0x7F)};
        for (value >>= 7; value > 0; value >>= 7) {
            groups.insert(groups.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
        }
        contents.insert(contents.end(), groups.begin(), groups.end());
    };
    // The first two components share one subidentifier, 40*a+b, so 1.3 becomes 0x2B. oid[0] is
    // read unconditionally, so the OID must not be empty.
    base128(oid.size() > 1 ? uint64_t{oid[0]} * 40 + oid[1] : uint64_t{oid[0]} * 40);
    for (size_t i = 2; i < oid.size(); ++i) {
        base128(oid[i]);
    }
    return Tlv(TAG_OID, contents);
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A setup field read as text up to its first zero byte.
std::string FieldText(const CSimController &model, int field)
{
    std::vector<uint8_t> bytes = model.setup.Field(field);
    // A field with no zero byte is used whole.
    auto end = std::find(bytes.begin(), bytes.end(), 0);
    return std::string(bytes.begin(), end);
}

// The value is a function, so uptime and setup fields are read fresh on each request.
struct MibObject {
    Oid oid;
    std::function<Bytes(CSimController &)> value;
};

const Oid SYSTEM = {1, 3, 6, 1, 2, 1, 1};

// Scalar objects carry instance .0, so SystemOid(5) is 1.3.6.1.2.1.1.5.0.
Oid SystemOid(uint32_t object)
{
    Oid oid = SYSTEM;
    oid.push_back(object);
    oid.push_back(0);
    return oid;
}

// The system group of MIB-II, in OID order.
const std::vector<MibObject> &SystemGroup()
{
    // The table is built once, on first use. Find scans it in order, so entries must stay sorted
    // by OID for GET-NEXT to return the right object.
    static const std::vector<MibObject> objects = {
        {SystemOid(1),
         [](CSimController &m) {
             return Text(m.identity.product + " " + m.identity.model + ", Firmware " + m.identity.firmware);
         }},
        {SystemOid(2),
         [](CSimController &m) {
             return EncodeOid({1, 3, 6, 1, 4, 1, SIM_SNMP_ENTERPRISE, 1, m.ModelNumber()});
         }},
        {SystemOid(3),
         [](CSimController &m) {
             // Uptime is counted in hundredths of a second since powerOnMicros, so 90 s gives
             // 9000. Masking to 32 bits makes it wrap. Integer adds a 00 pad once bit 31 is set.
             const uint64_t centiseconds = (m.Clock().NowMicros() - m.powerOnMicros) / 10000;
             return Integer(TAG_TIMETICKS, static_cast<int64_t>(centiseconds & 0xFFFFFFFFu));
         }},
        {SystemOid(4), [](CSimController &m) { return Text(FieldText(m, SF_SNMP_CONTACT)); }},
        {SystemOid(5), [](CSimController &m) { return Text(FieldText(m, SF_SNMP_NAME)); }},
        {SystemOid(6), [](CSimController &m) { return Text(FieldText(m, SF_SNMP_LOCATION)); }},
        {SystemOid(7), [](CSimController &) { return Integer(TAG_INTEGER, SYS_SERVICES); }},
    };
    return objects;
}

// The TLVs of a constructed value, in order; nullopt unless the contents are
// exactly a run of complete TLVs.
std::optional<std::vector<SNMPTLV>> Elements(const ByteArray &contents)
{
    std::vector<SNMPTLV> elements;
    for (int at = 0; at < contents.getLength();) {
        SNMPTLV tlv;
        // A zero or negative total length would never advance the offset, so it counts as
        // malformed.
        if (!SNMPBERCodec::extractNextTLV(&contents, at, &tlv) || tlv.totalLength <= 0) {
            return std::nullopt;
        }
        at += tlv.totalLength;
        elements.push_back(tlv);
        // More than MAX_BINDINGS elements at any level rejects the whole message.
        if (elements.size() > MAX_BINDINGS) {
            return std::nullopt;
        }
    }
    return elements;
}

Bytes Raw(const SNMPTLV &tlv)
{
    // The length is re-encoded in minimal form, so an echoed item can differ from the sender's
    // bytes if the sender used a longer length form.
    const char *bytes = tlv.value.getArray();
    return Tlv(tlv.tag, Bytes(bytes, bytes + tlv.value.getLength()));
}

struct Binding {
    Oid oid;
    // False for an identifier that names no object at all: one with a
    // component over 2^32-1 (cut to 32 bits it would name another object).
    bool named = true;
    Bytes raw;  // the pair as it came, for answers that echo it
};

std::optional<Binding> ReadBinding(const SNMPTLV &pair)
{
    if (pair.tag != TAG_SEQUENCE) {
        return std::nullopt;
    }
    std::optional<std::vector<SNMPTLV>> parts = Elements(pair.value);
    // Each pair must be a SEQUENCE of exactly two TLVs, the first a non-empty OID. The value is
    // not inspected, because gets ignore it and sets are refused.
    if (!parts || parts->size() != 2 || (*parts)[0].tag != TAG_OID || (*parts)[0].value.getLength() == 0) {
        return std::nullopt;
    }
    SNMPObjectIdentifier decoded(&(*parts)[0].value);
    IntArray components;
    decoded.getIntArray(&components);
    Binding binding;
    for (int i = 0; i < components.getLength(); ++i) {
        binding.oid.push_back(static_cast<uint32_t>(components[i]));
    }
    // The decoder gives no components for contents it cannot represent.
    binding.named = components.getLength() > 0;
    binding.raw = Raw(pair);
    return binding;
}

const MibObject *Find(const Oid &oid, bool next)
{
    for (const MibObject &object : SystemGroup()) {
        // GET needs an exact match. GET-NEXT takes the first entry that is lexicographically
        // greater, so a request for 1.3.6.1.2.1.1 yields 1.3.6.1.2.1.1.1.0, and a request after
        // 7.0 yields nullptr.
        if (next ? oid < object.oid : oid == object.oid) {
            return &object;
        }
    }
    return nullptr;
}

Bytes Response(const SNMPTLV &community, const SNMPTLV &requestId, int error, int index, const Bytes &bindings)
{
    // The request id is echoed byte for byte. The error index is the 1-based position of the
    // failing binding, or 0 when there is no error. The outer message carries version 0 and the
    // request's community.
    const Bytes pdu = Tlv(PDU_RESPONSE, Concat({Raw(requestId), Integer(TAG_INTEGER, error),
                                                Integer(TAG_INTEGER, index), Tlv(TAG_SEQUENCE, bindings)}));
    return Tlv(TAG_SEQUENCE, Concat({Integer(TAG_INTEGER, 0), Raw(community), pdu}));
}

}  // namespace

std::string SimSnmpCommunity(const CSimController &model)
{
    std::string community = FieldText(model, SF_SNMP_COMMUNITY);
    // An unset community field falls back to "public".
    return community.empty() ? "public" : community;
}

std::vector<uint8_t> SimSnmpAnswer(CSimController &model, const uint8_t *message, size_t length)
{
    // An empty return means no reply is sent. Messages over the buffer bound are dropped before
    // parsing.
    if (message == nullptr || length == 0 || length > static_cast<size_t>(ByteArray::DEFAULT_SIZE) * 4) {
        return {};
    }
    ByteArray buffer(static_cast<int>(length));
    buffer.append(reinterpret_cast<const char *>(message), 0, static_cast<int>(length));
    SNMPTLV whole;
    // The outer SEQUENCE must span the whole message exactly, so trailing bytes cause a drop.
    if (!SNMPBERCodec::extractNextTLV(&buffer, 0, &whole) || whole.tag != TAG_SEQUENCE ||
        whole.totalLength != static_cast<int>(length)) {
        return {};
    }
    std::optional<std::vector<SNMPTLV>> top = Elements(whole.value);
    if (!top || top->size() != 3) {
        return {};
    }
    const SNMPTLV &version = (*top)[0];
    const SNMPTLV &community = (*top)[1];
    const SNMPTLV &pdu = (*top)[2];
    // SNMPv1 only; other versions are dropped as RFC 1157 has it.
    if (version.tag != TAG_INTEGER || version.value.getLength() != 1 || version.value[0] != 0 ||
        community.tag != TAG_OCTET_STRING) {
        return {};
    }
    const std::string given(community.value.getArray(), static_cast<size_t>(community.value.getLength()));
    // The comparison is byte-exact, including the length.
    if (given != SimSnmpCommunity(model)) {
        return {};
    }
    if (pdu.tag != PDU_GET && pdu.tag != PDU_GET_NEXT && pdu.tag != PDU_SET) {
        return {};
    }
    std::optional<std::vector<SNMPTLV>> fields = Elements(pdu.value);
    // The four fields are request id, error status, error index and bindings. Only the first and
    // last are checked or used.
    if (!fields || fields->size() != 4 || (*fields)[0].tag != TAG_INTEGER || (*fields)[3].tag != TAG_SEQUENCE) {
        return {};
    }
    std::optional<std::vector<SNMPTLV>> pairs = Elements((*fields)[3].value);
    if (!pairs) {
        return {};
    }
    std::vector<Binding> bindings;
    Bytes echoed;
    // One malformed binding drops the whole message rather than drawing an error reply. The raw
    // bytes are kept so error replies can echo them.
    for (const SNMPTLV &pair : *pairs) {
        std::optional<Binding> binding = ReadBinding(pair);
        if (!binding) {
            return {};
        }
        echoed.insert(echoed.end(), binding->raw.begin(), binding->raw.end());
        bindings.push_back(std::move(*binding));
    }

    // The system group is read-only: a set names no object it may change.
    if (pdu.tag == PDU_SET) {
        // A SET with bindings answers noSuchName at index 1. An empty SET answers success with no
        // bindings.
        return Response(community, (*fields)[0], bindings.empty() ? 0 : ERROR_NO_SUCH_NAME, bindings.empty() ? 0 : 1,
                        echoed);
    }
    Bytes answered;
    for (size_t i = 0; i < bindings.size(); ++i) {
        // Identifiers the decoder could not represent skip the lookup. The first binding with no
        // match ends the request with noSuchName at its position, echoing the request's bindings.
        const MibObject *object = bindings[i].named ? Find(bindings[i].oid, pdu.tag == PDU_GET_NEXT) : nullptr;
        if (object == nullptr) {
            return Response(community, (*fields)[0], ERROR_NO_SUCH_NAME, static_cast<int>(i + 1), echoed);
        }
        Bytes pair = Tlv(TAG_SEQUENCE, Concat({EncodeOid(object->oid), object->value(model)}));
        answered.insert(answered.end(), pair.begin(), pair.end());
    }
    Bytes response = Response(community, (*fields)[0], 0, 0, answered);
    // The too-big reply echoes the request's bindings in place of the answered values.
    if (response.size() > SIM_SNMP_MAX_RESPONSE) {
        return Response(community, (*fields)[0], ERROR_TOO_BIG, 0, echoed);
    }
    return response;
}

namespace {

void SnmpRequest(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    // An empty answer is passed on as empty data.
    response.Data(SimSnmpAnswer(model, request.params, request.length));
}

}  // namespace

void SimAddSnmpCommands(CSimCommandTable &table)
{
    // No SNMP request alters the model, so the command never marks it changed.
    table.Add({ORV_CMD_SNMP, SnmpRequest, SimNeverChanges, true});
}
