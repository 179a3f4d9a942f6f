#include "sim/front/SimPtyServer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// A sender that stops half way through a request is forgotten after this.
constexpr uint64_t PARTIAL_FRAME_MS = 2000;
constexpr int IDLE_WAIT_MS = 200;
// A serial line carries no message boundaries; pieces only pace the bytes.
constexpr size_t LINE_PIECE = 4096;

uint64_t NowMicros()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

bool CSimPtyServer::Open(std::string &error)
{
    master.Reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (master.Get() < 0 || grantpt(master.Get()) != 0 || unlockpt(master.Get()) != 0) {
        error = std::string("cannot make a pseudo-terminal: ") + strerror(errno);
        return false;
    }
    const char *name = ptsname(master.Get());
    if (name == nullptr) {
        error = std::string("cannot name the pseudo-terminal: ") + strerror(errno);
        return false;
    }
    path = name;
    // Held open so that the terminal keeps its settings, and reads on this end
    // do not fail, between one client and the next.
    keeper.Reset(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (keeper.Get() < 0) {
        error = "cannot open " + path + ": " + strerror(errno);
        return false;
    }
    // Raw until a client sets the line up itself: no echo, no line editing,
    // no translation of line ends.
    struct termios settings;
    if (tcgetattr(keeper.Get(), &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(keeper.Get(), TCSANOW, &settings);
    }
    fcntl(master.Get(), F_SETFL, fcntl(master.Get(), F_GETFL) | O_NONBLOCK);
    return true;
}

void CSimPtyServer::OnReadable(CSimEngine &engine)
{
    uint8_t buffer[4096];
    const ssize_t n = read(master.Get(), buffer, sizeof buffer);
    if (n <= 0) {
        return;
    }
    const uint64_t now = NowMicros();
    if (assembler.Pending() != 0 && now - lastByteMicros > PARTIAL_FRAME_MS * 1000) {
        assembler.Reset();
    }
    lastByteMicros = now;
    assembler.Push(buffer, static_cast<size_t>(n));
    std::vector<uint8_t> frame;
    while (assembler.Next(frame)) {
        sSimReply reply = engine.Process(frame);
        if (reply.frame.empty()) {
            continue;
        }
        Pending item{now + reply.HoldMicros(), std::move(reply)};
        const auto at = std::upper_bound(pending.begin(), pending.end(), item.dueMicros,
                                         [](uint64_t due, const Pending &p) { return due < p.dueMicros; });
        pending.insert(at, std::move(item));
    }
}

void CSimPtyServer::Send(const sSimReply &reply)
{
    const size_t piece = reply.pieceBytes != 0 ? reply.pieceBytes : LINE_PIECE;
    for (int copy = 0; copy < reply.copies; ++copy) {
        for (size_t at = 0; at < reply.frame.size();) {
            const size_t count = std::min(piece, reply.frame.size() - at);
            const ssize_t written = write(master.Get(), reply.frame.data() + at, count);
            if (written < 0 && errno == EAGAIN) {
                // Nobody is reading the line: give the rest up rather than hang.
                pollfd out = {master.Get(), POLLOUT, 0};
                if (poll(&out, 1, IDLE_WAIT_MS) <= 0) {
                    return;
                }
                continue;
            }
            if (written <= 0) {
                return;
            }
            at += static_cast<size_t>(written);
        }
    }
}

void CSimPtyServer::SendDue()
{
    const uint64_t now = NowMicros();
    size_t sent = 0;
    while (sent < pending.size() && pending[sent].dueMicros <= now) {
        Send(pending[sent].reply);
        ++sent;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(sent));
}

uint64_t CSimPtyServer::WaitMicros() const
{
    constexpr uint64_t idle = IDLE_WAIT_MS * 1000;
    if (pending.empty()) {
        return idle;
    }
    const uint64_t now = NowMicros();
    return pending.front().dueMicros <= now ? 0 : std::min(pending.front().dueMicros - now, idle);
}

void CSimPtyServer::Run(CSimEngine &engine, volatile sig_atomic_t *stop)
{
    while (!*stop) {
        pollfd watch = {master.Get(), POLLIN, 0};
        // To the microsecond, so that a short answer time is kept.
        const uint64_t wait = WaitMicros();
        const timespec timeout = {static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
        if (ppoll(&watch, 1, &timeout, nullptr) > 0 && (watch.revents & POLLIN) != 0) {
            OnReadable(engine);
        }
        SendDue();
    }
}
