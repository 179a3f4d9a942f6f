/*
 * Exercises the UDP transport against loopback sockets. Init must send one probe datagram and
 * succeed on any reply. syncSend must then split a 3000-byte request into MTU-sized datagrams,
 * ignore a stale status reply already queued and a forged one from another local port, and join a
 * reply frame that arrives in two datagrams. Peer binds an ephemeral loopback port and remembers
 * the last sender, so Reply answers whoever spoke last.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "transport/EthernetInterface.h"
#include "wire/OrvFrame.h"

namespace {

// A UDP socket on loopback standing in for a controller or another local process.
class Peer {
public:
    Peer()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 is left in address, so the system picks a free port; getsockname then reads it
        // back.
        bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~Peer() { close(fd); }

    // Blocks for one datagram and stores its sender in from. A failed receive yields an empty
    // vector.
    std::vector<unsigned char> Receive()
    {
        std::vector<unsigned char> datagram(65536);
        socklen_t length = sizeof from;
        ssize_t n = recvfrom(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&from), &length);
        datagram.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return datagram;
    }
    void SendTo(const sockaddr_in &to, const unsigned char *bytes, size_t count)
    {
        sendto(fd, bytes, count, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
    void Reply(const unsigned char *bytes, size_t count) { SendTo(from, bytes, count); }

    int fd;
    uint16_t port;
    sockaddr_in from = {};
};

TEST(EthernetInterface, ProbeRequestSplitReplyAndForeignDatagrams)
{
    Peer controller;
    Peer intruder;
    EthernetInterface transport;
    EXPECT_EQ(transport.getTimeOut(), 5);
    EXPECT_EQ(transport.getMTU(), 1400);

    // init blocks waiting for the probe's answer, so the answer comes from another thread.
    std::thread probeAnswer([&] {
        std::vector<unsigned char> probe = controller.Receive();
        EXPECT_EQ(probe, (std::vector<unsigned char>{0x5E, 0x01, 0x61, 0x01, 0x00, 0x13, 0x14}));
        const unsigned char anything[] = {'x'};
        // A one-byte reply is enough for init to succeed here.
        controller.Reply(anything, sizeof anything);
    });
    ASSERT_TRUE(transport.init("127.0.0.1", static_cast<short>(controller.port)));
    probeAnswer.join();

    // A late reply to an earlier request is already waiting; it must not be taken for this one.
    unsigned char stale[ORV_STATUS_REPLY_SIZE];
    OrvBuildStatusReply(stale, 0x47);
    controller.Reply(stale, sizeof stale);
    // Gives the stale datagram 20 ms to reach the transport's socket before syncSend starts.
    usleep(20000);

    // A 1700-byte reply frame, sent as 1400 + 300 bytes, with a forged frame from another
    // local process arriving first.
    std::vector<unsigned char> body(1694, 0xA5);
    std::vector<unsigned char> reply(body.size() + ORV_FRAME_OVERHEAD);
    OrvBuildFrame(reply.data(), body.data(), static_cast<int>(body.size()));
    std::vector<size_t> requestDatagrams;
    std::thread answer([&] {
        size_t received = 0;
        // Counts request bytes until all 3000 have arrived, recording the size of each datagram.
        while (received < 3000) {
            size_t n = controller.Receive().size();
            requestDatagrams.push_back(n);
            received += n;
        }
        unsigned char forged[ORV_STATUS_REPLY_SIZE];
        OrvBuildStatusReply(forged, 0x41);
        // Sent to the transport's own address from the intruder's port. Only the source address
        // tells it apart from the controller.
        intruder.SendTo(controller.from, forged, sizeof forged);
        usleep(20000);
        // The split matches getMTU: 1400 bytes, then the remaining 300 of the 1700-byte frame.
        controller.Reply(reply.data(), 1400);
        controller.Reply(reply.data() + 1400, 300);
    });
    std::vector<unsigned char> request(3000, 0x11);
    std::vector<unsigned char> received(196608);
    _IF_CMD_BLOCK block = {};
    block.nTimeOut = 60000;
    block.pSendBuf = request.data();
    block.nSendLen = static_cast<int>(request.size());
    block.pRecvBuf = received.data();
    block.nRecvBufSize = static_cast<int>(received.size());
    block.pfnGetFrameLength = get_frame_length;
    int result = transport.syncSend(&block);
    answer.join();

    // 3000 bytes at an MTU of 1400 gives 1400 + 1400 + 200.
    EXPECT_EQ(requestDatagrams, (std::vector<size_t>{1400, 1400, 200}));
    // The whole frame: 1694 body bytes plus ORV_FRAME_OVERHEAD.
    ASSERT_EQ(result, 1700);
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), received.begin()));
}

}  // namespace
