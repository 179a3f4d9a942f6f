/*
 * Checks the exact bytes the SNMP BER encoder writes. Most of it is a table of named cases, each
 * with a factory that builds a fresh object and the hex of its expected encoding. A
 * value-parameterized suite runs each row through Encode, which encodes into a default-capacity
 * buffer and renders the result as uppercase hex. Separate tests cover the short and long forms of
 * the length field, and the rule that an encoding which does not fit its output is left out whole.
 * Others check OID text and component round trips, address parsing and sequence indexing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "snmp/SNMP.h"
#include "tests/snmp/SnmpTestUtil.h"

namespace {

// One table row, whose name also becomes the generated test's name, so names must be unique and
// usable as identifiers.
struct EncodeCase {
    const char *name;
    // A factory rather than an object, so each test run builds and owns its own instance.
    std::function<std::unique_ptr<SNMPObject>()> make;
    const char *hex;
};

// Captures the constructor arguments by value, so the returned factory can be called any number of
// times and makes a new T on each call.
template <typename T, typename... Args> std::function<std::unique_ptr<SNMPObject>()> Make(Args... args)
{
    return [=] { return std::unique_ptr<SNMPObject>(new T(args...)); };
}

// Builds an SNMPUnknownObject from the two content bytes 01 02 and the tag 0x41, which the table
// expects written back unchanged as 41 02 01 02.
std::unique_ptr<SNMPObject> UnknownObject()
{
    ByteArray contents;
    FromHex("01 02", &contents);
    return std::make_unique<SNMPUnknownObject>(&contents, 0x41);
}

const EncodeCase kEncodeCases[] = {
    {"Integer0", Make<SNMPInteger>(0), "02 01 00"},
    {"Integer5", Make<SNMPInteger>(5), "02 01 05"},
    {"Integer200NoSignOctet", Make<SNMPInteger>(200), "02 01 C8"},
    {"Integer256", Make<SNMPInteger>(256L), "02 02 01 00"},
    {"IntegerMinus1", Make<SNMPInteger>(-1), "02 04 FF FF FF FF"},
    {"UInteger32Tag47", Make<SNMPUInteger32>(70000L), "47 03 01 11 70"},
    {"TimeTicks", Make<SNMPTimeTicks>(100), "43 01 64"},
    {"OctetString", Make<SNMPOctetString>("public"), "04 06 70 75 62 6C 69 63"},
    {"EmptyOctetString", Make<SNMPOctetString>(""), "04 00"},
    {"IPAddressFromText", Make<SNMPIPAddress>("10.0.0.1"), "40 04 0A 00 00 01"},
    {"IPAddressBlankSeparated", Make<SNMPIPAddress>("192 168 0 255"), "40 04 C0 A8 00 FF"},
    {"IPAddressDefault", Make<SNMPIPAddress>(), "40 01 00"},
    {"IPAddressThreePieces", Make<SNMPIPAddress>("10.0.0"), "40 00"},
    {"IPAddressFivePieces", Make<SNMPIPAddress>("1.2.3.4.5"), "40 00"},
    {"IPAddressPieceTooLarge", Make<SNMPIPAddress>("1.2.3.300"), "40 00"},
    {"IPAddressNotDecimal", Make<SNMPIPAddress>("1.2.x.4"), "40 00"},
    {"Oid", Make<SNMPObjectIdentifier>("1.3.6.1.2.1.1.1.0"), "06 08 2B 06 01 02 01 01 01 00"},
    {"OidMultiByteComponent", Make<SNMPObjectIdentifier>("1.3.200"), "06 03 2B 81 48"},
    {"OidLargeComponent", Make<SNMPObjectIdentifier>("1.3.4294967295"), "06 06 2B 8F FF FF FF 7F"},
    {"OidBlankSeparated", Make<SNMPObjectIdentifier>(" 1 3  6."), "06 02 2B 06"},
    {"OidOneComponent", Make<SNMPObjectIdentifier>("1"), "06 01 28"},
    {"OidEmpty", Make<SNMPObjectIdentifier>(""), "06 00"},
    // First sub-identifier of 128 or more goes base 128 like the others.
    {"OidFirstSubIdentifierAbove127", Make<SNMPObjectIdentifier>("2.100.3"), "06 03 81 34 03"},
    {"Null", Make<SNMPNull>(), "05 00"},
    {"EmptySequence", Make<SNMPSequence>(), "30 00"},
    {"EmptyVarBindList", Make<SNMPVarBindList>(), "30 00"},
    {"UnknownKeepsItsTag", UnknownObject, "41 02 01 02"},
    {"GetRequestMessage",
     [] {
         // The lengths nest as follows: the pair is 10+3 = 13 (0x0D), the list 15 (0x0F), the
         // PDU's three integers plus the list 26 (0x1A), and the message 3+8+28 = 39 (0x27).
         auto *list = new SNMPSequence();
         list->addSNMPObject(new SNMPVariablePair(new SNMPObjectIdentifier("1.3.6.1.2.1.1.1.0"), new SNMPInteger(0)));
         return std::unique_ptr<SNMPObject>(new SNMPMessage(0, "public", new SNMPPDU(0xA0, 1, 0, 0, list)));
     },
     "30 27 02 01 00 04 06 70 75 62 6C 69 63 A0 1A 02 01 01 02 01 00 02 01 00 30 0F 30 0D 06 08 2B 06 01 02 01 01 "
     "01 00 02 01 00"},
    {"PDUWithoutListGetsEmptyOne", [] { return std::unique_ptr<SNMPObject>(new SNMPPDU(0xA1, 7, 0, 0, nullptr)); },
     "A1 0B 02 01 07 02 01 00 02 01 00 30 00"},
    {"TrapMessage",
     [] {
         // Trap fields follow A4 in the order enterprise OID, agent address, generic number,
         // specific number, timestamp and list, as the expected bytes show.
         auto *list = new SNMPVarBindList();
         list->addSNMPObject(
             new SNMPVariablePair(new SNMPObjectIdentifier("1.3.6.1.4.1.99.1"), new SNMPOctetString("hi")));
         auto *trap = new SNMPTrapPDU(new SNMPObjectIdentifier("1.3.6.1.4.1.99"), new SNMPIPAddress("10.0.0.1"), 6, 2,
                                      new SNMPTimeTicks(100), list);
         return std::unique_ptr<SNMPObject>(new SNMPMessage(0, "public", trap));
     },
     "30 35 02 01 00 04 06 70 75 62 6C 69 63 A4 28 06 06 2B 06 01 04 01 63 40 04 0A 00 00 01 02 01 06 02 01 02 43 "
     "01 64 30 0F 30 0D 06 07 2B 06 01 04 01 63 01 04 02 68 69"},
    {"TrapWithoutListOrObjects",
     [] { return std::unique_ptr<SNMPObject>(new SNMPTrapPDU(nullptr, nullptr, 0, 0, nullptr)); },
     "A4 13 06 00 40 04 00 00 00 00 02 01 00 02 01 00 43 01 00 30 00"},
};

void PrintTo(const EncodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class BerEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(BerEncode, Bytes)
{
    EXPECT_EQ(Encode(*GetParam().make()), GetParam().hex);
}

INSTANTIATE_TEST_SUITE_P(Cases, BerEncode, ::testing::ValuesIn(kEncodeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Lengths below 128 take one byte. Longer ones take 0x80 plus the count of the big-endian bytes
// that follow, so 300 = 0x012C gives 82 01 2C.
TEST(BerEncodeLength, ShortAndLongForms)
{
    const struct {
        int length;
        const char *hex;
    } cases[] = {
        {0, "00"},         {127, "7F"},       {128, "81 80"},         {255, "81 FF"},
        {256, "82 01 00"}, {300, "82 01 2C"}, {65536, "83 01 00 00"}, {0x1000000, "84 01 00 00 00"},
    };
    for (const auto &c : cases) {
        ByteArray out;
        SNMPBERCodec::encodeLength(c.length, &out);
        EXPECT_EQ(Hex(out), c.hex) << c.length;
    }
}

// An encoding that does not fit is left out whole rather than cut short.
TEST(BerEncodeCapacity, TlvIsWrittenWholeOrNotAtAll)
{
    const std::string fits(508, 'x');  // 04 82 01 FC + 508 bytes = 512
    ByteArray out;
    // The default output capacity is 512 bytes, so this exactly fills it; one more content byte
    // makes 513 and the whole TLV is refused.
    SNMPOctetString(fits.c_str()).getBEREncoding(&out);
    EXPECT_EQ(out.getLength(), 512);

    const std::string tooLong(509, 'x');
    out.empty();
    out.append("ab");
    SNMPOctetString(tooLong.c_str()).getBEREncoding(&out);
    EXPECT_EQ(Text(out), "ab");

    // A capacity of 2 cannot hold the three bytes 02 01 05, so nothing at all is written.
    ByteArray small(2);
    SNMPInteger(5).getBEREncoding(&small);
    EXPECT_EQ(small.getLength(), 0);

    // An element that does not fit leaves its whole sequence out.
    const std::string community(500, 'c');
    auto *list = new SNMPSequence();
    list->addSNMPObject(new SNMPVariablePair(new SNMPObjectIdentifier("1.3.6.1.2.1.1.1.0"), new SNMPInteger(0)));
    // The 500-byte community alone pushes the message past 512 bytes, and that inner failure drops
    // the whole message.
    SNMPMessage message(0, community.c_str(), new SNMPPDU(0xA0, 1, 0, 0, list));
    out.empty();
    message.getBEREncoding(&out);
    EXPECT_EQ(out.getLength(), 0);
}

TEST(SNMPObjectIdentifier, TextComparisonAndComponents)
{
    // Uses the largest value a 32-bit unsigned component holds, so both the text and the component
    // forms must carry it through unchanged.
    SNMPObjectIdentifier oid("1.3.6.1.4.1.4294967295");
    ByteArray text;
    oid.toString(&text);
    EXPECT_EQ(Text(text), "1.3.6.1.4.1.4294967295");

    IntArray components;
    oid.getIntArray(&components);
    ASSERT_EQ(components.getLength(), 7);
    SNMPObjectIdentifier same(&components);
    // Equality compares components, so a prefix, a different last component or null all compare
    // unequal.
    EXPECT_TRUE(oid.equals(&same));
    SNMPObjectIdentifier shorter("1.3.6.1.4.1");
    EXPECT_FALSE(oid.equals(&shorter));
    SNMPObjectIdentifier other("1.3.6.1.4.1.5");
    EXPECT_FALSE(oid.equals(&other));
    EXPECT_FALSE(oid.equals(nullptr));

    // Reparsing replaces the old components rather than adding to them.
    oid.convertDigitString("2.5");
    oid.toString(&text);
    EXPECT_EQ(Text(text), "2.5");

    // The eleven characters of text cannot go into a five-byte buffer.
    ByteArray tiny(5);
    SNMPObjectIdentifier("1.3.6.1.2.1").toString(&tiny);
    EXPECT_EQ(tiny.getLength(), 0) << "a text that does not fit is not cut short";
}

TEST(SNMPIPAddress, ParseAppendsOneBytePerPiece)
{
    ByteArray out;
    out.append('x');
    // Blanks and dots both separate pieces, and the empty piece between two dots is skipped. So
    // four bytes, 0A 01 02 03, follow the existing x (0x78), and the return value counts the bytes
    // appended.
    EXPECT_EQ(SNMPIPAddress::parseIPAddress("10.1 2..3", &out), 4);
    EXPECT_EQ(Hex(out), "78 0A 01 02 03");
    EXPECT_EQ(SNMPIPAddress::parseIPAddress("", &out), 0);
    EXPECT_EQ(SNMPIPAddress::parseIPAddress(nullptr, &out), 0);
}

TEST(SNMPSequence, OwnsAndIndexesItsElements)
{
    SNMPSequence sequence;
    auto *first = new SNMPInteger(1);
    sequence.addSNMPObject(first);
    // A null element is not stored, so the length counts two and the Null lands at index 1; the
    // objects are handed over as raw pointers and never deleted here.
    sequence.addSNMPObject(nullptr);
    sequence.addSNMPObject(new SNMPNull());
    EXPECT_EQ(sequence.getLength(), 2);
    EXPECT_EQ(sequence.getSNMPObjectAt(0), first);
    EXPECT_EQ(sequence.getSNMPObjectAt(1)->getTag(), 0x05);
    // Indexes outside 0..length-1 give null rather than failing.
    EXPECT_EQ(sequence.getSNMPObjectAt(2), nullptr);
    EXPECT_EQ(sequence.getSNMPObjectAt(-1), nullptr);
}

}  // namespace
