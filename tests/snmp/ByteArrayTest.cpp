/*
 * Checks the fixed-capacity byte and integer buffers the codec works on. Appends and copies that
 * do not fit are refused whole, and indexing outside the contents gives zero. The integer
 * conversions write and read big-endian bytes and keep to 32 bits.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "snmp/ByteArray.h"
#include "snmp/IntArray.h"
#include "tests/snmp/SnmpTestUtil.h"

namespace {

TEST(ByteArray, AppendThatDoesNotFitIsRefusedWhole)
{
    ByteArray bytes(4);
    EXPECT_EQ(bytes.getSize(), 4);
    // With capacity 4, only one byte is free after abc, so the two-byte appends fail and leave abc
    // untouched.
    ASSERT_TRUE(bytes.append("abc"));
    EXPECT_FALSE(bytes.append("de"));
    EXPECT_FALSE(bytes.append("xyz", 1, 2));
    EXPECT_EQ(Text(bytes), "abc");
    EXPECT_TRUE(bytes.append('d'));
    EXPECT_FALSE(bytes.append('e'));
    EXPECT_EQ(Text(bytes), "abcd");
    EXPECT_EQ(bytes.getArray()[4], '\0') << "the spare byte keeps the buffer terminated";

    ByteArray other(8);
    // A negative offset or count and a null text are all refused.
    EXPECT_FALSE(other.append("xyz", -1, 2));
    EXPECT_FALSE(other.append("xyz", 0, -1));
    EXPECT_FALSE(other.append(static_cast<const char *>(nullptr)));
    EXPECT_TRUE(other.append("xyz", 1, 2));
    EXPECT_TRUE(other.append(&bytes));
    EXPECT_EQ(Text(other), "yzabcd");
    // bytes is full, so appending anything more fails.
    EXPECT_FALSE(bytes.append(&other));
    EXPECT_EQ(ByteArray().getSize(), 512);
}

TEST(ByteArray, CopyReplacesAndEmptyClears)
{
    ByteArray small(3);
    ByteArray big(8);
    big.append("abcdef");
    small.append("zz");
    // A failed copy still clears its target, so zz is gone.
    EXPECT_FALSE(small.copy(&big));
    EXPECT_EQ(small.getLength(), 0) << "a copy that does not fit leaves nothing";
    // Copying onto itself keeps the contents.
    big.copy(&big);
    EXPECT_EQ(Text(big), "abcdef");
    big.empty();
    EXPECT_EQ(big.getLength(), 0);
    EXPECT_STREQ(big.getArray(), "");
}

TEST(ByteArray, IndexGivesSignedByteAndZeroOutside)
{
    ByteArray bytes;
    FromHex("C8 05", &bytes);
    // 0xC8 read as a signed byte is 200 - 256 = -56.
    EXPECT_EQ(bytes[0], -56);
    EXPECT_EQ(bytes[1], 5);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[-1], 0);
}

TEST(ByteArray, IntegerContents)
{
    const struct {
        long value;
        const char *hex;
    } cases[] = {
        {0, "00"},
        {5, "05"},
        {127, "7F"},
        {200, "C8"},
        {256, "01 00"},
        {65535, "FF FF"},
        {65536, "01 00 00"},
        {-1, "FF FF FF FF"},
        {INT_MIN, "80 00 00 00"},
        {0x1234567890L, "34 56 78 90"},  // kept to 32 bits
    };
    // Each conversion replaces the old contents with the fewest big-endian bytes and no extra sign
    // byte. So 200 is C8 alone, while -1 and INT_MIN take four bytes.
    for (const auto &c : cases) {
        ByteArray out;
        out.append("stale");
        ByteArray::toByteArray(c.value, &out);
        EXPECT_EQ(Hex(out), c.hex) << c.value;
    }
    ByteArray out;
    ByteArray::toByteArray(200, &out);
    EXPECT_EQ(Hex(out), "C8");
    // The counted form copies all four bytes, including the zero.
    ByteArray::toByteArray("ab\0c", 4, &out);
    EXPECT_EQ(Hex(out), "61 62 00 63");
}

TEST(ByteArray, UnsignedDecodingKeeps32Bits)
{
    const struct {
        const char *hex;
        unsigned long value;
        int asInt;
    } cases[] = {
        {"", 0, 0},
        {"FF", 255, 255},
        {"C8", 200, 200},
        {"01 00", 256, 256},
        {"FF FF FF FF", 4294967295UL, -1},
        {"01 02 03 04 05", 0x02030405UL, 0x02030405},
    };
    // Bytes are read big-endian and only the last four are kept, so 01 02 03 04 05 drops the
    // leading 01. FF FF FF FF is 4294967295 unsigned but -1 as an int.
    for (const auto &c : cases) {
        ByteArray in;
        FromHex(c.hex, &in);
        EXPECT_EQ(ByteArray::toUnsignedLong(&in), c.value) << c.hex;
        EXPECT_EQ(ByteArray::toLong(&in), static_cast<long>(c.value)) << c.hex;
        EXPECT_EQ(ByteArray::toInt(&in), c.asInt) << c.hex;
    }
}

TEST(IntArray, FixedCapacity)
{
    IntArray ints(3);
    EXPECT_TRUE(ints.append(1));
    EXPECT_TRUE(ints.append(-2));
    IntArray more(2);
    more.append(3);
    more.append(4);
    // Two more ints with only one slot left are refused whole, leaving the length at 2.
    EXPECT_FALSE(ints.append(&more));
    EXPECT_EQ(ints.getLength(), 2);
    EXPECT_TRUE(ints.append(3));
    EXPECT_FALSE(ints.append(4));
    EXPECT_EQ(ints[1], -2);
    // Index 3 lies past the three stored values, so it reads as zero.
    EXPECT_EQ(ints[3], 0);
    // As with ByteArray, a copy that does not fit leaves the target empty.
    EXPECT_FALSE(more.copy(&ints));
    EXPECT_EQ(more.getLength(), 0);
    IntArray all;
    EXPECT_TRUE(all.copy(&ints));
    EXPECT_EQ(all.getLength(), 3);
    EXPECT_EQ(all.getSize(), 512);
}

}  // namespace
