#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "tests/transport/FakeStepTransport.h"
#include "transport/OrvVirtualClock.h"
#include "wire/OrvFrame.h"

namespace {

constexpr int MTU = 1031;
constexpr int ACCUM = 196608;

std::vector<unsigned char> Frame(int bodyLen, unsigned char fill = 0x33)
{
    std::vector<unsigned char> body(static_cast<size_t>(bodyLen), fill);
    std::vector<unsigned char> frame(static_cast<size_t>(bodyLen) + 6);
    OrvBuildFrame(frame.data(), body.data(), bodyLen);
    return frame;
}

std::vector<unsigned char> Slice(const std::vector<unsigned char> &bytes, size_t from, size_t to)
{
    return std::vector<unsigned char>(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to));
}

class StdExchangeTest : public ::testing::Test {
protected:
    _IF_CMD_BLOCK Block(uint32_t timeOut, std::vector<unsigned char> &request)
    {
        _IF_CMD_BLOCK block = {};
        block.nTimeOut = timeOut;
        block.pSendBuf = request.data();
        block.nSendLen = static_cast<int32_t>(request.size());
        block.pRecvBuf = reply.data();
        block.nRecvBufSize = static_cast<int32_t>(reply.size());
        block.pfnGetFrameLength = get_frame_length;
        block.pfnCheckSum = CalCheckSum;
        return block;
    }
    uint64_t ElapsedMs() { return clock.NowMicros() / 1000; }

    COrvVirtualClockHost clock;
    std::vector<unsigned char> request = std::vector<unsigned char>(7, 0x5E);
    std::vector<unsigned char> reply = std::vector<unsigned char>(ACCUM, 0xAA);
};

struct ChunkCase {
    int chunk;
    int requestLen;
    std::vector<int> steps;
};

TEST_F(StdExchangeTest, RequestGoesOutInSendChunks)
{
    const ChunkCase cases[] = {
        {1400, 3000, {1400, 1400, 200}},
        {1031, 1040, {1031, 9}},
        {1031, 7, {7}},
        {1031, 0, {}},
    };
    for (const ChunkCase &c : cases) {
        FakeStepTransport transport(clock, c.chunk, ACCUM, MTU);
        std::vector<unsigned char> req(static_cast<size_t>(c.requestLen));
        for (size_t i = 0; i < req.size(); ++i) {
            req[i] = static_cast<unsigned char>(i * 7);
        }
        transport.QueueReply(Frame(1));
        _IF_CMD_BLOCK block = Block(60000, req);
        EXPECT_EQ(transport.syncSend(&block), 7) << c.requestLen;
        EXPECT_EQ(transport.sendSizes, c.steps) << c.requestLen;
        EXPECT_EQ(transport.sent, req) << c.requestLen;
    }
}

TEST_F(StdExchangeTest, ShortSendsAdvanceByWhatWasTaken)
{
    FakeStepTransport transport(clock, 1031, ACCUM, MTU);
    transport.onSend = [](_IF_CMD_BLOCK *step) { return step->nSendLen < 3 ? step->nSendLen : 3; };
    transport.QueueReply(Frame(1));
    std::vector<unsigned char> req(8, 1);
    _IF_CMD_BLOCK block = Block(60000, req);
    EXPECT_EQ(transport.syncSend(&block), 7);
    EXPECT_EQ(transport.sendSizes, (std::vector<int>{8, 5, 2}));
}

// An exchange whose steps move nothing, sending or receiving, ends with its
// status once the time allowed has passed: not before and not later, however
// many looks that took, the last look at the deadline itself.
TEST_F(StdExchangeTest, EmptyStepsGiveUpOnceTheTimeAllowedHasPassed)
{
    for (const bool sending : {true, false}) {
        for (const uint32_t timeOut : {60000u, 3000u, 0u}) {
            COrvVirtualClockHost host;
            FakeStepTransport transport(host, 1031, ACCUM, MTU);
            if (sending) {
                transport.onSend = [](_IF_CMD_BLOCK *) { return 0; };
            }
            _IF_CMD_BLOCK block = Block(timeOut, request);
            EXPECT_EQ(transport.syncSend(&block), sending ? IF_SEND_TIMEOUT : IF_REPLY_TIMEOUT) << timeOut;
            EXPECT_EQ(host.NowMicros(), timeOut * 1000ull) << timeOut;
            // A sleep between looks, but for one look again at once.
            const size_t looks = sending ? transport.sendSizes.size() : static_cast<size_t>(transport.recvCount);
            EXPECT_EQ(looks, host.GetSleepCount() + (timeOut == 0 ? 1 : 2)) << timeOut;
            EXPECT_EQ(transport.recvCount == 0, sending) << timeOut;
        }
    }
}

