#include "transport/EthernetInterface.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

namespace {

long long NowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

enum class Readiness {
    Read,
    Write
};

// poll rather than select: cheaper per call, and a descriptor numbered 1024 or
// above (a process with many controllers open) is not written past an fd_set.
int WaitFor(int fd, Readiness what, long micros)
{
    pollfd watch = {fd, static_cast<short>(what == Readiness::Read ? POLLIN : POLLOUT), 0};
    const long long deadline = NowMicros() + micros;
    int result;
    do {
        // Rounded up to whole milliseconds, so that a wait never ends early.
        const long long left = std::max(deadline - NowMicros(), 0LL);
        result = poll(&watch, 1, static_cast<int>(std::min<long long>((left + 999) / 1000, INT_MAX)));
    } while (result < 0 && errno == EINTR);
    // An error condition counts as ready: the send or receive that follows reports it.
    return result;
}

}  // namespace

EthernetInterface::EthernetInterface() : ctrlAddr{}, exchange(*this, OrvGetHost(), kDatagramSize, kAccumSize)
{
    setTimeOut(kStepWaitSeconds);
}

EthernetInterface::~EthernetInterface()
{
    CloseSocket();
}

void EthernetInterface::CloseSocket()
{
    if (sock) {
        shutdown(sock.Get(), SHUT_RDWR);
        sock.Reset();
    }
}

bool EthernetInterface::init(const char *address, short port)
{
    CloseSocket();
    ctrlAddr = {};
    ctrlAddr.sin_family = AF_INET;
    ctrlAddr.sin_addr.s_addr = inet_addr(address);
    ctrlAddr.sin_port = htons(static_cast<uint16_t>(port));

    sock.Reset(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    receiveTimeOutMicros = 0;
    if (!sock) {
        return false;
    }
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (bind(sock.Get(), reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        return false;
    }
    // Connected to the controller: the kernel keeps the route for every send
    // and passes on no datagram from anyone else.
    if (connect(sock.Get(), reinterpret_cast<const sockaddr *>(&ctrlAddr), sizeof ctrlAddr) != 0) {
        return false;
    }

    _IF_CMD_BLOCK step = {};
    unsigned char probe[sizeof ORV_IDENTITY_PROBE];
    memcpy(probe, ORV_IDENTITY_PROBE, sizeof probe);
    step.pSendBuf = probe;
    step.nSendLen = sizeof probe;
    if (send(&step) <= 0) {
        return false;
    }
    unsigned char reply[1024];
    step.pRecvBuf = reply;
    step.nRecvBufSize = sizeof reply;
    return recv(&step) > 0;
}

long EthernetInterface::StepWaitMicros(const _IF_CMD_BLOCK *block)
{
    long micros = kStepWaitSeconds * 1000000L;
    if (block->nTimeOut > 0 && static_cast<long>(block->nTimeOut) * 1000 < micros) {
        micros = static_cast<long>(block->nTimeOut) * 1000;
    }
    return micros;
}

int EthernetInterface::WaitForReply(int fd, long seconds, long microseconds)
{
    return WaitFor(fd, Readiness::Read, seconds * 1000000L + microseconds);
}

int EthernetInterface::send(_IF_CMD_BLOCK *block)
{
    const auto length = static_cast<size_t>(block->nSendLen);
    // A datagram socket nearly always has room for one more: try at once, and
    // wait for room only when the socket has none. A refusal is the report of
    // an earlier datagram that found no one listening (a controller not up
    // yet), not of this one: it is cleared by being reported, and the send is
    // made again.
    for (int refusals = 0;;) {
        const ssize_t sent = ::send(sock.Get(), block->pSendBuf, length, MSG_DONTWAIT);
        if (sent >= 0) {
            return static_cast<int>(sent);
        }
        if (errno == ECONNREFUSED && refusals++ == 0) {
            continue;
        }
        if (errno != EINTR) {
            break;
        }
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS) {
        return -1;
    }
    int ready = WaitFor(sock.Get(), Readiness::Write, StepWaitMicros(block));
    if (ready <= 0) {
        return ready;
    }
    ssize_t sent = ::send(sock.Get(), block->pSendBuf, length, 0);
    return sent < 0 ? -1 : static_cast<int>(sent);
}

bool EthernetInterface::SetReceiveTimeOut(long micros)
{
    if (micros == receiveTimeOutMicros) {
        return true;
    }
    timeval wait = {micros / 1000000, micros % 1000000};
    if (setsockopt(sock.Get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) {
        return false;
    }
    receiveTimeOutMicros = micros;
    return true;
}

int EthernetInterface::recv(_IF_CMD_BLOCK *block)
{
    // Datagrams from anyone but the controller are dropped, so that another local process
    // cannot slip its bytes into a reply; the step keeps waiting for the rest of its time.
    long wait = StepWaitMicros(block);
    const long long deadline = NowMicros() + wait;
    for (;;) {
        if (wait <= 0) {
            return 0;
        }
        // A long wait is left to the receive itself, under the socket's receive time-out (set
        // again only when the wait changes, which for requests of one kind it does not): one
        // system call where a poll and a receive took two. The kernel keeps that time-out in
        // clock ticks, a few milliseconds too coarse for short waits, which poll.
        const bool timed = wait >= kTimedReceiveMicros && SetReceiveTimeOut(wait);
        if (!timed) {
            const int ready = WaitFor(sock.Get(), Readiness::Read, wait);
            if (ready <= 0) {
                return ready;
            }
        }
        sockaddr_in from = {};
        socklen_t fromLength = sizeof from;
        ssize_t received = recvfrom(sock.Get(), block->pRecvBuf, static_cast<size_t>(block->nRecvBufSize), 0,
                                    reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (received < 0) {
            if (timed && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return 0;
            }
            // A refusal reports that a datagram found no one listening: no
            // reply, so the step waits on as it would without the report.
            if (errno != ECONNREFUSED && (!timed || errno != EINTR)) {
                return -1;
            }
        } else if (from.sin_addr.s_addr == ctrlAddr.sin_addr.s_addr && from.sin_port == ctrlAddr.sin_port) {
            return static_cast<int>(received);
        }
        wait = static_cast<long>(deadline - NowMicros());
    }
}

bool EthernetInterface::ClearReadBuffer()
{
    unsigned char discard[kDatagramSize];
    // A refusal reported on the way (see send) is cleared by the report; what
    // is queued behind it is discarded too.
    while (sock && (::recv(sock.Get(), discard, sizeof discard, MSG_DONTWAIT) >= 0 || errno == ECONNREFUSED)) {
    }
    return true;
}

int EthernetInterface::syncSend(_IF_CMD_BLOCK *block)
{
    return exchange.Run(block, [this] { ClearReadWriteBuffer(); });
}
