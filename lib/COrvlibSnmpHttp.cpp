// The controller's own SNMP agent (command 0x1E) and web server (frames of
// command 0x16 inside a raw pass-through), reached through the controller
// channel instead of the network. Every reply is checked before it is
// decoded: a short, empty or malformed reply gives a status, never a read
// past what arrived.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "lib/COrvlib.h"
#include "lib/OrvTrace.h"
#include "snmp/SNMP.h"
#include "wire/PassThrough.h"

namespace {

// Storage the operations return pointers into; each call overwrites it.
char gOidBuf[ORV_OID_TEXT_SIZE];
// Holds the community of the latest OrvSNMPWithOid call; a name of up to 63 characters fits with
// its terminating zero.
char defCommunity[64];
// The last integer value, whose address OrvSNMPWithOid hands out through *value; the next call
// overwrites it.
int32_t long_ret;
// The last octet-string value plus a terminating zero, handed out the same way; a string of up to
// 255 bytes fits.
char string[256];

constexpr char kDefaultCommunity[] = "public";
constexpr unsigned char kTagInteger = 0x02;
constexpr unsigned char kTagOctetString = 0x04;
constexpr unsigned char kTagSequence = 0x30;
constexpr unsigned char kPduGet = 0xA0;
constexpr unsigned char kPduGetNext = 0xA1;
constexpr unsigned char kPduResponse = 0xA2;
// The only request id sent, and the only one DecodeReply accepts in a response, so a reply to some
// other request is rejected.
constexpr int kRequestId = 1;
// The largest component that fits 32 unsigned bits; both conversions refuse anything above it.
constexpr unsigned long kMaxComponent = 0xFFFFFFFFul;

// The variable binding of a GetResponse that answers request id 1, or a
// status: ORV_INVALID_DATA for anything else, ORV_FAILURE for an agent error.
struct DecodedReply {
    std::unique_ptr<SNMPMessage> message;
    SNMPSequence *pair = nullptr;
};

// Checks each layer in turn before trusting the next: an outer SEQUENCE with a non-empty value,
// then a GetResponse carrying request id 1, a zero error status, and a first binding of at least
// two objects that starts with an object identifier. The message is kept in decoded because pair
// is reached through it.
uint32_t DecodeReply(const char *bytes, int length, DecodedReply &decoded)
{
    if (length <= 0) {
        return ORV_INVALID_DATA;
    }
    // The reply is copied into a ByteArray because the BER codec reads from that type rather than
    // from raw bytes.
    ByteArray buffer(length);
    if (!buffer.append(bytes, 0, length)) {
        return ORV_INVALID_DATA;
    }
    SNMPTLV tlv;
    if (!SNMPBERCodec::extractNextTLV(&buffer, 0, &tlv) || tlv.tag != kTagSequence || tlv.value.getLength() == 0) {
        return ORV_INVALID_DATA;
    }
    decoded.message = std::make_unique<SNMPMessage>(&tlv.value);
    SNMPPDU *pdu = decoded.message->getPDU();
    if (pdu == nullptr || pdu->getPDUType() != kPduResponse || pdu->getRequestID() != kRequestId) {
        return ORV_INVALID_DATA;
    }
    // A well-formed answer that reports an error is told apart from a malformed one by returning
    // ORV_FAILURE rather than ORV_INVALID_DATA.
    if (pdu->getErrorStatus() != 0) {
        return ORV_FAILURE;
    }
    SNMPSequence *list = pdu->getVarBindList();
    auto *pair = list == nullptr ? nullptr : dynamic_cast<SNMPSequence *>(list->getSNMPObjectAt(0));
    if (pair == nullptr || pair->getLength() < 2 ||
        dynamic_cast<SNMPObjectIdentifier *>(pair->getSNMPObjectAt(0)) == nullptr) {
        return ORV_INVALID_DATA;
    }
    decoded.pair = pair;
    return ORV_SUCCESS;
}

}  // namespace

