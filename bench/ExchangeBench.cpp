// Loopback cost of one library exchange with orvsim (the system-information
// read) against a raw UDP round trip of the same sizes, an 8 MiB firmware load
// against as many raw round trips of one block, and how many requests per
// second orvsim answers when several are in flight.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "base/UniqueFd.h"
#include "lib/CBaseController.h"
#include "sim/engine/SimFirmwareImage.h"
#include "tests/e2e/SimProcess.h"
#include "transport/EthernetInterface.h"

namespace {

// The system-information request and the size of its reply frame.
const unsigned char kRequest[] = {0x5E, 0x01, 0x61, 0x01, 0x00, 0x23, 0x24};
constexpr int kReplyFrame = 256 + 6;
// A firmware block request (512 data bytes) and its status reply.
constexpr int kBlockRequestFrame = 512 + 14 + 7;
constexpr int kStatusReplyFrame = 7;
constexpr size_t kFirmwareImageBytes = 8u << 20;

SimProcess &Sim()
{
    static SimProcess sim;
    if (!sim.Running() && !sim.Start(ORVSIM_PATH, {"--profile", "sata"})) {
        std::fprintf(stderr, "%s\n", sim.Error().c_str());
    }
    return sim;
}

// A UDP socket bound to an ephemeral loopback port, sending to port.
CUniqueFd ConnectedSocket(uint16_t port)
{
    CUniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval wait{1, 0};
    if (!fd || setsockopt(fd.Get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait)) != 0 ||
        connect(fd.Get(), reinterpret_cast<sockaddr *>(&to), sizeof(to)) != 0) {
        return CUniqueFd();
    }
    return fd;
}

// A child process answering every datagram with replyBytes bytes: the raw
// cost of the round trip the exchange makes, without the protocol.
class EchoServer {
public:
    explicit EchoServer(int replyBytes = kReplyFrame)
    {
        const CUniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(at);
        if (!fd || bind(fd.Get(), reinterpret_cast<sockaddr *>(&at), sizeof(at)) != 0 ||
            getsockname(fd.Get(), reinterpret_cast<sockaddr *>(&at), &size) != 0) {
            return;
        }
        port = ntohs(at.sin_port);
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            Serve(fd.Get(), replyBytes);
        }
    }
    ~EchoServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    uint16_t port = 0;

private:
    [[noreturn]] static void Serve(int fd, int replyBytes)
    {
        unsigned char in[1500];
        unsigned char out[1500] = {};
        for (;;) {
            sockaddr_in from{};
            socklen_t size = sizeof(from);
            if (recvfrom(fd, in, sizeof(in), 0, reinterpret_cast<sockaddr *>(&from), &size) > 0) {
                sendto(fd, out, static_cast<size_t>(replyBytes), 0, reinterpret_cast<sockaddr *>(&from), size);
            }
        }
    }
    pid_t pid = -1;
};

// A session with orvsim over UDP; false, with the benchmark skipped, when none starts.
bool StartSession(CBaseController &lib, benchmark::State &state)
{
    SimProcess &sim = Sim();
    auto transport = std::make_unique<EthernetInterface>();
    if (!sim.Running() || !transport->init(sim.Address().c_str(), static_cast<short>(sim.Port()))) {
        state.SkipWithError("orvsim does not answer");
        return false;
    }
    // The session owns the transport from here on.
    if (lib.OrvInitSession(transport.release()) != ORV_SUCCESS) {
        state.SkipWithError("session start failed");
        return false;
    }
    return true;
}

