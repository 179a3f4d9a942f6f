/*
 * Tests the SNMP BER decoder: single objects turned by DecodeHex into a Describe string, one case
 * per tag and edge, then a whole GetRequest and a whole Trap message parsed through extractNextTLV
 * and SNMPMessage and encoded back to the same hex. Further cases build the PDU and list classes
 * straight from content bytes, and check that accessors on structures lacking their elements
 * answer with zero or null.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "snmp/SNMP.h"
#include "tests/snmp/SnmpDescribe.h"
#include "tests/snmp/SnmpTestUtil.h"

namespace {

// A GetRequest of version 0 with community "public", request id 1 and one variable binding of OID
// 1.3.6.1.2.1.1.1.0 to Integer 0; its outer length 0x27, that is 39, plus two header bytes gives
// the 41 checked below.
const char kGetRequest[] = "30 27 02 01 00 04 06 70 75 62 6C 69 63 A0 1A 02 01 01 02 01 00 02 01 00 30 0F 30 0D "
                           "06 08 2B 06 01 02 01 01 01 00 02 01 00";
const char kTrap[] = "30 35 02 01 00 04 06 70 75 62 6C 69 63 A4 28 06 06 2B 06 01 04 01 63 40 04 0A 00 00 01 02 01 "
                     "06 02 01 02 43 01 64 30 0F 30 0D 06 07 2B 06 01 04 01 63 01 04 02 68 69";

struct DecodeCase {
    const char *hex;
    const char *decoded;
};

TEST(BerDecode, ObjectsByTag)
{
    // One-byte C8 reads as 200 but four FF bytes as -1; 2B is 40*1+3, so 1.3; 81 48 is 128+72, so
    // 200; 90 80 80 80 4F is 2^32+79, less 80 for the first arc, 4294967295, while 50 in its place
    // leaves 2^32, too big, so the OID is dropped; an IPAddress needs exactly four bytes.
    const DecodeCase cases[] = {
        {"02 01 FF", "Integer 255"},
        {"02 01 C8", "Integer 200"},
        {"02 04 FF FF FF FF", "Integer -1"},
        {"02 05 01 00 00 00 07", "Integer 7"},  // kept to 32 bits
        {"02 00", "Integer 0"},
        {"47 01 05", "UInteger32 5"},
        {"43 02 01 00", "TimeTicks 256"},
        {"04 02 68 69", "OctetString [68 69]"},
        {"04 81 03 61 62 63", "OctetString [61 62 63]"},
        {"04 83 00 00 01 7A", "OctetString [7A]"},  // length octets with leading zeros
        {"40 04 C0 A8 00 01", "IPAddress [C0 A8 00 01]"},
        {"40 03 01 02 03", "IPAddress []"},
        {"40 05 01 02 03 04 05", "IPAddress []"},
        {"06 03 2B 06 01", "OID 1.3.6.1"},
        {"06 08 2B 06 01 02 01 01 01 00", "OID 1.3.6.1.2.1.1.1.0"},
        {"06 03 2B 81 48", "OID 1.3.200"},
        {"06 00", "OID "},
        {"06 02 81 80", "OID "},          // no sub-identifier is ever finished
        {"06 03 2B 06 86", "OID 1.3.6"},  // unfinished trailing sub-identifier
        {"06 01 28", "OID 1.0"},
        {"06 01 4F", "OID 1.39"},
        {"06 01 50", "OID 2.0"},
        {"06 03 81 34 03", "OID 2.100.3"},  // first sub-identifier above 127
        {"06 06 2B 8F FF FF FF 7F", "OID 1.3.4294967295"},
        // A component over 32 bits would name another object when cut: the
        // identifier is left out whole, wherever the component stands.
        {"06 0C 2B 06 01 02 01 01 90 80 80 80 01 00", "OID "},  // 1.3.6.1.2.1.1.4294967297.0
        {"06 06 2B 90 80 80 80 00", "OID "},
        {"06 0D 2B 81 80 80 80 80 80 80 80 80 80 00 01", "OID "},  // past 64 bits
        {"06 05 90 80 80 80 4F", "OID 2.4294967295"},              // the first sub-identifier holds 80 more
        {"06 05 90 80 80 80 50", "OID "},
        {"06 07 2B 80 80 80 80 80 01", "OID 1.3.1"},  // leading zero groups change no value
        {"05 00", "Null"},
        {"44 02 01 02", "Null"},
        {"30 00", "Sequence 30 { }"},
        {"30 06 02 01 05 05 00 FF", "Sequence 30 { Integer 5, Null }"},
        {"A2 03 02 01 09", "Sequence A2 { Integer 9 }"},
        {"A4 02 06 00", "Sequence A4 { OID  }"},
        {"41 02 01 02", "Unknown 41 [01 02]"},
        {"42 01 07", "Unknown 42 [07]"},
        {"00 00", "Unknown 00 []"},
    };
    // Each case is decoded from its hex and described, and the hex shows in the failure message.
    for (const auto &c : cases) {
        EXPECT_EQ(DecodeHex(c.hex), c.decoded) << c.hex;
    }
}

TEST(BerDecode, GetRequestMessage)
{
    ByteArray buffer;
    FromHex(kGetRequest, &buffer);
    SNMPTLV tlv;
    // The outer sequence starts at offset 0; its contents in tlv.value are what SNMPMessage
    // parses.
    ASSERT_TRUE(SNMPBERCodec::extractNextTLV(&buffer, 0, &tlv));
    EXPECT_EQ(tlv.tag, 0x30);
    EXPECT_EQ(tlv.totalLength, 41);
    SNMPMessage message(&tlv.value);

    ByteArray community;
    message.getCommunityName(&community);
    EXPECT_EQ(Text(community), "public");
    EXPECT_EQ(message.getTrapPDU(), nullptr);
    SNMPPDU *pdu = message.getPDU();
    ASSERT_NE(pdu, nullptr);
    EXPECT_EQ(pdu->getPDUType(), 0xA0);
    EXPECT_EQ(pdu->getRequestID(), 1);
    EXPECT_EQ(pdu->getErrorStatus(), 0);
    EXPECT_EQ(pdu->getErrorIndex(), 0);
    SNMPSequence *list = pdu->getVarBindList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Describe(list), "Sequence 30 { Sequence 30 { OID 1.3.6.1.2.1.1.1.0, Integer 0 } }");

    // Encoding the parsed message gives back the input byte for byte.
    EXPECT_EQ(Encode(message), kGetRequest);
}

TEST(BerDecode, TrapMessage)
{
    ByteArray buffer;
    FromHex(kTrap, &buffer);
    SNMPTLV tlv;
    ASSERT_TRUE(SNMPBERCodec::extractNextTLV(&buffer, 0, &tlv));
    SNMPMessage message(&tlv.value);
    EXPECT_EQ(message.getPDU(), nullptr);
    SNMPTrapPDU *trap = message.getTrapPDU();
    ASSERT_NE(trap, nullptr);
    EXPECT_EQ(Describe(trap->getEnterpriseOID()), "OID 1.3.6.1.4.1.99");
    EXPECT_EQ(Describe(trap->getAgentAddress()), "IPAddress [0A 00 00 01]");
    EXPECT_EQ(trap->getGenericTrap(), 6);
    EXPECT_EQ(trap->getSpecificTrap(), 2);
    EXPECT_EQ(trap->getTimestamp(), 100);
    EXPECT_EQ(Describe(trap->getVarBindList()),
              "Sequence 30 { Sequence 30 { OID 1.3.6.1.4.1.99.1, OctetString [68 69] } }");
    EXPECT_EQ(Encode(message), kTrap);
}

TEST(BerDecode, DecodingConstructorsReadContents)
{
    ByteArray contents;
    FromHex("02 01 05 30 03 02 01 01", &contents);
    const char decoded[] = "Sequence 30 { Integer 5, Sequence 30 { Integer 1 } }";
    // The same contents describe alike as a variable pair and as a binding list.
    EXPECT_EQ(Describe(std::make_unique<SNMPVariablePair>(&contents).get()), decoded);
    EXPECT_EQ(Describe(std::make_unique<SNMPVarBindList>(&contents).get()), decoded);
    FromHex("02 01 2A", &contents);
    // The PDU constructor takes the content bytes and the tag apart, and reads the request id from
    // the first element.
    EXPECT_EQ(SNMPPDU(&contents, 0xA2).getRequestID(), 42);
    EXPECT_EQ(SNMPPDU(&contents, 0xA2).getPDUType(), 0xA2);
}

// A PDU or message that lacks elements, or holds others in their place,
// answers with zero and null instead of reading what is not there.
TEST(BerDecode, AccessorsOfIncompleteStructures)
{
    ByteArray contents;
    // Contents holding one octet string where the PDU expects integers and a list.
    FromHex("04 01 61", &contents);
    SNMPPDU pdu(&contents, 0xA2);
    EXPECT_EQ(pdu.getRequestID(), 0);
    EXPECT_EQ(pdu.getErrorStatus(), 0);
    EXPECT_EQ(pdu.getErrorIndex(), 0);
    EXPECT_EQ(pdu.getVarBindList(), nullptr);

    SNMPTrapPDU trap(&contents);
    EXPECT_EQ(trap.getEnterpriseOID(), nullptr);
    EXPECT_EQ(trap.getAgentAddress(), nullptr);
    EXPECT_EQ(trap.getTimestamp(), 0);
    EXPECT_EQ(trap.getVarBindList(), nullptr);

    // Two integers and nothing after them: no community string and no PDU; the community buffer is
    // seeded with "stale" to show that it gets cleared.
    FromHex("02 01 00 02 01 07", &contents);
    SNMPMessage message(&contents);
    ByteArray community;
    community.append("stale");
    message.getCommunityName(&community);
    EXPECT_EQ(community.getLength(), 0);
    EXPECT_EQ(message.getPDU(), nullptr);
    EXPECT_EQ(message.getTrapPDU(), nullptr);

    // A message built from a null buffer has length 0.
    SNMPMessage empty(static_cast<const ByteArray *>(nullptr));
    EXPECT_EQ(empty.getLength(), 0);
}

}  // namespace
