/*
 * Checks how splitting and decoding treat damaged BER. A table of buffers and offsets where no
 * whole TLV starts is run through extractNextTLV. It must fail, clear the contents, and report a
 * total length that stays inside the buffer yet still advances a caller. Further tests show that a
 * sequence keeps the elements before a broken one, and that no strict prefix of a message yields a
 * PDU. A last test shows that contents too large to copy are skipped without losing the TLV that
 * follows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "snmp/SNMP.h"
#include "tests/snmp/SnmpDescribe.h"
#include "tests/snmp/SnmpTestUtil.h"

namespace {

struct MalformedCase {
    const char *name;
    const char *hex;
    // Where splitting starts; it may lie outside the buffer.
    int offset;
};

// None of these holds a whole TLV at the offset: splitting must say so,
// stay inside the buffer and leave the contents empty.
const MalformedCase kMalformed[] = {
    {"EmptyBuffer", "", 0},
    {"OffsetAtEnd", "05 00", 2},
    {"OffsetBeyondEnd", "05 00", 9},
    {"NegativeOffset", "05 00", -1},
    {"TagWithoutLength", "04", 0},
    {"ContentsRunPastBuffer", "04 05 61 62", 0},
    {"ContentsRunPastBufferAtOffset", "05 00 04 03 61", 2},
    {"LengthOctetsMissing", "04 81", 0},
    {"MoreLengthOctetsThanBytes", "04 84 00 01", 0},
    {"HugeLength", "04 84 FF FF FF FF 61", 0},
    {"LengthFieldOfManyOctets", "04 FF 00 00 00 00 00 00 00 00 00 01", 0},
};

void PrintTo(const MalformedCase &c, std::ostream *os)
{
    *os << c.name << " [" << c.hex << "] at " << c.offset;
}

class BerMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(BerMalformed, SplittingRefusesAndStaysInside)
{
    ByteArray buffer;
    FromHex(GetParam().hex, &buffer);
    SNMPTLV tlv;
    // Stale contents show that a failed split clears the value rather than leaving old bytes in
    // it.
    tlv.value.append("stale");
    EXPECT_FALSE(SNMPBERCodec::extractNextTLV(&buffer, GetParam().offset, &tlv));
    EXPECT_EQ(tlv.value.getLength(), 0);
    const int offset = GetParam().offset;
    // When the offset lies outside the buffer nothing may be spanned, so the bound drops to zero.
    EXPECT_LE(tlv.totalLength, offset >= 0 && offset < buffer.getLength() ? buffer.getLength() - offset : 0);
    if (offset >= 0 && offset < buffer.getLength()) {
        EXPECT_GT(tlv.totalLength, 0) << "advancing by it must make progress";
    }
    // Decoding such a TLV anyway gives an empty object.
    std::unique_ptr<SNMPObject> object(SNMPBERCodec::extractEncoding(&tlv));
    ASSERT_NE(object, nullptr);
    ByteArray encoding;
    object->getBEREncoding(&encoding);
    // The result may hold at most a tag and a zero length.
    EXPECT_LE(encoding.getLength(), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, BerMalformed, ::testing::ValuesIn(kMalformed),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BerMalformedNesting, SequenceKeepsElementsBeforeABrokenOne)
{
    const struct {
        const char *hex;
        const char *decoded;
    } cases[] = {
        {"30 06 02 01 05 04 05 61", "Sequence 30 { Integer 5 }"},
        {"30 05 02 01 05 04 81", "Sequence 30 { Integer 5 }"},
        {"30 04 30 03 02 01", "Sequence 30 { }"},
        {"30 03 02 01", "malformed"},
        {"A0 03 30 05 02", "Sequence A0 { }"},
    };
    // In 30 06 02 01 05 04 05 61 the second element claims five bytes with only one left, so
    // decoding stops after Integer 5. In 30 03 02 01 the outer length itself runs past the buffer,
    // so the split fails. A0 is decoded as a sequence carrying that tag.
    for (const auto &c : cases) {
        EXPECT_EQ(DecodeHex(c.hex), c.decoded) << c.hex;
    }
}

TEST(BerMalformedNesting, TruncatedMessageDecodesToNothingUsable)
{
    const std::string full = "30 27 02 01 00 04 06 70 75 62 6C 69 63 A0 1A 02 01 01 02 01 00 02 01 00 30 0F 30 0D "
                             "06 08 2B 06 01 02 01 01 01 00 02 01 00";
    ByteArray buffer;
    FromHex(full, &buffer);
    const int length = buffer.getLength();
    // cut stops one short of the whole, so every buffer tried is a strict prefix.
    for (int cut = 0; cut < length; ++cut) {
        ByteArray truncated;
        truncated.append(buffer.getArray(), 0, cut);
        SNMPTLV tlv;
        EXPECT_FALSE(SNMPBERCodec::extractNextTLV(&truncated, 0, &tlv)) << cut;
        // Built from the contents that the failed split emptied.
        SNMPMessage message(&tlv.value);
        EXPECT_EQ(message.getPDU(), nullptr) << cut;
    }
}

// Contents too large for the TLV's own buffer are left empty, but the TLV
// still spans them, so the next one is found.
TEST(BerMalformedNesting, OversizedContentsAreSkipped)
{
    ByteArray buffer(1024);
    // Length 0x0201 = 513 content bytes after a four-byte header gives a total of 517, and the
    // 1024 capacity holds them plus the trailing 05 00.
    buffer.append("\x04\x82\x02\x01", 0, 4);
    const std::string big(513, 'x');
    buffer.append(big.c_str());
    buffer.append("\x05\x00", 0, 2);
    SNMPTLV tlv;
    ASSERT_TRUE(SNMPBERCodec::extractNextTLV(&buffer, 0, &tlv));
    EXPECT_EQ(tlv.totalLength, 517);
    EXPECT_EQ(tlv.value.getLength(), 0);
    ASSERT_TRUE(SNMPBERCodec::extractNextTLV(&buffer, tlv.totalLength, &tlv));
    EXPECT_EQ(tlv.tag, 0x05);
}

}  // namespace