// A reply whose pieces arrive one after another on the virtual clock, each a
// given time after the one before was taken (the first after the request).
struct TimedPiece {
    uint64_t afterMicros;
    size_t bytes;
};

struct ArrivalCase {
    const char *name;
    std::vector<TimedPiece> pieces;
    uint64_t allowedLateMicros;  // how long after the last piece arrived the reply may be taken
};

// Between empty looks the exchange waits a little, longer the longer it has
// waited (an eighth of it, from 50 us up to 10 ms): a reply is taken soon after
// it arrives, however long the controller took, and after data moved the
// waits start short again.
TEST_F(StdExchangeTest, ReplyIsTakenSoonAfterItArrives)
{
    const ArrivalCase cases[] = {
        {"at once", {{0, 26}}, 0},
        {"after 30 us", {{30, 26}}, 50},
        {"after 1 ms", {{1000, 26}}, 125},
        {"after 5 ms", {{5000, 26}}, 625},
        {"after 2 s", {{2000000, 26}}, 10000},
        {"after 59.99 s", {{59990000, 26}}, 10000},
        {"half after 30 s, the rest 1 ms later", {{30000000, 13}, {1000, 13}}, 125},
        {"in pieces 300 us apart", {{300, 5}, {300, 5}, {300, 5}, {300, 11}}, 50},
    };
    const std::vector<unsigned char> frame = Frame(20);
    for (const ArrivalCase &c : cases) {
        COrvVirtualClockHost host;
        FakeStepTransport transport(host, 1031, ACCUM, MTU);
        size_t next = 0;
        size_t given = 0;
        uint64_t arrives = c.pieces[0].afterMicros;
        transport.onRecv = [&](_IF_CMD_BLOCK *step) {
            if (next == c.pieces.size() || host.NowMicros() < arrives) {
                return 0;
            }
            const size_t count = c.pieces[next].bytes;
            std::memcpy(step->pRecvBuf, frame.data() + given, count);
            given += count;
            if (++next < c.pieces.size()) {
                arrives = host.NowMicros() + c.pieces[next].afterMicros;
            }
            return static_cast<int>(count);
        };
        _IF_CMD_BLOCK block = Block(60000, request);
        EXPECT_EQ(transport.syncSend(&block), 26) << c.name;
        EXPECT_TRUE(std::equal(frame.begin(), frame.end(), reply.begin())) << c.name;
        EXPECT_EQ(next, c.pieces.size()) << c.name;
        EXPECT_LE(host.NowMicros() - arrives, c.allowedLateMicros) << c.name;
    }
}

// A controller silent for the whole minute is looked at hardly more often
// than every 10 ms (6000 looks): the short waits are only at the start.
TEST_F(StdExchangeTest, SilentControllerIsLookedAtAboutEvery10ms)
{
    FakeStepTransport transport(clock, 1031, ACCUM, MTU);
    _IF_CMD_BLOCK block = Block(60000, request);
    EXPECT_EQ(transport.syncSend(&block), IF_REPLY_TIMEOUT);
    EXPECT_GT(transport.recvCount, 6000);
    EXPECT_LE(transport.recvCount, 6060);
}

// A host whose clock never moves (sleeps that take no time): the waits asked
// for still add up to the time allowed and end the exchange.
class StoppedClockHost : public COrvVirtualClockHost {
public:
    void Sleep(unsigned int microseconds) override { asked += microseconds; }
    uint64_t NowMicros() override { return 0; }
    uint64_t asked = 0;
};

