// orvstat: read-only health of every controller for monitoring. Finds the
// controllers as orvcli does (or takes those named with --ctrl), reads each
// once, and prints JSON, Prometheus metrics or a monitoring-plugin status.
#include "stat/StatMain.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OrvVersion.h"
#include "lib/CBaseController.h"
#include "lib/CControllerSet.h"
#include "stat/StatHealth.h"
#include "stat/StatOutput.h"
#include "stat/StatTextfile.h"
#include "transport/EthernetInterface.h"

namespace {

// This port is used for a --ctrl address written without :PORT.
constexpr uint16_t kDefaultPort = 7890;

const char kUsage[] = "Usage: orvstat [options] json|prometheus|check\n"
                      "\n"
                      "Read-only health of the Orvan RAID controllers of this host, for monitoring.\n"
                      "\n"
                      "Commands:\n"
                      "  json                one JSON document for all controllers\n"
                      "  prometheus          metrics in the Prometheus text format\n"
                      "  check               one status line and an exit status, as a Nagios or Icinga plugin\n"
                      "\n"
                      "Options:\n"
                      "  --ctrl N            the controller numbered N in orvcli's controller list\n"
                      "  --ctrl ADDR[:PORT]  a controller reached over the network (port 7890 by default)\n"
                      "                      (--ctrl may be repeated; without it every controller found is read)\n"
                      "  --events N          newest events in the JSON document (default 20)\n"
                      "  --textfile PATH     prometheus: replace PATH atomically instead of printing\n"
                      "  --temp-warning C    check: a drive above C degrees Celsius is a warning (default 55)\n"
                      "  --jobs N            read up to N controllers at a time (default 8)\n"
                      "  --help              show this text\n"
                      "  --version           show the version\n"
                      "\n"
                      "Exit status: json and prometheus 0, or 1 when the text file cannot be written,\n"
                      "2 on a usage error; check 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.\n";

// The command word. It is None until json, prometheus or check is read, and after a successful
// parse it is still None only when --help or --version was given.
enum class Mode {
    None,
    Json,
    Prometheus,
    Check
};

// One --ctrl value. A number above 0 names a discovered controller and leaves address empty;
// otherwise address and port name a controller reached over the network.
struct CTarget {
    int number = 0;  // a discovered controller
    std::string address;
    uint16_t port = kDefaultPort;
};

// Holds everything the command line set, with the defaults standing for any option not given. read
// and check are handed on as they are to the reading and check code.
struct COptions {
    Mode mode = Mode::None;
    std::vector<CTarget> targets;
    CStatReadOptions read;
    CStatCheckOptions check;
    std::string textfile;
    int jobs = 8;
    bool help = false;
    bool version = false;
};

// Accepts only plain decimal digits between minimum and maximum. At most nine characters keeps the
// value under 10^9, which fits even a 32-bit long, so strtol cannot overflow. A sign is refused by
// hand because strtol would accept it. Example: "64" with 1 to 64 gives 64, while "65" and "-1"
// fail.
bool ParseCount(const std::string &text, long minimum, long maximum, long &value)
{
    if (text.empty() || text.size() > 9) {
        return false;
    }
    char *end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && text[0] != '-' && text[0] != '+' && value >= minimum && value <= maximum;
}

// A bare number from 1 to 1000 is a discovered controller. Anything else must be an IPv4 address,
// with the text after the last colon taken as the port: ADDR:7000 gives port 7000, a bare ADDR
// keeps 7890, and "0" fails both ways.
bool ParseTarget(const std::string &text, CTarget &target)
{
    long number = 0;
    if (ParseCount(text, 1, 1000, number)) {
        target.number = static_cast<int>(number);
        return true;
    }
    std::string address = text;
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        long port = 0;
        // An empty or bad port after the colon rejects the whole value instead of falling back to
        // the default port.
        if (!ParseCount(text.substr(colon + 1), 1, 65535, port)) {
            return false;
        }
        target.port = static_cast<uint16_t>(port);
        address = text.substr(0, colon);
    }
    in_addr parsed{};
    // inet_pton returns 1 only for dotted IPv4 text, so host names are refused.
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
        return false;
    }
    target.address = address;
    return true;
}

