// What the front ends share: cutting a byte stream into request frames,
// cutting a reply into datagrams, and holding replies for the answer time.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sim/engine/SimFrameAssembler.h"
#include "sim/front/SimPtyServer.h"
#include "sim/front/SimUdpServer.h"
#include "tests/sim/SimTestSupport.h"

TEST(FrameAssemblerTest, JoinsPiecesAndSeparatesFrames)
{
    std::vector<uint8_t> first = Request(ORV_CMD_RAIDSET_INFO, {3});
    std::vector<uint8_t> second = Request(ORV_CMD_SYSINFO);
    std::vector<uint8_t> stream = {0x00, 0x00, 0x5E, 0x01};  // zero bytes and a false start
    stream.insert(stream.end(), first.begin(), first.end());
    stream.insert(stream.end(), {0, 0});
    stream.insert(stream.end(), second.begin(), second.end());

    CSimFrameAssembler assembler;
    std::vector<uint8_t> frame;
    std::vector<std::vector<uint8_t>> frames;
    // Bytes go in one at a time to show that pieces are joined. After each push the inner loop
    // drains every frame that is complete.
    for (uint8_t byte : stream) {
        assembler.Push(&byte, 1);
        while (assembler.Next(frame)) {
            frames.push_back(frame);
        }
    }
    // Leading zeros, the false start and the zeros between the requests are all dropped, leaving
    // exactly the two requests.
    EXPECT_EQ(frames, (std::vector<std::vector<uint8_t>>{first, second}));
    EXPECT_EQ(assembler.Pending(), 0u);

    // A header split after its first bytes is kept for the next piece.
    assembler.Push(second.data(), 2);
    // Two bytes are not a whole header, so no frame comes out yet and both bytes stay pending.
    EXPECT_FALSE(assembler.Next(frame));
    EXPECT_EQ(assembler.Pending(), 2u);
    assembler.Push(second.data() + 2, second.size() - 2);
    ASSERT_TRUE(assembler.Next(frame));
    EXPECT_EQ(frame, second);
}

TEST(FrameAssemblerTest, LongRequestInDatagramsOf1400)
{
    // 2993 parameter bytes plus the frame's own 7 bytes make 3000.
    std::vector<uint8_t> params(2993, 0xA5);
    std::vector<uint8_t> request = Request(0x1E, params);
    ASSERT_EQ(request.size(), 3000u);
    CSimFrameAssembler assembler;
    std::vector<uint8_t> frame;
    // Pieces of 1400, 1400 and 200 bytes. Next is checked before each push and stays false until
    // the last piece is in.
    for (size_t at = 0; at < request.size(); at += 1400) {
        EXPECT_FALSE(assembler.Next(frame));
        assembler.Push(request.data() + at, std::min<size_t>(1400, request.size() - at));
    }
    ASSERT_TRUE(assembler.Next(frame));
    EXPECT_EQ(frame, request);
}

// pieceBytes 0 cuts datagrams at 1400 bytes. A smaller piece size cuts smaller (262 by 100 gives
// 100, 100 and 62), and a larger one is still capped at 1400. Two copies send the whole frame
// twice, and an empty frame yields no datagrams even with two copies.
TEST(ReplyDatagramsTest, AtMost1400BytesEachInOrder)
{
    struct {
        size_t frameBytes;
        size_t pieceBytes;
        int copies;
        std::vector<size_t> sizes;
    } cases[] = {
        {262, 0, 1, {262}},
        {1400, 0, 1, {1400}},
        {3000, 0, 1, {1400, 1400, 200}},
        {262, 100, 1, {100, 100, 62}},
        {262, 5000, 1, {262}},
        {3000, 2000, 1, {1400, 1400, 200}},
        {262, 0, 2, {262, 262}},
        {0, 0, 2, {}},
    };
    for (const auto &c : cases) {
        sSimReply reply;
        for (size_t i = 0; i < c.frameBytes; i++) {
            reply.frame.push_back(uint8_t(i));
        }
        reply.pieceBytes = c.pieceBytes;
        reply.copies = c.copies;
        std::vector<std::vector<uint8_t>> datagrams = SimReplyDatagrams(reply);
        std::vector<size_t> sizes;
        std::vector<uint8_t> joined;
        for (const auto &d : datagrams) {
            sizes.push_back(d.size());
            joined.insert(joined.end(), d.begin(), d.end());
        }
        EXPECT_EQ(sizes, c.sizes) << c.frameBytes << "/" << c.pieceBytes;
        // With two copies the joined bytes would hold the frame twice, so only single copies are
        // compared.
        if (c.copies == 1) {
            EXPECT_EQ(joined, reply.frame);
        }
    }
}

