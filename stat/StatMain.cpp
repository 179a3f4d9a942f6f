// orvstat: read-only health of every controller for monitoring. Finds the
// controllers as orvcli does (or takes those named with --ctrl), reads each
// once, and prints JSON, Prometheus metrics or a monitoring-plugin status.
#include "stat/StatMain.h"

#include <arpa/inet.h>

#include <CLI/CLI.hpp>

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
                      "  --no-smart          leave out the drives' S.M.A.R.T. data (two requests a drive)\n"
                      "  --textfile PATH     prometheus: replace PATH atomically instead of printing\n"
                      "  --temp-warning C    check: a drive above C degrees Celsius is a warning (default 55)\n"
                      "  --jobs N            read up to N controllers at a time (default 8)\n"
                      "  --help              show this text\n"
                      "  --version           show the version\n"
                      "\n"
                      "Exit status: json and prometheus 0, or 1 when the text file cannot be written,\n"
                      "2 on a usage error; check 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.\n";

enum class Mode {
    None,
    Json,
    Prometheus,
    Check
};

struct CTarget {
    int number = 0;  // a discovered controller
    std::string address;
    uint16_t port = kDefaultPort;
};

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

bool ParseCount(const std::string &text, long minimum, long maximum, long &value)
{
    if (text.empty() || text.size() > 9) {
        return false;
    }
    char *end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && text[0] != '-' && text[0] != '+' && value >= minimum && value <= maximum;
}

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
        if (!ParseCount(text.substr(colon + 1), 1, 65535, port)) {
            return false;
        }
        target.port = static_cast<uint16_t>(port);
        address = text.substr(0, colon);
    }
    in_addr parsed{};
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
        return false;
    }
    target.address = address;
    return true;
}

// The options that take a value, each with what it does to one value; false
// with error set refuses the value, in orvstat's words.
using ValueSetter = std::function<bool(const std::string &, COptions &, std::string &)>;

const std::vector<std::pair<std::string, ValueSetter>> &ValueOptions()
{
    static const std::vector<std::pair<std::string, ValueSetter>> options = {
        {"--ctrl",
         [](const std::string &value, COptions &o, std::string &error) {
             CTarget target;
             if (!ParseTarget(value, target)) {
                 error = "bad controller " + value + " (a number, or an IPv4 address with an optional :PORT)";
                 return false;
             }
             o.targets.push_back(target);
             return true;
         }},
        {"--events",
         [](const std::string &value, COptions &o, std::string &error) {
             long number = 0;
             if (!ParseCount(value, 0, 4096, number)) {
                 error = "bad event count " + value;
                 return false;
             }
             o.read.events = static_cast<int>(number);
             return true;
         }},
        {"--temp-warning",
         [](const std::string &value, COptions &o, std::string &error) {
             long number = 0;
             if (!ParseCount(value, 0, 200, number)) {
                 error = "bad temperature " + value;
                 return false;
             }
             o.check.driveTempWarning = static_cast<int>(number);
             return true;
         }},
        {"--jobs",
         [](const std::string &value, COptions &o, std::string &error) {
             long number = 0;
             if (!ParseCount(value, 1, 64, number)) {
                 error = "bad job count " + value + " (1 to 64)";
                 return false;
             }
             o.jobs = static_cast<int>(number);
             return true;
         }},
        {"--textfile",
         [](const std::string &value, COptions &o, std::string &error) {
             if (value.empty()) {
                 error = "--textfile needs a file name";
                 return false;
             }
             o.textfile = value;
             return true;
         }},
    };
    return options;
}

