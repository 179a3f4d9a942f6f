/*
 * Answers request frames that arrive in UDP datagrams. Receive joins each sender's bytes in that
 * sender's own frame assembler, keyed by address and port, and hands every whole frame to the
 * engine. Each non-empty reply is filed in pending, sorted by the time it falls due. SendDue then
 * sends every reply whose time has come, cut into datagrams by the same rule SimReplyDatagrams
 * lists. WaitMicros tells a poll loop how long it may sleep, and Run is such a loop for this
 * server alone.
 */
#include "sim/front/SimUdpServer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "transport/OrvListener.h"

namespace {
constexpr int IDLE_WAIT_MS = 200;

uint64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint64_t NowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

namespace {
size_t PieceBytes(const sSimReply &reply)
{
    // A pieceBytes of 0 sets no limit of its own. Any other value is capped at 1400: for example,
    // 3000 becomes 1400 and 500 stays 500.
    return reply.pieceBytes ? std::min(reply.pieceBytes, SIM_UDP_DATAGRAM_MAX) : SIM_UDP_DATAGRAM_MAX;
}
}  // namespace

std::vector<std::vector<uint8_t>> SimReplyDatagrams(const sSimReply &reply)
{
    const size_t piece = PieceBytes(reply);
    std::vector<std::vector<uint8_t>> datagrams;
    for (int copy = 0; copy < reply.copies; copy++) {
        // With pieces of 1400, a 3000-byte frame gives datagrams of 1400, 1400 and 200 bytes, and
        // with copies of 2 all three come again.
        for (size_t at = 0; at < reply.frame.size(); at += piece) {
            datagrams.emplace_back(reply.frame.begin() + at,
                                   reply.frame.begin() + std::min(at + piece, reply.frame.size()));
        }
    }
    return datagrams;
}

CSimUdpServer::~CSimUdpServer() = default;

bool CSimUdpServer::Open(const std::string &address, uint16_t port, std::string &error)
{
    fd.Reset(OrvOpenListener(SOCK_DGRAM, address, port, false, "cannot listen on", error));
    return fd.Valid();
}

uint16_t CSimUdpServer::Port() const
{
    return OrvBoundPort(fd.Get());
}

std::string CSimUdpServer::Address() const
{
    return OrvBoundAddress(fd.Get());
}

void CSimUdpServer::Send(const sockaddr_in &to, const sSimReply &reply)
{
    // The pieces SimReplyDatagrams lists, sent from the frame itself.
    const size_t piece = PieceBytes(reply);
    for (int copy = 0; copy < reply.copies; copy++) {
        for (size_t at = 0; at < reply.frame.size(); at += piece) {
            sendto(fd.Get(), reply.frame.data() + at, std::min(piece, reply.frame.size() - at), 0,
                   reinterpret_cast<const sockaddr *>(&to), sizeof(to));
        }
    }
}

void CSimUdpServer::ReceiveWithin(CSimEngine &engine, int waitMs)
{
    // Only a change of wait costs a setsockopt call, and receiveWaitMs remembers the value now on
    // the socket.
    if (waitMs != receiveWaitMs) {
        timeval wait = {waitMs / 1000, (waitMs % 1000) * 1000};
        // A wait of 0 or less, or one the socket refuses, returns without receiving anything and
        // leaves receiveWaitMs as it was.
        if (waitMs <= 0 || setsockopt(fd.Get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait)) != 0) {
            return;
        }
        receiveWaitMs = waitMs;
    }
    Receive(engine);
}

void CSimUdpServer::Receive(CSimEngine &engine)
{
    uint8_t buffer[65536];
    sockaddr_in from{};
    socklen_t size = sizeof(from);
    ssize_t n = recvfrom(fd.Get(), buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(&from), &size);
    if (n <= 0) {
        return;
    }
    uint64_t now = NowMs();
    // Each address and port pair is a separate sender with its own partial request.
    const std::pair<uint32_t, uint16_t> sender{from.sin_addr.s_addr, from.sin_port};
    Peer &peer = peers[sender];
    // Bytes left from a request the sender abandoned more than kPartialFrameMs ago are dropped
    // first, so they do not run into the sender's next request.
    if (peer.assembler.Pending() && now - peer.lastMs > kPartialFrameMs) {
        peer.assembler.Reset();
    }
    peer.lastMs = now;
    peer.assembler.Push(buffer, static_cast<size_t>(n));
    std::vector<uint8_t> frame;
    while (peer.assembler.Next(frame)) {
        sSimReply reply = engine.Process(frame);
        if (reply.frame.empty()) {
            continue;
        }
        // The due time is kept in microseconds so that a short answer time holds. upper_bound
        // places the reply after any already due at the same time, so equal times go out in
        // arrival order.
        Pending item{NowMicros() + reply.HoldMicros(), from, std::move(reply)};
        auto at = std::upper_bound(pending.begin(), pending.end(), item.dueMicros,
                                   [](uint64_t due, const Pending &p) { return due < p.dueMicros; });
        pending.insert(at, std::move(item));
    }
    // A sender that stopped half way through a request has given up on it.
    std::erase_if(peers, [now](const auto &entry) { return now - entry.second.lastMs > kPartialFrameMs; });
    // After the expiry pass, while more than kMaxPeers senders remain, the one heard from longest
    // ago is forgotten, one at a time. The current sender is skipped explicitly, so its partial
    // request survives even when times tie.
    while (peers.size() > kMaxPeers) {
        auto oldest = peers.end();
        for (auto it = peers.begin(); it != peers.end(); ++it) {
            if (it->first != sender && (oldest == peers.end() || it->second.lastMs < oldest->second.lastMs)) {
                oldest = it;
            }
        }
        peers.erase(oldest);
    }
}

void CSimUdpServer::SendDue()
{
    const uint64_t now = NowMicros();
    size_t sent = 0;
    // Since pending is in due order, the replies that are due form a prefix; they are sent, then
    // erased together.
    while (sent < pending.size() && pending[sent].dueMicros <= now) {
        Send(pending[sent].to, pending[sent].reply);
        sent++;
    }
    pending.erase(pending.begin(), pending.begin() + sent);
}

uint64_t CSimUdpServer::WaitMicros() const
{
    constexpr uint64_t idle = IDLE_WAIT_MS * 1000;
    if (pending.empty()) {
        return idle;
    }
    const uint64_t now = NowMicros();
    // The wait is never more than the idle wait, so stop is looked at least every 200 ms. For
    // example, a reply due in 50 ms gives 50000, and one due in 5 s gives 200000.
    return pending.front().dueMicros <= now ? 0 : std::min(pending.front().dueMicros - now, idle);
}

void CSimUdpServer::Run(CSimEngine &engine, volatile sig_atomic_t *stop)
{
    while (!*stop) {
        // With nothing held back, only the socket matters, so the receive itself does the waiting.
        // Otherwise ppoll waits for a datagram or the next due time, whichever comes first.
        if (pending.empty()) {
            ReceiveWithin(engine, IDLE_WAIT_MS);
        } else {
            pollfd watch{fd.Get(), POLLIN, 0};
            // To the microsecond, so that a short answer time is kept.
            const uint64_t wait = WaitMicros();
            const timespec timeout = {static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
            int ready = ppoll(&watch, 1, &timeout, nullptr);
            if (ready > 0 && (watch.revents & POLLIN)) {
                Receive(engine);
            }
        }
        SendDue();
    }
}
