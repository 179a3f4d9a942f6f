// orvstat: read-only health of every controller for monitoring. Finds the
// controllers as orvcli does (or takes those named with --ctrl), reads each
// once, and prints JSON, Prometheus metrics or a monitoring-plugin status.
#include "stat/StatMain.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "lib/CBaseController.h"
#include "shell/CControllerSet.h"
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
                      "  --textfile PATH     prometheus: replace PATH atomically instead of printing\n"
                      "  --temp-warning C    check: a drive above C degrees Celsius is a warning (default 55)\n"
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
            if (options.mode != Mode::None) {
                error = "only one of json, prometheus and check";
                return false;
            }
            options.mode = word == "json" ? Mode::Json : word == "prometheus" ? Mode::Prometheus : Mode::Check;
            continue;
        }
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

// Reads the chosen controllers, in the order orvcli lists them: the
// discovered ones, then those added by address.
std::vector<CStatController> ReadControllers(const COptions &options)
{
    CControllerSetCLI<CBaseController> found;
    found.DiscoveryAllDevice();
    const int discovered = found.GetCtrlCount();

    std::vector<CStatController> result;
    auto readOne = [&](CBaseController &controller, int number, const std::string &address) {
        CStatController health;
        health.number = number;
        health.reached = ReachedWord(controller.nSourceType);
        health.address = address;
        StatReadController(controller, options.read, health);
        result.push_back(std::move(health));
    };
    bool any = false;
    for (const CTarget &target : options.targets) {
        any = any || target.number > 0;
    }
    if (options.targets.empty()) {
        for (int i = 0; i < discovered; ++i) {
            readOne(*found.at(i), i + 1, "");
        }
        return result;
    }
    if (any) {
        for (const CTarget &target : options.targets) {
            if (target.number == 0) {
                continue;
            }
            if (target.number > discovered) {
                CStatController missing;
                missing.number = target.number;
                missing.reached = "unknown";
                missing.error = "no controller " + std::to_string(target.number) + " found";
                result.push_back(std::move(missing));
                continue;
            }
            readOne(*found.at(target.number - 1), target.number, "");
        }
    }
    int next = discovered;
    for (const CTarget &target : options.targets) {
        if (target.number != 0) {
            continue;
        }
        const std::string address = target.address + ":" + std::to_string(target.port);
        const auto start = std::chrono::steady_clock::now();
        auto transport = std::make_unique<EthernetInterface>();
        ++next;
        if (!transport->init(target.address.c_str(), static_cast<short>(target.port))) {
            CStatController down;
            down.number = next;
            down.reached = "ethernet";
            down.address = address;
            down.error = "no answer from " + address;
            down.readSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            result.push_back(std::move(down));
            continue;
        }
        CBaseController controller;
        controller.nSourceType = SOURCE_ETHERNET;
        // The controller owns the transport from here on, whatever the status.
        controller.OrvInitSession(transport.release());
        readOne(controller, next, address);
        result.back().readSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() - result.back().readSeconds;
    }
    return result;
}

}  // namespace

int OrvStatMain(int argc, char **argv)
{
    COptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "orvstat: %s (see orvstat --help)\n", error.c_str());
        // A monitoring plugin reports a usage error as UNKNOWN.
        return options.mode == Mode::Check ? STAT_UNKNOWN : 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("orvstat 1.0 (controller library %d)\n", COrvlib::OrvGetLibVersion());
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
