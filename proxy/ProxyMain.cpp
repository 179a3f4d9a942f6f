#include "proxy/ProxyMain.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvVersion.h"
#include "lib/CBaseController.h"
#include "lib/CControllerSet.h"
#include "transport/EthernetInterface.h"
#include "wire/PassThrough.h"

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
                          "\"http on ADDR:PORT\" and serves, one request at a time, until SIGINT or SIGTERM.\n"
                          "Exit status: 0 stopped by a signal, 1 the controller or a port could not be\n"
                          "opened, 2 wrong usage.\n";

constexpr uint16_t kDefaultControllerPort = 7890;
constexpr char kDefaultAddress[] = "127.0.0.1";
// What the proxy takes from one HTTP client before it forwards the request.
constexpr size_t kMaxHeaderBytes = 8192;
constexpr size_t kMaxBody = 65536;
constexpr int kClientTimeoutMs = 5000;
constexpr int kIdleWaitMs = 200;

volatile sig_atomic_t gStop = 0;

void OnSignal(int)
{
    gStop = 1;
}

struct Endpoint {
    std::string address = kDefaultAddress;
    uint16_t port = 0;
};

bool ParsePort(const std::string &text, uint16_t &port)
{
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), ::isdigit)) {
        return false;
    }
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (value > 65535) {
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

bool ParseEndpoint(const std::string &text, Endpoint &endpoint)
{
    const size_t colon = text.rfind(':');
    in_addr parsed{};
    if (colon != std::string::npos) {
        endpoint.address = text.substr(0, colon);
        if (inet_pton(AF_INET, endpoint.address.c_str(), &parsed) != 1) {
            return false;
        }
    }
    return ParsePort(colon == std::string::npos ? text : text.substr(colon + 1), endpoint.port);
}

struct Options {
    std::string ctrl;
    std::optional<Endpoint> snmp;
    std::optional<Endpoint> http;
    bool help = false;
    bool version = false;
};

bool ParseOptions(int argc, char **argv, Options &options, std::string &error)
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
        const size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        if (name != "--ctrl" && name != "--snmp" && name != "--http") {
            error = "unknown option " + word;
            return false;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            error = name + " needs a value";
            return false;
        }
        if (name == "--ctrl") {
            options.ctrl = value;
            continue;
        }
        Endpoint endpoint;
        if (!ParseEndpoint(value, endpoint)) {
            error = "bad value for " + name + ": " + value;
            return false;
        }
        (name == "--snmp" ? options.snmp : options.http) = endpoint;
    }
    if (options.help || options.version) {
        return true;
    }
    if (options.ctrl.empty()) {
        error = "--ctrl is needed";
        return false;
    }
    if (!options.snmp && !options.http) {
        error = "nothing to serve: give --snmp, --http or both";
        return false;
    }
    return true;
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
        Endpoint endpoint;
        endpoint.port = kDefaultControllerPort;
        const size_t colon = ctrl.rfind(':');
        endpoint.address = ctrl.substr(0, colon);
        in_addr parsed{};
        if (inet_pton(AF_INET, endpoint.address.c_str(), &parsed) != 1 ||
            (colon != std::string::npos && !ParsePort(ctrl.substr(colon + 1), endpoint.port))) {
            error = "--ctrl takes a controller number or an IPv4 address: " + ctrl;
            return false;
        }
        auto *transport = new EthernetInterface();
        if (!transport->init(endpoint.address.c_str(), static_cast<short>(endpoint.port))) {
            delete transport;
            error = "no controller answers at " + endpoint.address + ":" + std::to_string(endpoint.port);
            return false;
        }
        owned = std::make_unique<CBaseController>();
        owned->nSourceType = SOURCE_ETHERNET;
        const uint32_t status = owned->OrvInitSession(transport);
        if (status != ORV_SUCCESS) {
            error = "the controller at " + ctrl + " does not start a session: " + GetErrorString(status);
            return false;
        }
        chosen = owned.get();
        return true;
    }

    COrvlib &Get() { return *chosen; }

private:
    bool OpenNumber(long number, std::string &error)
    {
        set.DiscoveryAllDevice();
        if (number < 1 || number > set.GetCtrlCount()) {
            error = "no controller " + std::to_string(number) + " (found " + std::to_string(set.GetCtrlCount()) + ")";
            return false;
        }
        chosen = set.at(static_cast<int>(number - 1));
        return true;
    }

    CControllerSetCLI<CBaseController> set;
    std::unique_ptr<CBaseController> owned;
    COrvlib *chosen = nullptr;
};

int OpenSocket(int type, const Endpoint &endpoint, std::string &error)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(endpoint.port);
    inet_pton(AF_INET, endpoint.address.c_str(), &local.sin_addr);
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd >= 0 && type == SOCK_STREAM) {
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    }
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0 ||
        (type == SOCK_STREAM && listen(fd, 8) != 0)) {
        error = std::string("cannot serve on ") + endpoint.address + ":" + std::to_string(endpoint.port) + ": " +
                std::strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    return fd;
}

std::string BoundName(int fd)
{
    sockaddr_in local{};
    socklen_t size = sizeof(local);
    getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size);
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text));
    return std::string(text) + ":" + std::to_string(ntohs(local.sin_port));
}