char *SnmpUtilOidToA(long *oid, int *count)
{
    // The buffer is cleared first, so every refusal leaves an empty text, not the previous call's.
    std::memset(gOidBuf, 0, sizeof(gOidBuf));
    if (oid == nullptr || count == nullptr || *count <= 0 || *count > ORV_SNMP_MAX_OID_LEN) {
        return nullptr;
    }
    size_t used = 0;
    for (int i = 0; i < *count; ++i) {
        // A negative long would print as a huge unsigned number, so it is refused along with
        // values above 32 bits.
        if (oid[i] < 0 || static_cast<unsigned long>(oid[i]) > kMaxComponent) {
            std::memset(gOidBuf, 0, sizeof(gOidBuf));
            return nullptr;
        }
        // Every component except the last gets a trailing dot. For example, {1, 3, 6} with count 3
        // gives "1.3.6".
        const int written = std::snprintf(gOidBuf + used, sizeof(gOidBuf) - used, i + 1 < *count ? "%lu." : "%lu",
                                          static_cast<unsigned long>(oid[i]));
        // A cut text would name another object: refuse it whole.
        if (written < 0 || used + static_cast<size_t>(written) >= sizeof(gOidBuf)) {
            std::memset(gOidBuf, 0, sizeof(gOidBuf));
            return nullptr;
        }
        // used counts the characters written so far, so the next snprintf starts at the
        // terminating zero of the last one.
        used += static_cast<size_t>(written);
    }
    return gOidBuf;
}

int SnmpUtilStrToOid(char *text, long **oid)
{
    if (text == nullptr || oid == nullptr) {
        return 0;
    }
    long components[ORV_SNMP_MAX_OID_LEN];
    int count = 0;
    const char *at = text;
    // Only one leading dot is skipped; a second one fails the digit test below.
    if (*at == '.') {
        ++at;
    }
    // Every component up to the end of the text, zeros included: the .0 of
    // an instance is part of the name.
    for (;;) {
        // A component must begin with a digit, which rules out an empty component, a sign and
        // spaces. The count test runs before each component is read, so 128 components are
        // accepted and a 129th is refused.
        if (*at < '0' || *at > '9' || count == ORV_SNMP_MAX_OID_LEN) {
            return 0;
        }
        char *end = nullptr;
        errno = 0;
        // errno is cleared first so that an ERANGE set by strtoul tells overflow apart from a real
        // value.
        const unsigned long value = std::strtoul(at, &end, 10);
        if (errno != 0 || value > kMaxComponent) {
            return 0;
        }
        components[count++] = static_cast<long>(value);
        at = end;
        if (*at == '\0') {
            break;
        }
        // A trailing dot is refused too, because after the skip the loop finds '\0' where a digit
        // must start. For example, "1.2." returns 0.
        if (*at != '.') {
            return 0;
        }
        ++at;
    }
    // Nothing is stored through *oid until the whole text has parsed, so a failure leaves the
    // caller's pointer as it was.
    auto *array = static_cast<long *>(std::malloc(sizeof(long) * static_cast<size_t>(count)));
    if (array == nullptr) {
        return 0;
    }
    std::memcpy(array, components, sizeof(long) * static_cast<size_t>(count));
    *oid = array;
    return count;
}

// Sends an already encoded SNMP message with command ORV_CMD_SNMP and copies the reply into
// output. On a reply too large, *outputLength is still set to the received size, so the caller
// learns how much room was needed.
uint32_t COrvlib::OrvSNMP(char *data, int dataLength, char *output, int *outputLength)
{
    DbgPrint("In COrvlib::OrvSNMP");
    if (data == nullptr || output == nullptr || outputLength == nullptr || dataLength <= 0 || *outputLength < 0) {
        return ORV_PARAMETER_ERROR;
    }
    // capacity is captured before *outputLength is overwritten with the received count.
    const int capacity = *outputLength;
    std::unique_ptr<char[]> reply(new (std::nothrow) char[ORV_SNMP_REPLY_MAX]);
    if (!reply) {
        return ORV_ALLOC_FAILED;
    }
    int received = 0;
    const uint32_t status =
        OrvCmdReadWrite(ORV_CMD_SNMP, data, dataLength, reply.get(), ORV_SNMP_REPLY_MAX, received, 0);
    if (status != ORV_SUCCESS) {
        return status;
    }
    *outputLength = received;
    // The exchange copies nothing into a buffer the reply outgrows.
    if (received > ORV_SNMP_REPLY_MAX || received > capacity) {
        return ORV_BUFFER_TOO_SMALL;
    }
    if (received > 0) {
        std::memcpy(output, reply.get(), static_cast<size_t>(received));
    }
    return ORV_SUCCESS;
}

