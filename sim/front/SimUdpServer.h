// The UDP front end: answers request frames that arrive in datagrams, as a
// controller's network port does. A request may come in several datagrams
// (they are joined per sender); each reply goes back to its sender in
// datagrams of at most 1400 bytes.
#pragma once

#include <netinet/in.h>

#include <csignal>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/UniqueFd.h"
#include "sim/engine/SimEngine.h"
#include "sim/engine/SimFrameAssembler.h"

constexpr size_t SIM_UDP_DATAGRAM_MAX = 1400;

// The datagrams one reply goes out in: pieces of at most pieceBytes (or the
// 1400-byte maximum), all of them again for every further copy.
std::vector<std::vector<uint8_t>> SimReplyDatagrams(const sSimReply &reply);

class CSimUdpServer {
public:
    CSimUdpServer() = default;
    ~CSimUdpServer();
    CSimUdpServer(const CSimUdpServer &) = delete;
    CSimUdpServer &operator=(const CSimUdpServer &) = delete;

    // Binds the socket; port 0 takes a free port. False with a message.
    bool Open(const std::string &address, uint16_t port, std::string &error);
    uint16_t Port() const;
    std::string Address() const;

    // Serves until *stop becomes nonzero.
    void Run(CSimEngine &engine, volatile sig_atomic_t *stop);

    // The parts of Run, for a loop that also serves other front ends: the
    // socket to wait on, what to do when it is readable, sending what is
    // due, and the longest wait before a held-back reply is due (in
    // microseconds, and in whole milliseconds rounded up).
    int Descriptor() const { return fd.Get(); }
    void Receive(CSimEngine &engine);
    void SendDue();
    uint64_t WaitMicros() const;
    int WaitMs() const { return static_cast<int>((WaitMicros() + 999) / 1000); }
    // True when no reply is held back: the server then has nothing to do
    // until a datagram arrives.
    bool Idle() const { return pending.empty(); }
    // Receive, waiting up to waitMs (above 0) for a datagram in the receive
    // itself: a server with nothing else to watch so makes one system call per
    // request instead of a poll and a receive.
    void ReceiveWithin(CSimEngine &engine, int waitMs);

    // Senders whose request is being joined are kept at most this long after
    // their last datagram, and at most this many at once (the ones heard from
    // longest ago are forgotten first), so that datagrams from ever new ports
    // cannot grow the server without end.
    static constexpr uint64_t kPartialFrameMs = 2000;
    static constexpr size_t kMaxPeers = 256;
    size_t PeerCount() const { return peers.size(); }

private:
    struct Peer {
        CSimFrameAssembler assembler;
        uint64_t lastMs = 0;
    };
    struct Pending {
        uint64_t dueMicros;  // the answer time (and any fault's hold) after the request
        sockaddr_in to;
        sSimReply reply;
    };
    void Send(const sockaddr_in &to, const sSimReply &reply);

    CUniqueFd fd;
    int receiveWaitMs = 0;  // the socket's receive time-out, 0 while none is set
    std::map<std::pair<uint32_t, uint16_t>, Peer> peers;
    std::vector<Pending> pending;  // in due order
};