void BM_LibraryExchange(benchmark::State &state)
{
    CBaseController lib;
    if (!StartSession(lib, state)) {
        return;
    }
    sSYSTEM_INFO info;
    for (auto _ : state) {
        if (lib.OrvGetSysInfo(&info) != ORV_SUCCESS) {
            state.SkipWithError("system information read failed");
            break;
        }
    }
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RawUdpRoundTrip(benchmark::State &state)
{
    static EchoServer echo;
    const CUniqueFd held = ConnectedSocket(echo.port);
    const int fd = held.Get();
    unsigned char reply[1500];
    for (auto _ : state) {
        if (send(fd, kRequest, sizeof(kRequest), 0) != sizeof(kRequest) ||
            recv(fd, reply, sizeof(reply), 0) != kReplyFrame) {
            state.SkipWithError("echo round trip failed");
            break;
        }
    }
}

// One 8 MiB image for the sata profile's controller, loaded through the
// library block by block; orvsim reassembles and checks it.
void BM_FirmwareLoad(benchmark::State &state)
{
    CBaseController lib;
    if (!StartSession(lib, state)) {
        return;
    }
    std::vector<uint8_t> image =
        SimMakeFirmwareImage("ORV-7151", "V9.99 BENCH", kFirmwareImageBytes - SIM_FIRMWARE_HEADER_SIZE);
    for (auto _ : state) {
        if (lib.OrvUpdateFirmware(reinterpret_cast<char *>(image.data()), static_cast<int>(image.size())) !=
            ORV_SUCCESS) {
            state.SkipWithError("firmware load failed");
            break;
        }
    }
    state.counters["blocks"] = static_cast<double>(image.size() / 512);
}

// The raw round trip of one firmware block: its request size out, a status reply back.
void BM_RawBlockRoundTrip(benchmark::State &state)
{
    static EchoServer echo(kStatusReplyFrame);
    const CUniqueFd held = ConnectedSocket(echo.port);
    const int fd = held.Get();
    unsigned char request[kBlockRequestFrame] = {};
    unsigned char reply[1500];
    for (auto _ : state) {
        if (send(fd, request, sizeof(request), 0) != sizeof(request) ||
            recv(fd, reply, sizeof(reply), 0) != kStatusReplyFrame) {
            state.SkipWithError("echo round trip failed");
            break;
        }
    }
}

// Keeps state.range(0) requests in flight; one iteration is one reply.
void BM_OrvsimRequestRate(benchmark::State &state)
{
    SimProcess &sim = Sim();
    const CUniqueFd held = sim.Running() ? ConnectedSocket(sim.Port()) : CUniqueFd();
    const int fd = held.Get();
    if (fd < 0) {
        state.SkipWithError("orvsim does not answer");
        return;
    }
    const int window = static_cast<int>(state.range(0));
    for (int i = 0; i < window; ++i) {
        send(fd, kRequest, sizeof(kRequest), 0);
    }
    unsigned char reply[1500];
    int64_t lost = 0;
    for (auto _ : state) {
        if (recv(fd, reply, sizeof(reply), 0) != kReplyFrame) {
            ++lost;
        }
        send(fd, kRequest, sizeof(kRequest), 0);
    }
    // Collect what is still in flight before the next run.
    for (int i = 0; i < window; ++i) {
        recv(fd, reply, sizeof(reply), 0);
    }
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lost"] = static_cast<double>(lost);
}

BENCHMARK(BM_LibraryExchange)->UseRealTime();
BENCHMARK(BM_RawUdpRoundTrip)->UseRealTime();
BENCHMARK(BM_FirmwareLoad)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawBlockRoundTrip)->UseRealTime();
BENCHMARK(BM_OrvsimRequestRate)->Arg(1)->Arg(8)->Arg(32)->UseRealTime();

// Keeps each benchmark's time per iteration for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (!run.error_occurred) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto library = reporter.times.find("BM_LibraryExchange/real_time");
    const auto raw = reporter.times.find("BM_RawUdpRoundTrip/real_time");
    if (library != reporter.times.end() && raw != reporter.times.end() && raw->second > 0) {
        std::printf("\nlibrary exchange with orvsim / raw UDP round trip: %.2f\n", library->second / raw->second);
    }
    const auto load = reporter.times.find("BM_FirmwareLoad/iterations:3/real_time");
    const auto block = reporter.times.find("BM_RawBlockRoundTrip/real_time");
    if (load != reporter.times.end() && block != reporter.times.end() && block->second > 0) {
        // The load is reported in milliseconds, the round trip in nanoseconds.
        const double blocks = static_cast<double>(kFirmwareImageBytes / 512);
        std::printf("8 MiB firmware load / (%.0f blocks x raw block round trip): %.2f\n", blocks,
                    load->second * 1e6 / (blocks * block->second));
    }
    Sim().Stop();
    benchmark::Shutdown();
    return 0;
}