// Reads the words after the program name in one pass. An option takes its value either as
// --name=value or as the next word; --help and --version take none. Checks that need every word,
// such as the command and the pairing of --textfile, run after the loop.
bool ParseOptions(int argc, char **argv, COptions &options, std::string &error)
{
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            options.help = true;
            continue;
        }
        if (word == "--version") {
            options.version = true;
            continue;
        }
        if (word == "json" || word == "prometheus" || word == "check") {
            // A second command word is an error even when it repeats the first one.
            if (options.mode != Mode::None) {
                error = "only one of json, prometheus and check";
                return false;
            }
            options.mode = word == "json" ? Mode::Json : word == "prometheus" ? Mode::Prometheus : Mode::Check;
            continue;
        }
        // Any other word that does not start with -- is refused here, including single-dash forms
        // other than -h.
        if (word.rfind("--", 0) != 0) {
            error = "unknown command " + word;
            return false;
        }
        std::string value;
        const size_t equals = word.find('=');
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
            word = word.substr(0, equals);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            error = word + " needs a value";
            return false;
        }
        long number = 0;
        if (word == "--ctrl") {
            CTarget target;
            if (!ParseTarget(value, target)) {
                error = "bad controller " + value + " (a number, or an IPv4 address with an optional :PORT)";
                return false;
            }
            // Each --ctrl adds a target. Duplicates are kept here, and only duplicate discovered
            // numbers are thinned out later.
            options.targets.push_back(target);
        } else if (word == "--events") {
            if (!ParseCount(value, 0, 4096, number)) {
                error = "bad event count " + value;
                return false;
            }
            options.read.events = static_cast<int>(number);
        } else if (word == "--temp-warning") {
            if (!ParseCount(value, 0, 200, number)) {
                error = "bad temperature " + value;
                return false;
            }
            options.check.driveTempWarning = static_cast<int>(number);
        } else if (word == "--jobs") {
            if (!ParseCount(value, 1, 64, number)) {
                error = "bad job count " + value + " (1 to 64)";
                return false;
            }
            options.jobs = static_cast<int>(number);
        } else if (word == "--textfile") {
            if (value.empty()) {
                error = "--textfile needs a file name";
                return false;
            }
            options.textfile = value;
        } else {
            error = "unknown option " + word;
            return false;
        }
    }
    // --help and --version skip every later check, so they work without a command.
    if (options.help || options.version) {
        return true;
    }
    if (options.mode == Mode::None) {
        error = "no command (json, prometheus or check)";
        return false;
    }
    if (!options.textfile.empty() && options.mode != Mode::Prometheus) {
        error = "--textfile goes with prometheus only";
        return false;
    }
    return true;
}

// Maps the library's source type to the word shown as reached in the outputs. Any other type reads
// unknown.
const char *ReachedWord(int sourceType)
{
    switch (sourceType) {
    case SOURCE_COM:
        return "serial";
    case SOURCE_PCI:
        return "pci";
    case SOURCE_SCSI_INBAND:
        return "scsi_inband";
    case SOURCE_ETHERNET:
        return "ethernet";
    default:
        return "unknown";
    }
}

// Returns the current time in UTC as year-month-day, T, hour:minute:second and Z, for the
// generated key of the JSON document. gmtime_r fills a local struct rather than shared static
// storage.
std::string UtcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Runs the jobs on up to `workers` threads; each job fills its own result.
// Every controller has its own library object, transport and device lock, so
// reading several at once shares nothing but the time: a controller that does
// not answer no longer holds up the others.
void RunJobs(std::vector<std::function<void()>> &jobs, int workers)
{
    // Each worker takes the next index from the shared counter until the index passes the end.
    // Each job therefore runs exactly once, and faster threads take more jobs.
    std::atomic<size_t> next{0};
    auto work = [&]() {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            jobs[i]();
        }
    };
    // The calling thread is one of the workers, so only min(workers, jobs) - 1 threads start. With
    // 8 workers and 3 jobs, 2 threads start; with no jobs, none start and work() returns at once.
    const int extra = std::min<int>(workers, static_cast<int>(jobs.size())) - 1;
    std::vector<std::thread> threads;
    for (int t = 0; t < extra; ++t) {
        threads.emplace_back(work);
    }
    work();
    for (std::thread &thread : threads) {
        thread.join();
    }
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads one controller reached over the network: the address probe, the
// session start, then the reads.
void ReadNetworkController(const CTarget &target, const CStatReadOptions &options, CStatController &out)
{
    // readSeconds includes the probe and is set on both the failure path and the success path.
    const auto start = std::chrono::steady_clock::now();
    out.reached = "ethernet";
    out.address = target.address + ":" + std::to_string(target.port);
    auto transport = std::make_unique<EthernetInterface>();
    // When the probe fails, only reached, address, error and readSeconds are filled in here, and
    // no session is started.
    if (!transport->init(target.address.c_str(), static_cast<short>(target.port))) {
        out.error = "no answer from " + out.address;
        out.readSeconds = SecondsSince(start);
        return;
    }
    CBaseController controller;
    controller.nSourceType = SOURCE_ETHERNET;
    // The controller owns the transport from here on, whatever the status.
    controller.OrvInitSession(transport.release());
    StatReadController(controller, options, out);
    out.readSeconds = SecondsSince(start);
}