TEST_F(StdExchangeTest, ExchangeEndsEvenWhenTheClockStandsStill)
{
    StoppedClockHost host;
    FakeStepTransport transport(host, 1031, ACCUM, MTU);
    _IF_CMD_BLOCK block = Block(3000, request);
    EXPECT_EQ(transport.syncSend(&block), IF_REPLY_TIMEOUT);
    EXPECT_EQ(host.asked, 3000000u);
    EXPECT_LT(transport.recvCount, 400);
}

// On a medium that tells when bytes arrive the exchange waits on its
// descriptor for the whole time left instead of looking again and again; a
// descriptor that says it is readable while the steps find nothing (a line
// that hung up) is not spun on.
TEST_F(StdExchangeTest, ExchangeWaitsOnTheReadableDescriptor)
{
    int line[2];
    ASSERT_EQ(pipe(line), 0);
    {
        COrvVirtualClockHost host;
        FakeStepTransport silent(host, 1031, ACCUM, MTU);
        silent.readableHandle = line[0];
        _IF_CMD_BLOCK block = Block(60000, request);
        EXPECT_EQ(silent.syncSend(&block), IF_REPLY_TIMEOUT);
        EXPECT_EQ(host.NowMicros(), 60000000u);
        // One wait per second of it (a poll's own overrun grows with its time-out).
        EXPECT_EQ(host.GetWaitCount(), 60u);
        EXPECT_EQ(host.GetSleepCount(), 0u);
        EXPECT_EQ(silent.recvCount, 61);  // before each wait, and at the deadline
    }
    ASSERT_EQ(write(line[1], "x", 1), 1);
    {
        COrvVirtualClockHost host;
        FakeStepTransport hungUp(host, 1031, ACCUM, MTU);
        hungUp.readableHandle = line[0];
        _IF_CMD_BLOCK block = Block(60000, request);
        EXPECT_EQ(hungUp.syncSend(&block), IF_REPLY_TIMEOUT);
        EXPECT_EQ(host.NowMicros(), 60000000u);
        EXPECT_LE(hungUp.recvCount, 2 * 6060);
    }
    close(line[0]);
    close(line[1]);
}

TEST_F(StdExchangeTest, FailedSendStepsAreRetriedLikeEmptyOnes)
{
    FakeStepTransport transport(clock, 1031, ACCUM, MTU);
    int calls = 0;
    transport.onSend = [&calls](_IF_CMD_BLOCK *step) { return ++calls <= 2 ? -1 : step->nSendLen; };
    transport.QueueReply(Frame(1));
    _IF_CMD_BLOCK block = Block(60000, request);
    EXPECT_EQ(transport.syncSend(&block), 7);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(clock.GetSleepCount(), 1u);  // the first retry is at once
}

TEST_F(StdExchangeTest, EmptyRequestGoesStraightToReceiving)
{
    FakeStepTransport transport(clock, 1031, ACCUM, MTU);
    transport.QueueReply(Frame(2));
    std::vector<unsigned char> none;
    _IF_CMD_BLOCK block = Block(60000, none);
    block.nSendLen = 0;
    EXPECT_EQ(transport.syncSend(&block), 8);
    EXPECT_TRUE(transport.sendSizes.empty());
}

// A silent controller behind steps that wait by themselves: the exchange ends
// once nTimeOut has passed, not after the poll budget times the step's wait.
struct SilenceCase {
    const char *name;
    std::function<int(COrvVirtualClockHost &, _IF_CMD_BLOCK *)> recv;
    uint64_t maxElapsedMs;
};