void ForwardSnmp(int fd, COrvlib &controller)
{
    char message[65536];
    sockaddr_in from{};
    socklen_t size = sizeof(from);
    const ssize_t n = recvfrom(fd, message, sizeof(message), 0, reinterpret_cast<sockaddr *>(&from), &size);
    if (n <= 0) {
        return;
    }
    char reply[ORV_SNMP_REPLY_MAX];
    int length = sizeof(reply);
    const uint32_t status = controller.OrvSNMP(message, static_cast<int>(n), reply, &length);
    if (status != ORV_SUCCESS) {
        std::fprintf(stderr, "orvproxy: snmp: %s\n", GetErrorString(status));
        return;
    }
    // An agent that does not answer (another community) gets no answer here either.
    if (length > 0) {
        sendto(fd, reply, static_cast<size_t>(length), 0, reinterpret_cast<sockaddr *>(&from), sizeof(from));
    }
}

// Bytes of the whole request at the start of text once its header section
// and the body its Content-Length announces are there; 0 before.
size_t RequestLength(const std::string &text)
{
    size_t end = text.find("\r\n\r\n");
    size_t skip = 4;
    const size_t bare = text.find("\n\n");
    if (bare != std::string::npos && (end == std::string::npos || bare < end)) {
        end = bare;
        skip = 2;
    }
    if (end == std::string::npos) {
        return 0;
    }
    std::string head = text.substr(0, end);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    size_t body = 0;
    const size_t at = head.find("\ncontent-length:");
    if (at != std::string::npos) {
        body = std::min<size_t>(std::strtoul(head.c_str() + at + 16, nullptr, 10), kMaxBody);
    }
    return text.size() >= end + skip + body ? end + skip + body : 0;
}

std::string LocalResponse(int code, const char *reason)
{
    const std::string body =
        "<!DOCTYPE html>\n<html><body><h1>" + std::to_string(code) + " " + reason + "</h1></body></html>\n";
    return "HTTP/1.1 " + std::to_string(code) + " " + reason +
           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

void SendAll(int fd, const char *data, size_t size)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kClientTimeoutMs);
    size_t sent = 0;
    while (sent < size && !gStop && std::chrono::steady_clock::now() < deadline) {
        pollfd watch{fd, POLLOUT, 0};
        if (poll(&watch, 1, kIdleWaitMs) <= 0) {
            continue;
        }
        const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN) {
            return;
        }
        sent += n > 0 ? static_cast<size_t>(n) : 0;
    }
}

// One HTTP client: read its request (bounded in size and time), forward it
// whole, write the controller's response back, close.
void ForwardHttp(int listener, COrvlib &controller)
{
    const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kClientTimeoutMs);
    std::string request;
    bool timedOut = true;
    while (!gStop && std::chrono::steady_clock::now() < deadline) {
        pollfd watch{client, POLLIN, 0};
        if (poll(&watch, 1, kIdleWaitMs) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = recv(client, buffer, sizeof(buffer), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n > 0) {
            request.append(buffer, static_cast<size_t>(n));
        }
        // Whole, over the bounds (the web server answers that), or the client has finished sending.
        if (n <= 0 || RequestLength(request) > 0 || request.size() > kMaxHeaderBytes + kMaxBody) {
            timedOut = false;
            break;
        }
    }
    std::string response;
    if (timedOut) {
        response = gStop ? "" : LocalResponse(408, "Request Timeout");
    } else if (!request.empty()) {
        std::vector<char> reply(ORV_HTTP_REPLY_MAX);
        int length = static_cast<int>(reply.size());
        const uint32_t status =
            controller.OrvHttp(request.data(), static_cast<int>(request.size()), reply.data(), &length);
        if (status == ORV_SUCCESS) {
            response.assign(reply.data(), static_cast<size_t>(length));
        } else {
            std::fprintf(stderr, "orvproxy: http: %s\n", GetErrorString(status));
            response = LocalResponse(502, "Bad Gateway");
        }
    }
    SendAll(client, response.data(), response.size());
    shutdown(client, SHUT_WR);
    close(client);
}

}  // namespace

int OrvProxyMain(int argc, char **argv)
{
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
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
    int snmp = -1;
    int http = -1;
    if (options.snmp && (snmp = OpenSocket(SOCK_DGRAM, *options.snmp, error)) < 0) {
        std::fprintf(stderr, "orvproxy: snmp: %s\n", error.c_str());
        return 1;
    }
    if (options.http && (http = OpenSocket(SOCK_STREAM, *options.http, error)) < 0) {
        std::fprintf(stderr, "orvproxy: http: %s\n", error.c_str());
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    if (snmp >= 0) {
        std::printf("snmp on %s\n", BoundName(snmp).c_str());
    }
    if (http >= 0) {
        std::printf("http on %s\n", BoundName(http).c_str());
    }
    std::fflush(stdout);

    // One request at a time: each goes through the controller's lock in the
    // transport, so other programs on this host interleave with whole requests.
    while (!gStop) {
        std::vector<pollfd> watch;
        if (snmp >= 0) {
            watch.push_back({snmp, POLLIN, 0});
        }
        if (http >= 0) {
            watch.push_back({http, POLLIN, 0});
        }
        if (poll(watch.data(), watch.size(), kIdleWaitMs) <= 0) {
            continue;
        }
        for (const pollfd &item : watch) {
            if (!(item.revents & POLLIN)) {
                continue;
            }
            if (item.fd == snmp) {
                ForwardSnmp(snmp, controller.Get());
            } else {
                ForwardHttp(http, controller.Get());
            }
        }
    }
    if (snmp >= 0) {
        close(snmp);
    }
    if (http >= 0) {
        close(http);
    }
    return 0;
}