// Reads the chosen controllers, in the order orvcli lists them: the
// discovered ones, then those added by address.
std::vector<CStatController> ReadControllers(const COptions &options)
{
    // Discovery runs even when only addresses were named, because the numbering of network
    // controllers depends on the discovered count.
    CControllerSetCLI<CBaseController> found;
    found.DiscoveryAllDevice();
    const int discovered = found.GetCtrlCount();

    std::vector<int> picked;  // discovered controllers to read, from 1
    std::vector<const CTarget *> network;
    // With no --ctrl at all, every discovered controller is read, numbered from 1 to the count.
    if (options.targets.empty()) {
        for (int i = 1; i <= discovered; ++i) {
            picked.push_back(i);
        }
    }
    for (const CTarget &target : options.targets) {
        if (target.number > 0) {
            // One library object must not be read by two threads at once: a
            // controller named twice is read once.
            if (std::find(picked.begin(), picked.end(), target.number) == picked.end()) {
                picked.push_back(target.number);
            }
        } else {
            // Network targets are not checked for duplicates; each one gets its own transport when
            // read.
            network.push_back(&target);
        }
    }
    // result is sized once before any job is made, because the jobs hold references into it and a
    // later resize would leave them dangling. Discovered controllers come first, then network
    // ones.
    std::vector<CStatController> result(picked.size() + network.size());
    std::vector<std::function<void()>> jobs;
    for (size_t i = 0; i < picked.size(); ++i) {
        CStatController &out = result[i];
        out.number = picked[i];
        // A number past the discovered count gets an error record and no job, so it still appears
        // in the output as a controller that could not be read.
        if (picked[i] > discovered) {
            out.reached = "unknown";
            out.error = "no controller " + std::to_string(picked[i]) + " found";
            continue;
        }
        // found.at takes a 0-based index, while --ctrl numbers start at 1.
        CBaseController *controller = found.at(picked[i] - 1);
        out.reached = ReachedWord(controller->nSourceType);
        // The lambda captures out and options by reference. Both outlive RunJobs below, which
        // joins every thread before it returns.
        jobs.push_back([controller, &out, &options]() { StatReadController(*controller, options.read, out); });
    }
    for (size_t i = 0; i < network.size(); ++i) {
        CStatController &out = result[picked.size() + i];
        // Network controllers are numbered on after the discovered ones: with 2 discovered, the
        // first address is controller 3, even when no discovered number was picked.
        out.number = discovered + static_cast<int>(i) + 1;
        const CTarget *target = network[i];
        jobs.push_back([target, &out, &options]() { ReadNetworkController(*target, options.read, out); });
    }
    RunJobs(jobs, options.jobs);
    return result;
}

}  // namespace

// Parses the command line, answers --help or --version, reads the chosen controllers once, then
// prints the chosen output. The exit statuses follow the usage text.
int OrvStatMain(int argc, char **argv)
{
    COptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        // The mode holds only what parsing reached before the error, so a usage error returns
        // UNKNOWN only when the check word came before the failing word.
        std::fprintf(stderr, "orvstat: %s (see orvstat --help)\n", error.c_str());
        // A monitoring plugin reports a usage error as UNKNOWN.
        return options.mode == Mode::Check ? STAT_UNKNOWN : 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("orvstat %s (controller library %d)\n", ORV_VERSION, COrvlib::OrvGetLibVersion());
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::vector<CStatController> controllers = ReadControllers(options);
    // seconds covers discovery and every read, and is reported as the Prometheus scrape duration.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    switch (options.mode) {
    case Mode::Json:
        std::fputs(StatJson(controllers, UtcNow()).c_str(), stdout);
        break;
    case Mode::Prometheus: {
        const std::string text = StatPrometheus(controllers, seconds);
        if (options.textfile.empty()) {
            std::fputs(text.c_str(), stdout);
        } else if (!StatWriteFileAtomically(options.textfile, text, error)) {
            std::fprintf(stderr, "orvstat: %s\n", error.c_str());
            return 1;
        }
        break;
    }
    case Mode::Check: {
        const CStatCheckResult result = StatCheck(controllers, options.check);
        std::fputs(result.line.c_str(), stdout);
        // The flush comes first because here the exit code is the check status, not the result of
        // the flush.
        std::fflush(stdout);
        return result.status;
    }
    case Mode::None:
        break;
    }
    // A write error on stdout, found by the final flush, turns exit status 0 into 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