TEST(UdpServerTest, HalfReceivedRequestsFromManySendersAreBounded)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    CSimEngine engine(model);
    engine.SetAnswerTimes(sSimAnswerTimes::All(0));
    CSimUdpServer server;
    std::string error;
    ASSERT_TRUE(server.Open("127.0.0.1", 0, error)) << error;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server.Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The first bytes of a request, each from a port of its own: every sender
    // leaves a request half received.
    const std::vector<uint8_t> request = Request(ORV_CMD_SYSINFO);
    // Each sender opens and closes its own socket, so each arrives from a new port. Receive is
    // called after every send, so each partial request is taken in.
    for (size_t i = 0; i < CSimUdpServer::kMaxPeers + 150; ++i) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(fd, 0);
        // Only the first four bytes are sent, never a whole request.
        ASSERT_EQ(sendto(fd, request.data(), 4, 0, reinterpret_cast<const sockaddr *>(&to), sizeof(to)), 4);
        close(fd);
        server.Receive(engine);
    }
    // However many senders leave requests half received, the table of partial requests stays
    // within kMaxPeers.
    EXPECT_LE(server.PeerCount(), CSimUdpServer::kMaxPeers);

    // A sender of a whole request is still answered.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof(to)),
              static_cast<ssize_t>(request.size()));
    server.Receive(engine);
    // Answer times are all zero here, so SendDue sends the reply at once.
    server.SendDue();
    uint8_t reply[2048];
    // MSG_DONTWAIT makes recv return at once; a positive count means the reply has already
    // arrived.
    EXPECT_GT(recv(fd, reply, sizeof(reply), MSG_DONTWAIT), 0);
    close(fd);
}

// Both front ends hold a reply back for the controller's answer time (and
// ask their loop to wait); a controller that answers at once has its reply
// sent by the next SendDue.
TEST(FrontEndAnswerTime, RepliesAreHeldForTheAnswerTime)
{
    // Ten seconds, far longer than the test itself runs.
    constexpr uint32_t kLongUs = 10000000;
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    CSimEngine engine(model);
    const std::vector<uint8_t> request = Request(ORV_CMD_SYSINFO);
    uint8_t reply[2048];

    CSimUdpServer udp;
    std::string error;
    ASSERT_TRUE(udp.Open("127.0.0.1", 0, error)) << error;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(udp.Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int client = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(client, 0);

    CSimPtyServer pty;
    ASSERT_TRUE(pty.Open(error)) << error;
    // Opens the other end of the pty as a host line would. O_NONBLOCK makes a read with no data
    // fail at once instead of hanging.
    const int line = open(pty.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(line, 0);

    // The long pass runs first. Its held replies are still pending while the zero pass runs.
    for (const uint32_t answerUs : {kLongUs, 0u}) {
        SCOPED_TRACE(answerUs);
        engine.SetAnswerTimes(sSimAnswerTimes::All(answerUs));
        ASSERT_EQ(
            sendto(client, request.data(), request.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof(to)),
            static_cast<ssize_t>(request.size()));
        udp.Receive(engine);
        ASSERT_EQ(write(line, request.data(), request.size()), static_cast<ssize_t>(request.size()));
        pollfd readable = {pty.Descriptor(), POLLIN, 0};
        // Waits up to five seconds for the written request to reach the server end before it is
        // read.
        ASSERT_EQ(poll(&readable, 1, 5000), 1);
        pty.OnReadable(engine);
        udp.SendDue();
        pty.SendDue();
        // Nothing is sent yet, so the non-blocking recv and read both return a negative result.
        if (answerUs == kLongUs) {
            // (a loop looks again at least every 200 ms)
            EXPECT_GT(udp.WaitMicros(), 100000u);
            EXPECT_GT(pty.WaitMicros(), 100000u);
            EXPECT_LT(recv(client, reply, sizeof(reply), MSG_DONTWAIT), 0);
            EXPECT_LT(read(line, reply, sizeof(reply)), 0);
        } else {
            EXPECT_GT(recv(client, reply, sizeof(reply), MSG_DONTWAIT), 0);
            // The pty reply is polled for before reading, rather than expected in the line at
            // once.
            pollfd answered = {line, POLLIN, 0};
            ASSERT_EQ(poll(&answered, 1, 5000), 1);
            EXPECT_GT(read(line, reply, sizeof(reply)), 0);
            // The long one is still held.
            EXPECT_GT(udp.WaitMicros(), 0u);
            EXPECT_GT(pty.WaitMicros(), 0u);
        }
    }
    close(line);
    close(client);
}
