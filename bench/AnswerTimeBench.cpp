// How close to the controller's own answer time commands run on the host's
// transports. A simulated controller on the sas profile that takes a fixed time
// to answer every request sits behind the simulated kernel driver and, in a
// second run, on a serial line (a pseudo-terminal served in this process). On
// each, `disk info`, `hw info` (the real shell, handlers and library) and one
// orvstat read of the controller run on the real clock; each is reported as the
// ratio of its wall time to (exchanges x answer time), the exchanges counted
// by the controller. Discovery and the session start are not timed (the serial
// probe alone waits a fixed 500 ms).
//
//   orv_answer_bench [--answer-us N] [--runs N]
//       the ratios (N microseconds per answer, default 1000; the median and
//       the best of --runs runs, default 7: on a busy machine the best shows
//       what the waiting itself costs)
//   orv_answer_bench --silent driver|serial
//       one exchange with a controller that never answers, to its 60-second
//       limit: run it under /usr/bin/time for the CPU the wait costs
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands/COrvlibCLI.h"
#include "console/CUtility.h"
#include "shell/CCLI.h"
#include "sim/front/SimPtyServer.h"
#include "sim/host/SimHost.h"
#include "sim/host/SimKernelDriver.h"
#include "sim/host/SimUnit.h"
#include "stat/StatHealth.h"
#include "transport/LinuxCommInterface.h"
#include "transport/LinuxPassIoctlInterface.h"
#include "wire/OrvFrame.h"

namespace {

constexpr const char *kProfile = "sas";

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Lock files of the simulated host go to a folder of their own.
class LockFolder {
public:
    LockFolder()
    {
        char pattern[] = "/tmp/orvbench.XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            path = pattern;
        }
    }
    ~LockFolder()
    {
        std::error_code ignored;
        if (!path.empty()) {
            std::filesystem::remove_all(path, ignored);
        }
    }
    std::string path;
};

// One controller on the simulated host, behind the driver or on a serial line,
// as the shell's only controller.
class Rig {
public:
    Rig(bool serial, const sSimFaultOptions &faults, uint32_t answerUs) : clock(real), unit(clock, faults), host(real)
    {
        host.SetLockDirectory(locks.path);
        std::string error;
        if (!unit.Load(kProfile, "", error)) {
            std::fprintf(stderr, "orv_answer_bench: %s\n", error.c_str());
            std::exit(2);
        }
        unit.Engine().SetAnswerTimes(sSimAnswerTimes::All(answerUs));
        if (serial) {
            if (!pty.Open(error)) {
                std::fprintf(stderr, "orv_answer_bench: %s\n", error.c_str());
                std::exit(2);
            }
            host.MapSerialPort(0, pty.Path());
            line = std::thread([this] { pty.Run(unit.Engine(), &stop); });
        } else {
            host.AddDevice(std::make_unique<CSimKernelDriver>(unit, real, CSimKernelDriver::ControllerEntry(2), 1));
        }
    }
    ~Rig()
    {
        stop = 1;
        if (line.joinable()) {
            line.join();
        }
    }
    Rig(const Rig &) = delete;
    Rig &operator=(const Rig &) = delete;

    uint64_t Requests() { return unit.Engine().Requests(); }

    COrvRealHost real;
    CSimHostClock clock;
    CSimUnit unit;
    LockFolder locks;
    CSimHost host;
    CSimPtyServer pty;
    volatile sig_atomic_t stop = 0;
    std::thread line;
};

// The transport to the rig's controller, opened on the rig's host.
std::unique_ptr<OrvInterface> OpenTransport(bool serial)
{
    if (serial) {
        auto transport = std::make_unique<LinuxCommInterface>();
        if (!transport->init(0, 7, 0)) {
            return nullptr;
        }
        return transport;
    }
    auto transport = std::make_unique<LinuxPassIoctlInterface>();
    if (!transport->init(0)) {
        return nullptr;
    }
    return transport;
}

struct Result {
    uint64_t exchanges = 0;
    double ms = 0;
};

int RunLine(CCLI &shell, std::vector<std::string> words)
{
    words.insert(words.begin(), "orvcli");
    std::vector<char *> argv;
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    return shell.RunAsNonInteractiveMode(static_cast<int>(argv.size()), argv.data());
}

