// orvproxy under a bounded load on loopback: orvsim as the controller,
// orvproxy in front of its controller channel, and many local clients at
// once, some of them slow or malformed. Every well-formed request must be
// answered, and soon: the program prints the answer times per kind of client
// and ends with status 1 when a well-formed request went unanswered or took
// longer than the limit.
//
//   orv_proxy_load [--http N] [--snmp N] [--slow N] [--malformed-http N]
//                  [--malformed-snmp N] [--seconds S] [--pause-ms MS] [--limit-ms MS]
//
// Each well-formed client sends one request, waits for its answer and
// pauses for a random time up to twice --pause-ms before the next one, so
// the load stays bounded. A slow client sends its request one byte every
// 500 ms; a malformed HTTP client sends 1024-byte requests without Host (the
// web server's 400, through a full piece of the controller channel); a
// malformed SNMP client sends requests for an identifier over 32 bits (the
// agent's noSuchName) and datagrams that are not SNMP (no answer).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/UniqueFd.h"
#include "tests/e2e/SimProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kGiveUpMs = 10000;

sockaddr_in Address(const std::string &where)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    const size_t colon = where.rfind(':');
    inet_pton(AF_INET, where.substr(0, colon).c_str(), &address.sin_addr);
    address.sin_port = htons(static_cast<uint16_t>(std::stoi(where.substr(colon + 1))));
    return address;
}

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The answer times and failures of one kind of client.
struct Tally {
    explicit Tally(const char *what) : name(what) {}
    const char *name;
    std::mutex lock;
    std::vector<double> ms;
    long failed = 0;
    long unexpected = 0;

    void Add(double took, bool answered, bool expected)
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!answered) {
            ++failed;
            return;
        }
        ms.push_back(took);
        unexpected += expected ? 0 : 1;
    }
};

// One HTTP exchange; the status line of the answer, empty when none came.
std::string HttpExchange(const sockaddr_in &to, const std::string &request, int byteEveryMs,
                         const std::atomic<bool> &stop)
{
    const CUniqueFd held(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int fd = held.Get();
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof(to)) != 0) {
        return "";
    }
    if (byteEveryMs > 0) {
        for (size_t i = 0; i < request.size() && !stop; ++i) {
            if (send(fd, request.data() + i, 1, MSG_NOSIGNAL) != 1) {
                break;  // answered (408) and closed before the end
            }
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, byteEveryMs) > 0) {
                break;
            }
        }
    } else {
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    }
    std::string answer;
    const auto start = Clock::now();
    while (MsSince(start) < kGiveUpMs) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char buffer[16384];
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            break;
        }
        answer.append(buffer, static_cast<size_t>(n));
    }
    return answer.substr(0, answer.find("\r\n"));
}

using Bytes = std::vector<unsigned char>;

Bytes Tlv(unsigned char tag, const Bytes &contents)
{
    Bytes out;
    out.reserve(contents.size() + 2);
    out.push_back(tag);
    out.push_back(static_cast<unsigned char>(contents.size()));
    for (unsigned char byte : contents) {
        out.push_back(byte);
    }
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &part : parts) {
        for (unsigned char byte : part) {
            out.push_back(byte);
        }
    }
    return out;
}

// An SNMPv1 GetRequest for one object, community "public".
Bytes SnmpGet(const Bytes &oid, unsigned char requestId)
{
    const Bytes binding = Tlv(0x30, Join({Tlv(0x06, oid), Tlv(0x05, {})}));
    const Bytes pdu = Tlv(0xA0, Join({Tlv(0x02, {requestId}), Tlv(0x02, {0}), Tlv(0x02, {0}), Tlv(0x30, binding)}));
    return Tlv(0x30, Join({Tlv(0x02, {0}), Tlv(0x04, {'p', 'u', 'b', 'l', 'i', 'c'}), pdu}));
}

