/*
 * Tests the byte layout of controller frames through the wire helpers: request and status-reply
 * building, the checksum, the header writer, the length probe and the validity check. A frame is a
 * three-byte header, then a two-byte little-endian length counting the command and its parameters,
 * then those bytes, then one checksum byte summing everything after the header. The probe and
 * validity tests pad their buffers past the count they pass in.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "wire/OrvFrame.h"

namespace {

using Bytes = std::vector<unsigned char>;

TEST(FrameTest, SystemInformationRequestIsSevenExactBytes)
{
    unsigned char frame[16] = {};
    // The length is 1, for the lone command byte, and the sum is 0x01 + 0x00 + 0x23 = 0x24.
    ASSERT_EQ(OrvBuildRequest(frame, ORV_CMD_SYSINFO, nullptr, 0), 7);
    EXPECT_EQ(Bytes(frame, frame + 7), (Bytes{0x5E, 0x01, 0x61, 0x01, 0x00, 0x23, 0x24}));
    EXPECT_EQ(CalCheckSum(frame, 7), 0x24);
}

TEST(FrameTest, RequestCarriesLengthCommandParametersAndChecksum)
{
    unsigned char frame[16] = {};
    const unsigned char raidSet = 5;
    ASSERT_EQ(OrvBuildRequest(frame, ORV_CMD_RAIDSET_INFO, &raidSet, 1), 8);
    EXPECT_EQ(Bytes(frame, frame + 8), (Bytes{0x5E, 0x01, 0x61, 0x02, 0x00, 0x20, 0x05, 0x27}));

    // The sum wraps at 8 bits and counts both length bytes.
    std::vector<unsigned char> params(300, 0xFF);
    std::vector<unsigned char> big(params.size() + 7);
    // The length is 1 + 300 = 301, and the checksum is (0x2D + 0x01 + 0x52 + 300 * 0xFF) mod 256 =
    // 76628 mod 256 = 0x54.
    ASSERT_EQ(OrvBuildRequest(big.data(), 0x52, params.data(), 300), 307);
    EXPECT_EQ(big[3], 0x2D);  // 301 = 0x012D
    EXPECT_EQ(big[4], 0x01);
    unsigned sum = 0x2D + 0x01 + 0x52 + 300u * 0xFF;
    EXPECT_EQ(big[306], sum & 0xFF);
}

TEST(FrameTest, ChecksumLeavesOutHeaderAndItsOwnByte)
{
    unsigned char frame[] = {0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x10, 0x20, 0xEE};
    // Only 0x02 + 0x00 + 0x10 + 0x20 = 0x32 counts, with the 0xFF header bytes and the trailing
    // 0xEE left out.
    EXPECT_EQ(CalCheckSum(frame, 8), 0x32);
}

TEST(FrameTest, AddHeaderWritesThreeBytesAndPointsAtTheLast)
{
    char frame[4] = {};
    // The pointer lands on the third header byte, not past it.
    EXPECT_EQ(AddHeader(frame), frame + 2);
    EXPECT_EQ(Bytes(frame, frame + 3), (Bytes{0x5E, 0x01, 0x61}));
}

TEST(FrameTest, StatusReplyIsSevenBytes)
{
    unsigned char frame[8] = {};
    ASSERT_EQ(OrvBuildStatusReply(frame, 0x41), 7);
    EXPECT_EQ(Bytes(frame, frame + 7), (Bytes{0x5E, 0x01, 0x61, 0x01, 0x00, 0x41, 0x42}));
}

struct ProbeCase {
    const char *name;
    Bytes bytes;
    int count;
    int expected;
};

TEST(FrameTest, FrameLengthProbe)
{
    // The probe returns -1 while too few bytes have arrived and -2 for a bad header. Otherwise it
    // returns the length field plus six. A field of 0xFFFF means a 24-bit length in the next three
    // bytes, read only once nine bytes are there.
    const ProbeCase cases[] = {
        {"nothing yet", {}, 0, -1},
        {"five bytes", {0x5E, 0x01, 0x61, 0x01, 0x00}, 5, -1},
        {"bad header", {0x5E, 0x01, 0x62, 0x01, 0x00, 0x41}, 6, -2},
        {"bad first byte", {0x00, 0x01, 0x61, 0x01, 0x00, 0x41}, 6, -2},
        {"one body byte", {0x5E, 0x01, 0x61, 0x01, 0x00, 0x41}, 6, 7},
        {"two-byte length", {0x5E, 0x01, 0x61, 0x02, 0x01, 0x00}, 6, 264},
        {"largest plain length", {0x5E, 0x01, 0x61, 0xFE, 0xFF, 0x00}, 6, 65540},
        {"extended, length not all there", {0x5E, 0x01, 0x61, 0xFF, 0xFF, 0x10, 0x00, 0x00}, 8, -1},
        {"extended, largest", {0x5E, 0x01, 0x61, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, 9, 0xFFFFFF + 6},
    };
    for (const ProbeCase &c : cases) {
        Bytes bytes = c.bytes;
        // Padding lets the probe read beyond count without leaving the vector.
        bytes.resize(32);
        EXPECT_EQ(get_frame_length(bytes.data(), c.count), c.expected) << c.name;
    }
}

TEST(FrameTest, ExtendedLengthIsRewrittenToHttp)
{
    Bytes frame = {0x5E, 0x01, 0x61, 0xFF, 0xFF, 0x10, 0x00, 0x00, 'x'};
    frame.resize(22, 'y');
    // A 24-bit length of 16 gives 22, and bytes 5 to 8 are overwritten in place, including the
    // first body byte.
    EXPECT_EQ(get_frame_length(frame.data(), 22), 22);
    EXPECT_EQ(std::memcmp(frame.data() + 5, "HTTP", 4), 0);
    EXPECT_EQ(frame[9], 'y');

    // Before its bytes have arrived nothing is rewritten.
    Bytes partial = {0x5E, 0x01, 0x61, 0xFF, 0xFF, 0x10, 0x00, 0x00, 0x00};
    EXPECT_EQ(get_frame_length(partial.data(), 8), -1);
    EXPECT_EQ(partial[5], 0x10);
}

struct ValidCase {
    const char *name;
    Bytes bytes;
    int valid;
};

TEST(FrameTest, ValidityTest)
{
    // An empty body is valid because its checksum sums to zero.
    const ValidCase cases[] = {
        {"status reply", {0x5E, 0x01, 0x61, 0x01, 0x00, 0x41, 0x42}, 1},
        {"data reply", {0x5E, 0x01, 0x61, 0x03, 0x00, 0x01, 0x02, 0x03, 0x09}, 1},
        {"surplus bytes after the frame", {0x5E, 0x01, 0x61, 0x01, 0x00, 0x41, 0x42, 0x99, 0x98}, 1},
        {"empty body", {0x5E, 0x01, 0x61, 0x00, 0x00, 0x00}, 1},
        {"bad header", {0x5E, 0x02, 0x61, 0x01, 0x00, 0x41, 0x42}, 0},
        {"bad checksum", {0x5E, 0x01, 0x61, 0x01, 0x00, 0x41, 0x43}, 0},
        {"body cut short", {0x5E, 0x01, 0x61, 0x03, 0x00, 0x01, 0x02, 0x06}, 0},
        {"six bytes promising one body byte", {0x5E, 0x01, 0x61, 0x01, 0x00, 0x41}, 0},
        {"extended length", {0x5E, 0x01, 0x61, 0xFF, 0xFF, 0x10, 0x00, 0x00, 0x00, 0x0E}, 0},
        {"two bytes", {0x5E, 0x01}, 0},
    };
    for (const ValidCase &c : cases) {
        Bytes bytes = c.bytes;
        const int count = static_cast<int>(bytes.size());
        bytes.resize(64);
        EXPECT_EQ(OrvCkFrameValid(bytes.data(), count), c.valid) << c.name;
    }
}

}  // namespace
