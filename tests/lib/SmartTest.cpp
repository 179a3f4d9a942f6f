// The S.M.A.R.T. and drive-test request: the bytes sent for each
// sub-function, and how each kind of reply reaches the caller.
#include <gtest/gtest.h>

#include "lib/COrvlibSMART.h"
#include "tests/lib/InfoReplies.h"

namespace {

using namespace info_test;

// A controller whose library object carries the S.M.A.R.T. layer.
class SmartController : public COrvlibSMART {
public:
    // Points the inherited pInterface at the fake transport, so every request the library builds
    // is recorded instead of sent.
    void Attach(OrvInterface *transport) { pInterface = transport; }
};

// Each case builds its own fixture, so the request log and the answer queue start empty and one
// case's answers cannot reach the next.
struct Fixture {
    Fixture() { lib.Attach(transport); }
    SmartController lib;
    FakeTransport *transport = new FakeTransport;  // owned by lib
};

// Bytes counting up from first and wrapping past 255 through the cast, so Filled(3, 0xFE) gives FE
// FF 00. Distinct values let a shifted or partial copy show up.
Bytes Filled(size_t length, unsigned char first)
{
    Bytes body(length, 0);
    for (size_t i = 0; i < length; ++i) {
        body[i] = static_cast<unsigned char>(first + i);
    }
    return body;
}

TEST(SmartTest, RequestBytesCarryTheArgumentOnlyForTestStarts)
{
    struct Case {
        int subFunction;
        unsigned char argument;
        unsigned char sentArgument;
    };
    // Only sub-functions 4 and 16 put the caller's argument in the last parameter byte. Every
    // other case here sends 0 whatever argument is passed, as in {8, 7, 0}.
    const Case cases[] = {{0, 7, 0}, {1, 7, 0}, {4, 2, 2}, {8, 7, 0}, {16, 55, 55}, {17, 9, 0}, {18, 9, 0}};
    for (const Case &c : cases) {
        Fixture f;
        f.transport->answers = {FakeTransport::Reply(Bytes(2, 0))};
        f.lib.OrvExeSMART(c.subFunction, 3, c.argument, nullptr);
        const Bytes &request = f.transport->requests.at(0);
        ASSERT_EQ(request.size(), static_cast<size_t>(ORV_FRAME_OVERHEAD + 1 + 7)) << c.subFunction;
        // The eight body bytes are the code 0x1C, the sub-function, the four letters, the 3 passed
        // as the second argument, and the argument byte.
        const Bytes params(request.begin() + ORV_FRAME_BODY_OFFSET, request.begin() + ORV_FRAME_BODY_OFFSET + 8);
        EXPECT_EQ(params,
                  (Bytes{0x1C, static_cast<unsigned char>(c.subFunction), 'S', 'm', 'r', 'T', 3, c.sentArgument}))
            << c.subFunction;
    }
}

TEST(SmartTest, RepliesAreDecodedBySubFunction)
{
    struct Case {
        const char *name;
        int subFunction;
        Bytes reply;
        uint32_t status;
        size_t copied;  // bytes expected at the front of the caller's buffer
    };
    // Pages need 514 reply bytes and copy 512, so 513 copies nothing. A two-byte reply to 4, 8 or
    // 9 with any nonzero byte returns 1, and other lengths return 0. Sub-function 10 copies
    // exactly four bytes, 16 copies two even from a longer reply, and 18 copies 18 or 12 bytes but
    // not 13.
    const Case cases[] = {
        {"attribute page", 0, Filled(514, 1), 0, 512},
        {"attribute page one byte short", 0, Filled(513, 1), 0, 0},
        {"threshold page", 1, Filled(514, 9), 0, 512},
        {"offline start accepted", 4, {0, 0}, 0, 0},
        {"offline start refused", 4, {0, 1}, 1, 0},
        {"offline start, odd length", 4, {1, 1, 1}, 0, 0},
        {"prepare refused", 8, {1, 0}, 1, 0},
        {"prepare, three bytes", 8, {1, 1, 1}, 0, 0},
        {"sub-function 9 refused", 9, {0, 2}, 1, 0},
        {"four-byte read", 10, {1, 2, 3, 4}, 0, 4},
        {"four-byte read, other length", 10, {1, 2, 3}, 0, 0},
        {"rw start, longer reply", 16, {7, 8, 9, 10}, 0, 2},
        {"rw stop", 17, {5, 6}, 0, 2},
        {"rw state", 18, Filled(18, 1), 0, 18},
        {"rw short state", 18, Filled(12, 1), 0, 12},
        {"rw state, other length", 18, Filled(13, 1), 0, 0},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.transport->answers = {FakeTransport::Reply(c.reply)};
        unsigned char data[SMART_REPLY_SIZE];
        // The 0xEE fill lets the check after the loop catch a copy that runs one byte too long.
        // With copied 0 it checks that data[0] was left alone, and it relies on SMART_REPLY_SIZE
        // being over 512.
        std::memset(data, 0xEE, sizeof data);
        EXPECT_EQ(f.lib.OrvExeSMART(c.subFunction, 0, 0, data), c.status) << c.name;
        for (size_t i = 0; i < c.copied; ++i) {
            ASSERT_EQ(data[i], c.reply[i]) << c.name << " byte " << i;
        }
        EXPECT_EQ(data[c.copied], 0xEE) << c.name << ": copied past the expected length";
    }
}

TEST(SmartTest, FailedExchangeIsReturnedAndNullBufferIsAccepted)
{
    Fixture f;
    // A failed exchange must give a nonzero status and leave the buffer unwritten.
    f.transport->answers = {Status(0x4B)};
    unsigned char data[SMART_REPLY_SIZE] = {};
    EXPECT_NE(f.lib.OrvExeSMART(0, 0, 0, data), 0u);
    EXPECT_EQ(data[0], 0);

    Fixture g;
    g.transport->answers = {FakeTransport::Reply(Filled(514, 1))};
    // A null buffer with a full 514-byte page still returns 0, so the copy step has to skip a
    // missing buffer.
    EXPECT_EQ(g.lib.OrvExeSMART(0, 0, 0, nullptr), 0u);
}

}  // namespace