// The error status of the GetResponse (its fixed place in these small
// messages), -1 when none came within the wait.
int SnmpExchange(int fd, const sockaddr_in &to, const Bytes &request, int waitMs)
{
    sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof(to));
    const auto start = Clock::now();
    while (MsSince(start) < waitMs) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        unsigned char reply[2048];
        const ssize_t n = recv(fd, reply, sizeof(reply), 0);
        // 30 L 02 01 00 04 06 public A2 L 02 01 id 02 01 status
        if (n > 23 && reply[13] == 0xA2 && reply[17] == request[17]) {
            return reply[20];
        }
    }
    return -1;
}

double Percentile(std::vector<double> &ms, double p)
{
    if (ms.empty()) {
        return 0;
    }
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<size_t>(p * static_cast<double>(ms.size())))];
}

}  // namespace

int main(int argc, char **argv)
{
    int httpClients = 200;
    int snmpClients = 200;
    int slow = 10;
    int malformedHttp = 5;
    int malformedSnmp = 5;
    int seconds = 60;
    int pauseMs = 1000;
    int limitMs = 1000;
    CLI::App app{"orvproxy under a bounded load"};
    app.add_option("--http", httpClients, "HTTP clients, the slow and malformed ones among them");
    app.add_option("--snmp", snmpClients, "SNMP clients, the malformed ones among them");
    app.add_option("--slow", slow, "HTTP clients sending a byte every 500 ms");
    app.add_option("--malformed-http", malformedHttp, "HTTP clients sending 1024-byte requests without Host");
    app.add_option("--malformed-snmp", malformedSnmp, "SNMP clients sending what names no object or is no SNMP");
    app.add_option("--seconds", seconds, "how long the load runs");
    app.add_option("--pause-ms", pauseMs, "a well-formed client's mean pause between requests");
    app.add_option("--limit-ms", limitMs, "the longest answer time allowed for a well-formed request");
    CLI11_PARSE(app, argc, argv);

    SimProcess sim;
    if (!sim.Start(ORVSIM_PATH, {"--profile", "sata", "--http", "127.0.0.1:0"})) {
        std::fprintf(stderr, "orvsim: %s\n", sim.Error().c_str());
        return 2;
    }
    const std::string direct = sim.WaitForLine("http on ");
    SimProcess proxy;
    const std::string controller = sim.Address() + ":" + std::to_string(sim.Port());
    if (!proxy.StartProgram(ORVPROXY_PATH, {"--ctrl", controller, "--snmp", "0", "--http", "0"}, "snmp on ")) {
        std::fprintf(stderr, "orvproxy: %s\n", proxy.Error().c_str());
        return 2;
    }
    const sockaddr_in snmpAt = Address(proxy.Address() + ":" + std::to_string(proxy.Port()));
    const sockaddr_in httpAt = Address(proxy.WaitForLine("http on "));

    // The controller's own answer time, for comparison: its web server on
    // its own port, one request at a time, with nothing else going on.
    Tally alone("http, orvsim's own port, alone");
    for (int i = 0; i < 50; ++i) {
        const auto start = Clock::now();
        const std::string status = HttpExchange(Address(direct), "GET / HTTP/1.0\r\n\r\n", 0, {});
        alone.Add(MsSince(start), !status.empty(), status == "HTTP/1.1 200 OK");
    }

    Tally httpGood("http, well-formed");
    Tally snmpGood("snmp, well-formed");
    Tally httpSlow("http, slow (408 expected)");
    Tally httpBad("http, malformed (400 expected)");
    Tally snmpBad("snmp, malformed (noSuchName expected)");
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    const Bytes sysName = {0x2B, 6, 1, 2, 1, 1, 5, 0};
    const Bytes over32Bits = {0x2B, 6, 1, 2, 1, 1, 0x90, 0x80, 0x80, 0x80, 0x01, 0x00};
    std::string noHost = "GET / HTTP/1.1\r\nX-Pad: ";
    noHost += std::string(1024 - noHost.size() - 4, 'p') + "\r\n\r\n";

    const auto pause = [pauseMs, &stop](std::mt19937 &random) {
        const int ms = std::uniform_int_distribution<int>(0, 2 * pauseMs)(random);
        for (int waited = 0; waited < ms && !stop; waited += 50) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(50, ms - waited)));
        }
    };
    for (int i = 0; i < httpClients; ++i) {
        clients.emplace_back([&, i] {
            std::mt19937 random(static_cast<unsigned>(i));
            const bool isSlow = i < slow;
            const bool isBad = !isSlow && i < slow + malformedHttp;
            Tally &tally = isSlow ? httpSlow : isBad ? httpBad : httpGood;
            const std::string request = isBad ? noHost : "GET / HTTP/1.1\r\nHost: orv\r\n\r\n";
            const char *expected = isSlow  ? "HTTP/1.1 408 Request Timeout"
                                   : isBad ? "HTTP/1.1 400 Bad Request"
                                           : "HTTP/1.1 200 OK";
            pause(random);
            while (!stop) {
                const auto start = Clock::now();
                const std::string status = HttpExchange(httpAt, request, isSlow ? 500 : 0, stop);
                if (stop) {
                    break;
                }
                tally.Add(MsSince(start), !status.empty(), status == expected);
                pause(random);
            }
        });
    }
    for (int i = 0; i < snmpClients; ++i) {
        clients.emplace_back([&, i] {
            std::mt19937 random(static_cast<unsigned>(1000 + i));
            const bool isBad = i < malformedSnmp;
            const CUniqueFd held(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
            const int fd = held.Get();
            pause(random);
            for (unsigned char id = 1; !stop; id = static_cast<unsigned char>(id % 100 + 1)) {
                if (isBad) {
                    const Bytes garbage = {0x30, 0x03, 0xFF, 0xFF, 0xFF};
                    sendto(fd, garbage.data(), garbage.size(), 0, reinterpret_cast<const sockaddr *>(&snmpAt),
                           sizeof(snmpAt));
                }
                const auto start = Clock::now();
                const int status = SnmpExchange(fd, snmpAt, SnmpGet(isBad ? over32Bits : sysName, id), kGiveUpMs);
                if (stop) {
                    break;
                }
                (isBad ? snmpBad : snmpGood).Add(MsSince(start), status >= 0, status == (isBad ? 2 : 0));
                pause(random);
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (std::thread &client : clients) {
        client.join();
    }
    proxy.Stop();

    std::printf("%d HTTP clients (%d slow, %d malformed), %d SNMP clients (%d malformed), %d s, mean pause %d ms\n",
                httpClients, slow, malformedHttp, snmpClients, malformedSnmp, seconds, pauseMs);
    std::printf("%-40s %8s %8s %8s %8s %8s %8s %8s %10s\n", "clients", "answers", "p50 ms", "p90 ms", "p99 ms",
                "max ms", "unansw.", "wrong", "over limit");
    bool good = true;
    for (Tally *tally : {&alone, &httpGood, &snmpGood, &httpSlow, &httpBad, &snmpBad}) {
        const long over =
            std::count_if(tally->ms.begin(), tally->ms.end(), [limitMs](double ms) { return ms > limitMs; });
        std::printf("%-40s %8zu %8.1f %8.1f %8.1f %8.1f %8ld %8ld %10ld\n", tally->name, tally->ms.size(),
                    Percentile(tally->ms, 0.5), Percentile(tally->ms, 0.9), Percentile(tally->ms, 0.99),
                    Percentile(tally->ms, 1.0), tally->failed, tally->unexpected, over);
        if (tally == &httpGood || tally == &snmpGood || tally == &httpBad || tally == &snmpBad) {
            good = good && tally->failed == 0 && tally->unexpected == 0 && over == 0;
        }
    }
    std::printf("%s\n", good ? "every well-formed and malformed request answered as expected within the limit"
                             : "FAILED: a request went unanswered, was answered wrongly or late");
    return good ? 0 : 1;
}