// Builds a Get (exact nonzero) or GetNext request for one object, exchanges it through OrvSNMP and
// decodes the answer. With GetNext the answered name is the following object, which is why it
// comes back separately in replyOid. replyOid needs room for ORV_SNMP_MAX_OID_LEN entries.
uint32_t COrvlib::OrvSNMPWithOid(long *requestOid, int *oidLength, unsigned char *community, long *replyOid,
                                 unsigned char *valueType, unsigned char **value, int *valueLength, unsigned char exact)
{
    DbgPrint("In COrvlib::OrvSNMPWithOid");
    if (requestOid == nullptr || oidLength == nullptr || replyOid == nullptr || valueType == nullptr ||
        valueLength == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    // A null community means "public".
    const char *name = community != nullptr ? reinterpret_cast<const char *>(community) : kDefaultCommunity;
    // The name must be shorter than defCommunity so that strcpy also has room for the terminating
    // zero.
    if (std::strlen(name) >= sizeof(defCommunity)) {
        return ORV_PARAMETER_ERROR;
    }
    std::strcpy(defCommunity, name);
    // The same oidLength later receives the reply's component count, so it is both input and
    // output.
    const char *oidText = SnmpUtilOidToA(requestOid, oidLength);
    if (oidText == nullptr) {
        return ORV_PARAMETER_ERROR;
    }

    auto *pair = new SNMPVariablePair(new SNMPObjectIdentifier(oidText), new SNMPInteger(0L));
    auto *list = new SNMPSequence();
    list->addSNMPObject(pair);
    // The binding pairs the name with an integer 0, and the whole request uses the fixed request
    // id that DecodeReply requires.
    auto *pdu = new SNMPPDU(exact != 0 ? kPduGet : kPduGetNext, kRequestId, 0, 0, list);
    SNMPMessage message(0, defCommunity, pdu);
    ByteArray encoded;
    message.getBEREncoding(&encoded);
    // An encoding of zero length means the message could not be encoded, and it is refused before
    // anything is sent.
    if (encoded.getLength() == 0) {
        return ORV_PARAMETER_ERROR;
    }

    char reply[1024];
    // Replies larger than this local 1024-byte buffer come back from OrvSNMP as
    // ORV_BUFFER_TOO_SMALL.
    int replyLength = sizeof(reply);
    uint32_t status = OrvSNMP(encoded.getArray(), encoded.getLength(), reply, &replyLength);
    if (status != ORV_SUCCESS) {
        return status;
    }
    DecodedReply decoded;
    status = DecodeReply(reply, replyLength, decoded);
    if (status != ORV_SUCCESS) {
        return status;
    }

    IntArray components;
    // DecodeReply has already confirmed with dynamic_cast that object 0 is an object identifier.
    static_cast<SNMPObjectIdentifier *>(decoded.pair->getSNMPObjectAt(0))->getIntArray(&components);
    // The count is bounded here so that the copy into replyOid writes at most ORV_SNMP_MAX_OID_LEN
    // entries.
    if (components.getLength() == 0 || components.getLength() > ORV_SNMP_MAX_OID_LEN) {
        return ORV_INVALID_DATA;
    }
    // DecodeReply required at least two objects, so index 1 exists.
    SNMPObject *object = decoded.pair->getSNMPObjectAt(1);
    if (object->getTag() == kTagOctetString) {
        ByteArray bytes;
        static_cast<SNMPOctetString *>(object)->toString(&bytes);
        // The limit is one below sizeof(string) to leave room for the terminating zero.
        if (bytes.getLength() >= static_cast<int>(sizeof(string))) {
            return ORV_BUFFER_TOO_SMALL;
        }
        std::memset(string, 0, sizeof(string));
        std::memcpy(string, bytes.getArray(), static_cast<size_t>(bytes.getLength()));
        *valueLength = bytes.getLength();
        if (value != nullptr) {
            *value = reinterpret_cast<unsigned char *>(string);
        }
    } else if (object->getTag() == kTagInteger) {
        // The integer is narrowed to 32 bits, so *valueLength is always 4 for this type.
        long_ret = static_cast<int32_t>(static_cast<SNMPInteger *>(object)->getValue());
        *valueLength = sizeof(long_ret);
        if (value != nullptr) {
            *value = reinterpret_cast<unsigned char *>(&long_ret);
        }
    }
    // For a tag other than octet string or integer, value and valueLength are left unchanged, but
    // the name and *valueType are still filled in.
    for (int i = 0; i < components.getLength(); ++i) {
        // Casting through uint32_t keeps a component such as 4294967295 from being read back as
        // negative.
        replyOid[i] = static_cast<long>(static_cast<uint32_t>(components[i]));
    }
    *oidLength = components.getLength();
    *valueType = object->getTag();
    return ORV_SUCCESS;
}

// Splits the request into pieces of at most ORV_HTTP_PIECE_MAX bytes, wraps each one as an
// ORV_CMD_HTTP_PIECE frame, and sends all of them in one raw exchange. It then checks the single
// reply frame and copies its body into response.
uint32_t COrvlib::OrvHttp(char *request, int requestLength, char *response, int *responseLength)
{
    DbgPrint("In COrvlib::OrvHttp");
    if (pInterface == nullptr) {
        return ORV_INVALID_INTERFACE;
    }
    // The size of the framed request is checked against the exchange buffer before anything is
    // allocated.
    if (request == nullptr || requestLength <= 0 || response == nullptr || responseLength == nullptr ||
        *responseLength < 0 || OrvHttpSendLength(requestLength) > ORV_EXCHANGE_BUFFER_SIZE) {
        return ORV_PARAMETER_ERROR;
    }
    const int capacity = *responseLength;
    *responseLength = 0;

    // The frames go back to back: a transport cuts the bytes into its own
    // transfer units, and gaps between frames would be sent as well.
    const int sendLength = OrvHttpSendLength(requestLength);
    std::unique_ptr<unsigned char[]> frames(new (std::nothrow) unsigned char[sendLength]);
    std::unique_ptr<unsigned char[]> reply(new (std::nothrow) unsigned char[ORV_HTTP_REPLY_MAX]);
    if (!frames || !reply) {
        return ORV_ALLOC_FAILED;
    }
    int placed = 0;
    // For example, a request of two and a half pieces becomes three frames, with the last one
    // carrying the remaining half.
    for (int at = 0; at < requestLength; at += ORV_HTTP_PIECE_MAX) {
        const int piece = std::min(ORV_HTTP_PIECE_MAX, requestLength - at);
        // placed adds up the frame sizes that OrvBuildRequest reports, and that sum is the number
        // of bytes sent.
        placed += OrvBuildRequest(frames.get() + placed, ORV_CMD_HTTP_PIECE, request + at, piece);
    }

    int received = 0;
    const uint32_t status =
        OrvCmdReadWrite(ORV_CMD_RAW, frames.get(), placed, reply.get(), ORV_HTTP_REPLY_MAX, received, 0);
    if (status != ORV_SUCCESS) {
        return status;
    }
    // A reply shorter than the frame overhead cannot even hold a header, so the header bytes are
    // not read.
    if (received < ORV_FRAME_OVERHEAD) {
        return ORV_READ_FAILED;
    }
    unsigned char *frame = reply.get();
    if (frame[0] != ORV_FRAME_HEAD0 || frame[1] != ORV_FRAME_HEAD1 || frame[2] != ORV_FRAME_HEAD2) {
        return ORV_INVALID_DATA;
    }
    int bodyLength = 0;
    if (OrvFrameBodyLength(frame) == ORV_EXTENDED_LENGTH_MARK) {
        // The frame-length probe has put "HTTP" over the 24-bit length, so the
        // transport's count is all that tells the frame's end.
        if (received < ORV_EXTENDED_MIN_BYTES || std::memcmp(frame + ORV_FRAME_BODY_OFFSET, "HTTP", 4) != 0) {
            return ORV_INVALID_DATA;
        }
        bodyLength = received - ORV_FRAME_OVERHEAD;
    } else {
        if (!OrvCkFrameValid(frame, received)) {
            return ORV_INVALID_DATA;
        }
        bodyLength = OrvFrameBodyLength(frame);
    }
    *responseLength = bodyLength;
    if (bodyLength > capacity) {
        return ORV_BUFFER_TOO_SMALL;
    }
    std::memcpy(response, frame + ORV_FRAME_BODY_OFFSET, static_cast<size_t>(bodyLength));
    return ORV_SUCCESS;
}