TEST_F(StdExchangeTest, SilentControllerIsGivenUpAfterTheTimeAllowed)
{
    const SilenceCase cases[] = {
        {"5 s steps capped at the time left",
         [](COrvVirtualClockHost &host, _IF_CMD_BLOCK *step) {
             host.Advance(std::min<uint64_t>(5000, step->nTimeOut) * 1000);
             return 0;
         },
         60010},
        {"5 s steps that ignore the time left",
         [](COrvVirtualClockHost &host, _IF_CMD_BLOCK *) {
             host.Advance(5000 * 1000);
             return 0;
         },
         65010},
        {"a byte every 2 s of a frame that never completes",
         [n = 0](COrvVirtualClockHost &host, _IF_CMD_BLOCK *step) mutable {
             static const unsigned char head[] = {0x5E, 0x01, 0x61, 0x00, 0x10};
             host.Advance(2000 * 1000);
             step->pRecvBuf[0] = n < 5 ? head[n] : 0;
             ++n;
             return 1;
         },
         62000},
    };
    for (const SilenceCase &c : cases) {
        COrvVirtualClockHost host;
        FakeStepTransport transport(host, 1031, ACCUM, MTU);
        transport.onRecv = [&](_IF_CMD_BLOCK *step) { return c.recv(host, step); };
        _IF_CMD_BLOCK block = Block(60000, request);
        EXPECT_EQ(transport.syncSend(&block), IF_REPLY_TIMEOUT) << c.name;
        EXPECT_GE(host.NowMicros() / 1000, 60000u) << c.name;
        EXPECT_LE(host.NowMicros() / 1000, c.maxElapsedMs) << c.name;
    }
}

TEST_F(StdExchangeTest, SendThatNeverCompletesIsGivenUpAfterTheTimeAllowed)
{
    FakeStepTransport transport(clock, 1400, ACCUM, 1400);
    transport.onSend = [this](_IF_CMD_BLOCK *step) {
        clock.Advance(std::min<uint64_t>(5000, step->nTimeOut) * 1000);
        return 0;
    };
    _IF_CMD_BLOCK block = Block(60000, request);
    EXPECT_EQ(transport.syncSend(&block), IF_SEND_TIMEOUT);
    EXPECT_LE(ElapsedMs(), 60010u);
    EXPECT_EQ(transport.sendSizes.size(), 12u);
}

TEST_F(StdExchangeTest, StepBlocksCarryTheTimeLeft)
{
    FakeStepTransport transport(clock, 1031, ACCUM, MTU);
    transport.onSend = [this](_IF_CMD_BLOCK *step) {
        clock.Advance(1500 * 1000);
        return step->nSendLen;
    };
    transport.QueueReply(Frame(1));
    _IF_CMD_BLOCK block = Block(3000, request);
    EXPECT_EQ(transport.syncSend(&block), 7);
    ASSERT_EQ(transport.stepTimeOuts.size(), 2u);
    EXPECT_EQ(transport.stepTimeOuts[0], 3000u);
    EXPECT_EQ(transport.stepTimeOuts[1], 1500u);
}

TEST_F(StdExchangeTest, ReplySpreadOverStepsIsJoined)
{
    FakeStepTransport transport(clock, 1031, ACCUM, MTU);
    const std::vector<unsigned char> frame = Frame(20);
    // The first two pieces are too short for the probe to tell the length.
    transport.QueueReply(Slice(frame, 0, 3));
    transport.QueueReply({});
    transport.QueueReply(Slice(frame, 3, 5));
    transport.QueueReply(Slice(frame, 5, 26));
    _IF_CMD_BLOCK block = Block(60000, request);
    EXPECT_EQ(transport.syncSend(&block), 26);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), reply.begin()));
}

TEST_F(StdExchangeTest, BytesThatAreNoFrameEndTheExchange)
{
    FakeStepTransport transport(clock, 1031, ACCUM, MTU);
    const std::vector<unsigned char> junk = {0x5E, 0x01, 0x62, 0x01, 0x00, 0x41, 0x42};
    transport.QueueReply(junk);
    transport.QueueReply(Frame(1));  // never asked for
    _IF_CMD_BLOCK block = Block(60000, request);
    EXPECT_EQ(transport.syncSend(&block), 7);
    EXPECT_EQ(transport.recvCount, 1);
    EXPECT_TRUE(std::equal(junk.begin(), junk.end(), reply.begin()));
}

