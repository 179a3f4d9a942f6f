/*
 * Drives the BER splitter and decoder with random and damaged input and checks only structural
 * rules. Each split must stay inside the buffer and make progress, decoding must yield an object,
 * whole TLVs must re-encode stably, and the message accessors must run on any contents. One test
 * feeds short byte strings biased towards known tags and length forms; the other truncates and
 * mutates real encoded messages. Fixed seeds keep every run reproducible, and each failure reports
 * its iteration, cut or mutation number.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "snmp/SNMP.h"
#include "tests/snmp/SnmpTestUtil.h"

namespace {

// Encodes what was decoded; a second round must give the same bytes again,
// since every decoded value has one encoding.
void CheckStableReencoding(const SNMPObject &decoded)
{
    ByteArray first;
    decoded.getBEREncoding(&first);
    if (first.getLength() == 0) {
        return;  // too large to encode into one buffer
    }
    SNMPTLV tlv;
    ASSERT_TRUE(SNMPBERCodec::extractNextTLV(&first, 0, &tlv)) << Hex(first);
    // The re-encoding must be a single TLV spanning the whole output, with nothing after it.
    ASSERT_EQ(tlv.totalLength, first.getLength()) << Hex(first);
    // A second decode and encode must then match the first encoding byte for byte.
    std::unique_ptr<SNMPObject> again(SNMPBERCodec::extractEncoding(&tlv));
    ByteArray second;
    again->getBEREncoding(&second);
    ASSERT_EQ(Hex(second), Hex(first));
}

// Walks every TLV of the buffer, checking that splitting stays inside it,
// and decodes each one, also as a message so the accessors run on it.
void DecodeAll(const ByteArray &buffer)
{
    int offset = 0;
    while (offset < buffer.getLength()) {
        SNMPTLV tlv;
        const bool whole = SNMPBERCodec::extractNextTLV(&buffer, offset, &tlv);
        // A zero total length would loop forever at the same offset.
        ASSERT_GT(tlv.totalLength, 0);
        ASSERT_LE(tlv.totalLength, buffer.getLength() - offset);
        std::unique_ptr<SNMPObject> object(SNMPBERCodec::extractEncoding(&tlv));
        ASSERT_NE(object, nullptr);
        // Only whole TLVs are checked for stable re-encoding, since a failed split leaves the
        // contents empty.
        if (whole) {
            CheckStableReencoding(*object);
        }
        // The TLV's contents are parsed again as the body of a message. The accessors' results are
        // ignored; only reaching them without a fault matters.
        SNMPMessage message(&tlv.value);
        ByteArray community;
        message.getCommunityName(&community);
        if (SNMPPDU *pdu = message.getPDU()) {
            pdu->getRequestID();
            if (SNMPSequence *list = pdu->getVarBindList()) {
                list->getSNMPObjectAt(0);
            }
        }
        if (SNMPTrapPDU *trap = message.getTrapPDU()) {
            trap->getTimestamp();
            trap->getEnterpriseOID();
        }
        offset += tlv.totalLength;
    }
}

// Bytes biased towards the tags and length forms the decoder knows.
std::string RandomBer(std::mt19937 &rng)
{
    static const unsigned char interesting[] = {0x02, 0x04, 0x05, 0x06, 0x30, 0x40, 0x43, 0x44, 0x47, 0xA0,
                                                0xA1, 0xA2, 0xA3, 0xA4, 0x80, 0x81, 0x82, 0x84, 0xFF, 0x00};
    std::uniform_int_distribution<int> length(0, 64);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> small(0, 12);
    std::string bytes;
    // The string is 0 to 64 bytes long. Of every 256 draws, 100 pick from the table (p % 20), 80
    // pick a small value 0..12 that suits short lengths and integers, and the rest pick any byte.
    for (int n = length(rng); n > 0; --n) {
        int p = byte(rng);
        if (p < 100) {
            bytes += static_cast<char>(interesting[static_cast<size_t>(p) % sizeof(interesting)]);
        } else if (p < 180) {
            bytes += static_cast<char>(small(rng));
        } else {
            bytes += static_cast<char>(byte(rng));
        }
    }
    return bytes;
}

ByteArray Buffer(const std::string &bytes)
{
    // Capacity 1024 leaves room for whole messages, and the counted append takes every byte, zeros
    // included.
    ByteArray buffer(1024);
    buffer.append(bytes.data(), 0, static_cast<int>(bytes.size()));
    return buffer;
}

TEST(BerFuzz, RandomBytesNeverFault)
{
    std::mt19937 rng(5172);
    for (int i = 0; i < 20000; ++i) {
        ASSERT_NO_FATAL_FAILURE(DecodeAll(Buffer(RandomBer(rng)))) << "iteration " << i;
    }
}

TEST(BerFuzz, TruncatedAndMutatedMessagesNeverFault)
{
    auto *list = new SNMPSequence();
    list->addSNMPObject(
        new SNMPVariablePair(new SNMPObjectIdentifier("1.3.6.1.4.1.200.1"), new SNMPOctetString("abc")));
    list->addSNMPObject(new SNMPVariablePair(new SNMPObjectIdentifier("1.3.6.1.2.1.1.3.0"), new SNMPTimeTicks(70000L)));
    // A request with two bindings and a trap without a list give two different layouts to damage.
    SNMPMessage request(0, "public", new SNMPPDU(0xA2, 9, 0, 0, list));
    SNMPMessage trap(0, "private",
                     new SNMPTrapPDU(new SNMPObjectIdentifier("1.3.6.1.4.1.99"), new SNMPIPAddress("10.0.0.1"), 6, 2,
                                     new SNMPTimeTicks(100)));
    std::mt19937 rng(917);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const SNMPMessage *message : {&request, &trap}) {
        ByteArray encoded;
        message->getBEREncoding(&encoded);
        const std::string whole(encoded.getArray(), static_cast<size_t>(encoded.getLength()));
        // Every prefix, from empty to whole, is decoded.
        for (size_t cut = 0; cut <= whole.size(); ++cut) {
            ASSERT_NO_FATAL_FAILURE(DecodeAll(Buffer(whole.substr(0, cut)))) << "cut " << cut;
        }
        for (int i = 0; i < 5000; ++i) {
            std::string mutated = whole;
            // One to three random bytes are overwritten, and about half the time the result is
            // also cut to a random length from 0 to its size.
            for (int flips = 1 + byte(rng) % 3; flips > 0; --flips) {
                mutated[static_cast<size_t>(byte(rng)) % mutated.size()] = static_cast<char>(byte(rng));
            }
            if (byte(rng) < 128) {
                mutated.resize(static_cast<size_t>(byte(rng)) % (mutated.size() + 1));
            }
            ASSERT_NO_FATAL_FAILURE(DecodeAll(Buffer(mutated))) << "mutation " << i;
        }
    }
}

}  // namespace