int Ratios(uint32_t answerUs, int runs)
{
    std::printf("answer time %u us per exchange, profile %s, %d runs: the median and the best\n", answerUs, kProfile,
                runs);
    std::printf("%-8s %-12s %9s %10s %10s %7s %7s\n", "path", "read", "exchanges", "wall ms", "answer ms", "ratio",
                "best");
    FILE *discard = std::fopen("/dev/null", "w");
    int failures = 0;
    for (const bool serial : {false, true}) {
        Rig rig(serial, {}, answerUs);
        COrvHostScope scope(rig.host);
        CCLI shell;
        std::unique_ptr<OrvInterface> transport = OpenTransport(serial);
        if (!transport) {
            std::fprintf(stderr, "orv_answer_bench: the %s controller was not found\n", serial ? "serial" : "driver");
            return 2;
        }
        auto controller = std::make_unique<COrvlibCLI>();
        controller->nSourceType = serial ? SOURCE_COM : SOURCE_PCI;
        // The session owns the transport from here on.
        if (controller->OrvInitSession(transport.release()) != 0) {
            std::fprintf(stderr, "orv_answer_bench: the session did not start\n");
            return 2;
        }
        COrvlibCLI &session = *controller;  // the shell's from here on
        shell.CtrlSet.Append(controller.release());
        shell.nCurrentUseCtrlNumber = 0;

        struct Read {
            const char *name;
            std::function<bool()> run;
        };
        const Read reads[] = {
            {"disk info",
             [&] {
                 return RunLine(shell, {"disk", "info"}) == 0;
             }},
            {"hw info",
             [&] {
                 return RunLine(shell, {"hw", "info"}) == 0;
             }},
            {"orvstat",
             [&] {
                 CStatController health;
                 StatReadController(session, CStatReadOptions{}, health);
                 return health.up;
             }},
        };
        for (const Read &read : reads) {
            std::vector<Result> results;
            for (int run = 0; run < runs; ++run) {
                CUtility::SetOutput(discard);
                const uint64_t before = rig.Requests();
                const double start = NowMs();
                const bool ok = read.run();
                const double end = NowMs();
                CUtility::SetOutput(nullptr);
                if (!ok) {
                    std::fprintf(stderr, "orv_answer_bench: %s failed\n", read.name);
                    ++failures;
                }
                results.push_back({rig.Requests() - before, end - start});
            }
            std::sort(results.begin(), results.end(), [](const Result &a, const Result &b) { return a.ms < b.ms; });
            const Result &median = results[results.size() / 2];
            const double answerMs = static_cast<double>(median.exchanges) * answerUs / 1000.0;
            std::printf("%-8s %-12s %9llu %10.1f %10.1f %7.2f %7.2f\n", serial ? "serial" : "driver", read.name,
                        static_cast<unsigned long long>(median.exchanges), median.ms, answerMs,
                        answerMs > 0 ? median.ms / answerMs : 0.0, answerMs > 0 ? results[0].ms / answerMs : 0.0);
            std::fflush(stdout);
        }
    }
    std::fclose(discard);
    return failures == 0 ? 0 : 1;
}

// One exchange of a request with the 60-second limit, the controller silent.
int Silent(bool serial)
{
    sSimFaultOptions faults;
    // The serial line's probe must still be answered.
    faults.silentAfter = serial ? 1 : 0;
    Rig rig(serial, faults, 0);
    COrvHostScope scope(rig.host);
    const std::unique_ptr<OrvInterface> transport = OpenTransport(serial);
    if (!transport) {
        std::fprintf(stderr, "orv_answer_bench: the %s controller was not found\n", serial ? "serial" : "driver");
        return 2;
    }
    std::vector<unsigned char> request(ORV_REQUEST_OVERHEAD);
    const int length = OrvBuildRequest(request.data(), ORV_CMD_IDENTIFY, nullptr, 0);
    std::vector<unsigned char> reply(ORV_EXCHANGE_BUFFER_SIZE);
    _IF_CMD_BLOCK block = {};
    block.nTimeOut = OrvCommandTimeOut(ORV_CMD_IDENTIFY);
    block.pSendBuf = request.data();
    block.nSendLen = length;
    block.pRecvBuf = reply.data();
    block.nRecvBufSize = static_cast<int32_t>(reply.size());
    block.pfnGetFrameLength = get_frame_length;
    block.pfnCheckSum = CalCheckSum;
    const double start = NowMs();
    const int result = transport->syncSend(&block);
    std::printf("%s, silent controller: result %d after %.0f ms (limit %u ms)\n", serial ? "serial" : "driver", result,
                NowMs() - start, block.nTimeOut);
    return result == IF_REPLY_TIMEOUT ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    uint32_t answerUs = 1000;
    int runs = 7;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--silent" && i + 1 < argc) {
            const std::string path = argv[++i];
            if (path != "driver" && path != "serial") {
                break;
            }
            return Silent(path == "serial");
        }
        if (arg == "--answer-us" && i + 1 < argc) {
            answerUs = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: orv_answer_bench [--answer-us N] [--runs N] | --silent driver|serial\n");
            return 2;
        }
    }
    return Ratios(answerUs, runs);
}