TEST_F(StdExchangeTest, SurplusBytesOfTheLastStepAreCopied)
{
    FakeStepTransport transport(clock, 1031, ACCUM, MTU);
    std::vector<unsigned char> piece = Frame(2);
    piece.insert(piece.end(), {1, 2, 3, 4});
    transport.QueueReply(piece);
    _IF_CMD_BLOCK block = Block(60000, request);
    EXPECT_EQ(transport.syncSend(&block), 12);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), reply.begin()));
}

TEST_F(StdExchangeTest, ReplyLargerThanTheReceiveBufferIsNotCopied)
{
    FakeStepTransport transport(clock, 1031, ACCUM, MTU);
    transport.QueueReply(Frame(2));
    _IF_CMD_BLOCK block = Block(60000, request);
    block.nRecvBufSize = 7;
    EXPECT_EQ(transport.syncSend(&block), 0);
    EXPECT_TRUE(std::all_of(reply.begin(), reply.end(), [](unsigned char b) { return b == 0xAA; }));
}

struct OverflowCase {
    int accum;
    int mtu;
};

TEST_F(StdExchangeTest, FrameLargerThanTheAccumulationBufferEndsWhenItIsFull)
{
    // The extended length form announces 16 MB.
    for (const OverflowCase &c : {OverflowCase{196608, 1031}, OverflowCase{102400, 1031}, OverflowCase{196608, 1400}}) {
        FakeStepTransport transport(clock, 1031, c.accum, c.mtu);
        long delivered = 0;
        transport.onRecv = [&delivered](_IF_CMD_BLOCK *step) {
            std::memset(step->pRecvBuf, 0x11, static_cast<size_t>(step->nRecvBufSize));
            if (delivered == 0) {
                const unsigned char head[] = {0x5E, 0x01, 0x61, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
                std::memcpy(step->pRecvBuf, head, sizeof(head));
            }
            delivered += step->nRecvBufSize;
            return step->nRecvBufSize;
        };
        _IF_CMD_BLOCK block = Block(60000, request);
        EXPECT_EQ(transport.syncSend(&block), IF_RECV_FAILED) << c.accum;
        EXPECT_EQ(delivered, c.accum) << c.accum;
        EXPECT_EQ(transport.recvAsked.back(), c.accum % c.mtu == 0 ? c.mtu : c.accum % c.mtu) << c.accum;
    }
}

TEST_F(StdExchangeTest, FailingOrOverrunningReceiveStepEndsWithMinus2)
{
    const std::function<int(_IF_CMD_BLOCK *)> steps[] = {
        [](_IF_CMD_BLOCK *) { return -1; },
        [](_IF_CMD_BLOCK *step) { return step->nRecvBufSize + 1; },
    };
    for (const auto &step : steps) {
        FakeStepTransport transport(clock, 1031, ACCUM, MTU);
        transport.onRecv = step;
        _IF_CMD_BLOCK block = Block(60000, request);
        EXPECT_EQ(transport.syncSend(&block), IF_RECV_FAILED);
        EXPECT_EQ(transport.events.back(), "unlock");
    }
}

TEST_F(StdExchangeTest, LockIsHeldAroundTheWholeExchange)
{
    FakeStepTransport transport(clock, 1031, ACCUM, MTU);
    transport.QueueReply(Frame(1));
    _IF_CMD_BLOCK block = Block(60000, request);
    transport.syncSend(&block);
    EXPECT_EQ(transport.events, (std::vector<std::string>{"lock", "clear", "send", "recv", "unlock"}));

    FakeStepTransport silent(clock, 1031, ACCUM, MTU);
    silent.onSend = [](_IF_CMD_BLOCK *) { return 0; };
    block = Block(100, request);
    EXPECT_EQ(silent.syncSend(&block), IF_SEND_TIMEOUT);
    EXPECT_EQ(silent.events.front(), "lock");
    EXPECT_EQ(silent.events.back(), "unlock");

    // A lock that could not be had ends the exchange as a send time-out, with nothing sent.
    FakeStepTransport locked(clock, 1031, ACCUM, MTU);
    locked.lockAvailable = false;
    block = Block(60000, request);
    EXPECT_EQ(locked.syncSend(&block), IF_SEND_TIMEOUT);
    EXPECT_EQ(locked.events, std::vector<std::string>{"lock"});
}

}  // namespace