bool ParseOptions(int argc, char **argv, COptions &options, std::string &error)
{
    CLI::App app{"orvstat"};
    app.set_help_flag();  // the usage text is orvstat's own (kUsage)
    app.allow_extras();   // unknown options are reported below in orvstat's words
    app.add_flag("-h,--help", options.help);
    app.add_flag("--version", options.version);
    bool noSmart = false;
    app.add_flag("--no-smart", noSmart);
    std::vector<std::string> commands;
    app.add_option("command", commands)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    std::string refused;  // the first value a setter refused
    for (const auto &[name, setter] : ValueOptions()) {
        // Every value of a repeated option is taken in order: --ctrl adds a
        // controller each time, the others keep the last.
        app.add_option(name)
            ->each([&options, &refused, setter = setter](const std::string &value) {
                std::string why;
                if (!setter(value, options, why)) {
                    refused = why;
                    throw CLI::ValidationError(why);
                }
            })
            ->expected(1)
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
    try {
        // The words after the program name, last first, as CLI11 takes a word
        // list. "--name=" is given as the name and an empty value: CLI11 would
        // take the next word as its value instead.
        std::vector<std::string> words;
        for (int i = argc - 1; i > 0; --i) {
            const std::string word = argv[i];
            if (word.size() > 3 && word.rfind("--", 0) == 0 && word.back() == '=' &&
                word.find('=') == word.size() - 1) {
                words.emplace_back();
                words.push_back(word.substr(0, word.size() - 1));
            } else {
                words.push_back(word);
            }
        }
        app.parse(words);
    } catch (const CLI::ArgumentMismatch &) {
        error = std::string(argv[argc - 1]) + " needs a value";
        return false;
    } catch (const CLI::ParseError &e) {
        error = refused.empty() ? e.what() : refused;
        return false;
    }
    options.read.smart = !noSmart;
    if (!app.remaining().empty()) {
        const std::string word = app.remaining().front();
        error = (word.rfind("-", 0) == 0 ? "unknown option " : "unknown command ") + word;
        return false;
    }
    for (const std::string &word : commands) {
        if (word != "json" && word != "prometheus" && word != "check") {
            error = "unknown command " + word;
            return false;
        }
        if (options.mode != Mode::None) {
            error = "only one of json, prometheus and check";
            return false;
        }
        options.mode = word == "json" ? Mode::Json : word == "prometheus" ? Mode::Prometheus : Mode::Check;
    }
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

// Whether the words ask for check, wherever it stands: a word "check" that is
// not the value of an option. A usage error is then reported as a check
// result, which is what a monitoring system shows.
bool AsksForCheck(int argc, char **argv)
{
    const auto &valued = ValueOptions();
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "check") {
            return true;
        }
        if (std::any_of(valued.begin(), valued.end(), [&word](const auto &option) { return option.first == word; })) {
            ++i;
        }
    }
    return false;
}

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
    std::atomic<size_t> next{0};
    auto work = [&]() {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            jobs[i]();
        }
    };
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
    const auto start = std::chrono::steady_clock::now();
    out.reached = "ethernet";
    out.address = target.address + ":" + std::to_string(target.port);
    auto transport = std::make_unique<EthernetInterface>();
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
    CControllerSetCLI<CBaseController> found;
    found.DiscoveryAllDevice();
    const int discovered = found.GetCtrlCount();

    std::vector<int> picked;  // discovered controllers to read, from 1
    std::vector<const CTarget *> network;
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
            network.push_back(&target);
        }
    }
    std::vector<CStatController> result(picked.size() + network.size());
    std::vector<std::function<void()>> jobs;
    for (size_t i = 0; i < picked.size(); ++i) {
        CStatController &out = result[i];
        out.number = picked[i];
        if (picked[i] > discovered) {
            out.reached = "unknown";
            out.error = "no controller " + std::to_string(picked[i]) + " found";
            continue;
        }
        CBaseController *controller = found.at(picked[i] - 1);
        out.reached = ReachedWord(controller->nSourceType);
        jobs.push_back([controller, &out, &options]() { StatReadController(*controller, options.read, out); });
    }
    for (size_t i = 0; i < network.size(); ++i) {
        CStatController &out = result[picked.size() + i];
        out.number = discovered + static_cast<int>(i) + 1;
        const CTarget *target = network[i];
        jobs.push_back([target, &out, &options]() { ReadNetworkController(*target, options.read, out); });
    }
    RunJobs(jobs, options.jobs);
    return result;
}

}  // namespace

int OrvStatMain(int argc, char **argv)
{
    COptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "orvstat: %s (see orvstat --help)\n", error.c_str());
        if (!AsksForCheck(argc, argv)) {
            return 2;
        }
        // A monitoring plugin reports a usage error as UNKNOWN, on the status line.
        std::printf("ORVAN UNKNOWN - orvstat: %s\n", error.c_str());
        std::fflush(stdout);
        return STAT_UNKNOWN;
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
        std::fflush(stdout);
        return result.status;
    }
    case Mode::None:
        break;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
