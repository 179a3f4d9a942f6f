/*
 * Runs orvproxy: reads the options, opens the controller, binds the local SNMP and HTTP sockets
 * and hands all of them to CProxyServer until a signal sets gStop. Controller either picks a
 * controller found by discovery, which its CControllerSetCLI member keeps, or builds one over
 * Ethernet and owns it itself. In both cases chosen points at the one in use, so the Controller
 * object must outlive the server. The exit statuses are those kUsage lists: 2 for a parse error, 1
 * when the controller or a listener fails, 0 otherwise.
 */
#include "proxy/ProxyMain.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "OrvVersion.h"
#include "base/UniqueFd.h"
#include "lib/CBaseController.h"
#include "lib/CControllerSet.h"
#include "proxy/ProxyOptions.h"
#include "proxy/ProxyServer.h"
#include "transport/EthernetInterface.h"
#include "transport/OrvListener.h"

namespace {

constexpr char kUsage[] = "Usage: orvproxy --ctrl N|ADDR[:PORT] [--snmp [ADDR:]PORT] [--http [ADDR:]PORT]\n"
                          "\n"
                          "Serves SNMP and HTTP on local ports and forwards each request through the\n"
                          "controller channel to the controller's own SNMP agent and web server.\n"
                          "\n"
                          "Options:\n"
                          "  --ctrl N             the N-th controller found behind the kernel driver (from 1)\n"
                          "  --ctrl ADDR[:PORT]   the controller at an IPv4 address (UDP port 7890 by default)\n"
                          "  --snmp [ADDR:]PORT   serve SNMP on this UDP port (address 127.0.0.1 by default)\n"
                          "  --http [ADDR:]PORT   serve HTTP on this TCP port (address 127.0.0.1 by default)\n"
                          "  --help               show this text\n"
                          "  --version            show the version\n"
                          "\n"
                          "Port 0 takes a free port. Once ready it prints \"snmp on ADDR:PORT\" and\n"
                          "\"http on ADDR:PORT\" and serves until SIGINT or SIGTERM; the controller\n"
                          "takes the requests one at a time.\n"
                          "Exit status: 0 stopped by a signal, 1 the controller or a port could not be\n"
                          "opened, 2 wrong usage.\n";

constexpr uint16_t kDefaultControllerPort = 7890;

// OnSignal sets this and the server's loop reads it between polls; the static_assert rules out an
// atomic that falls back on a lock, which a signal handler could deadlock on.
std::atomic<bool> gStop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnSignal(int)
{
    gStop = true;
}

// The controller the proxy forwards to, with its session started.
class Controller {
public:
    // A controller number from discovery, or an address with an optional port.
    bool Open(const std::string &ctrl, std::string &error)
    {
        if (!ctrl.empty() && std::all_of(ctrl.begin(), ctrl.end(), ::isdigit)) {
            return OpenNumber(std::strtol(ctrl.c_str(), nullptr, 10), error);
        }
        sProxyEndpoint endpoint;
        endpoint.port = kDefaultControllerPort;
        const size_t colon = ctrl.rfind(':');
        endpoint.address = ctrl.substr(0, colon);
        in_addr parsed{};
        if (inet_pton(AF_INET, endpoint.address.c_str(), &parsed) != 1 ||
            (colon != std::string::npos && !ProxyParsePort(ctrl.substr(colon + 1), endpoint.port))) {
            error = "--ctrl takes a controller number or an IPv4 address: " + ctrl;
            return false;
        }
        auto transport = std::make_unique<EthernetInterface>();
        if (!transport->init(endpoint.address.c_str(), static_cast<short>(endpoint.port))) {
            error = "no controller answers at " + endpoint.address + ":" + std::to_string(endpoint.port);
            return false;
        }
        owned = std::make_unique<CBaseController>();
        owned->nSourceType = SOURCE_ETHERNET;
        // The session owns the transport from here on, started or not.
        const uint32_t status = owned->OrvInitSession(transport.release());
        if (status != ORV_SUCCESS) {
            error = "the controller at " + ctrl + " does not start a session: " + GetErrorString(status);
            return false;
        }
        // chosen is set only on success, after the session started.
        chosen = owned.get();
        return true;
    }

    // Valid only after Open returned true; before that chosen is null.
    COrvlib &Get() { return *chosen; }

private:
    bool OpenNumber(long number, std::string &error)
    {
        // Discovery runs only for a number; the set keeps the controllers it finds.
        set.DiscoveryAllDevice();
        if (number < 1 || number > set.GetCtrlCount()) {
            error = "no controller " + std::to_string(number) + " (found " + std::to_string(set.GetCtrlCount()) + ")";
            return false;
        }
        // Numbers count from 1 and the set's indexes from 0, so 1 is at(0).
        chosen = set.at(static_cast<int>(number - 1));
        return true;
    }

    // set owns discovered controllers, owned the Ethernet one, and chosen points at whichever is
    // in use.
    CControllerSetCLI<CBaseController> set;
    std::unique_ptr<CBaseController> owned;
    COrvlib *chosen = nullptr;
};

// Opens the listening socket of a service the options ask for; false, with a
// message, when it cannot be opened.
bool Listen(const std::optional<sProxyEndpoint> &endpoint, int type, const char *service, CUniqueFd &listener)
{
    // A service not asked for leaves the listener empty and is not an error; OrvProxyMain then
    // skips its ready line.
    if (!endpoint) {
        return true;
    }
    std::string error;
    listener.Reset(OrvOpenListener(type, endpoint->address, endpoint->port, true, "cannot serve on", error));
    if (!listener) {
        std::fprintf(stderr, "orvproxy: %s: %s\n", service, error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int OrvProxyMain(int argc, char **argv)
{
    sProxyOptions options;
    std::string error;
    if (!ProxyParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "orvproxy: %s (see orvproxy --help)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("orvproxy %s (controller library %d)\n", ORV_VERSION, COrvlib::OrvGetLibVersion());
        return 0;
    }
    Controller controller;
    if (!controller.Open(options.ctrl, error)) {
        std::fprintf(stderr, "orvproxy: %s\n", error.c_str());
        return 1;
    }
    CUniqueFd snmp;
    CUniqueFd http;
    // The second listener is not opened when the first fails; the first one is closed as its
    // CUniqueFd goes out of scope.
    if (!Listen(options.snmp, SOCK_DGRAM, "snmp", snmp) || !Listen(options.http, SOCK_STREAM, "http", http)) {
        return 1;
    }
    // Installed only once the controller and ports are open; a SIGINT or SIGTERM before that ends
    // the process with the default action.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // The bound address and port are printed, so with port 0 the client learns the port the kernel
    // picked.
    if (snmp) {
        std::printf("snmp on %s:%u\n", OrvBoundAddress(snmp.Get()).c_str(), OrvBoundPort(snmp.Get()));
    }
    if (http) {
        std::printf("http on %s:%u\n", OrvBoundAddress(http.Get()).c_str(), OrvBoundPort(http.Get()));
    }
    // When stdout is a pipe it is fully buffered; the flush makes the ready lines appear before
    // serving starts.
    std::fflush(stdout);

    // Each request is one exchange under the controller's lock in the
    // transport, so other programs on this host interleave with whole requests.
    CProxyServer server(controller.Get(), snmp.Release(), http.Release());
    // Release passes both descriptors to the server, which owns them from here; Run blocks until
    // gStop is set.
    server.Run(gStop);
    return 0;
}
