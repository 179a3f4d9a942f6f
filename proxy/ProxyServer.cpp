#include "proxy/ProxyServer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/UniqueFd.h"
#include "lib/COrvlib.h"
#include "proxy/ProxyHttp.h"
#include "wire/PassThrough.h"

namespace {

constexpr int kIdleWaitMs = 200;
constexpr size_t kSnmpMessageMax = 65536;
constexpr int kDatagramsPerRound = 32;

uint64_t SteadyMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

struct CProxyServer::Impl {
    // A request on its way to the controller. seq counts requests in the
    // order they were received.
    struct Job {
        bool http = false;
        uint64_t connection = 0;  // HTTP: the connection's id
        sockaddr_in from{};       // SNMP: the sender
        std::string bytes;
        uint64_t seq = 0;
        uint64_t receivedMs = 0;
    };
    struct Answer {
        uint64_t connection;
        std::string response;
    };
    enum class Stage {
        Reading,
        Waiting,
        Writing
    };
    struct Connection {
        CUniqueFd fd;
        uint64_t id = 0;
        Stage stage = Stage::Reading;
        uint64_t deadlineMs = 0;
        uint64_t lastHeardMs = 0;
        std::string in;
        std::string out;
        size_t sent = 0;
    };

    Impl(COrvlib &lib, int snmpFd, int httpFd, sProxyLimits given, Clock givenClock)
        : controller(lib), snmp(snmpFd), http(httpFd), limits(given), clock(givenClock ? givenClock : SteadyMs),
          wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {}

    void Run(const std::atomic<bool> &stop);

    // The I/O thread.
    void Collect();
    void Expire(uint64_t now);
    void ReceiveDatagrams();
    void Read(Connection &connection, uint64_t now);
    void Write(Connection &connection);
    void Accept(uint64_t now);
    bool Evict(uint64_t now);
    void Queue(Job job);
    void Respond(Connection &connection, std::string response, uint64_t now);

    // The controller thread.
    void Work();
    // The answer to send, if any.
    std::optional<std::string> Exchange(const Job &job);
    void Deliver(const Job &job, const std::string &answer);

    COrvlib &controller;
    CUniqueFd snmp;
    CUniqueFd http;
    const sProxyLimits limits;
    const Clock clock;
    CUniqueFd wake;  // the controller thread tells the I/O thread of answers
    std::vector<Connection> connections;
    uint64_t nextConnection = 1;

    std::mutex lock;  // guards what follows
    std::condition_variable jobReady;
    std::deque<Job> jobs;
    std::vector<Answer> answers;
    size_t queuedDatagrams = 0;
    uint64_t received = 0;  // requests queued so far
    bool quit = false;

    // Requests received up to this one waited through a time-out: they fail
    // at once with its status (controller thread only).
    uint64_t failedThrough = 0;
};

void CProxyServer::Impl::Queue(Job job)
{
    {
        std::lock_guard<std::mutex> hold(lock);
        job.seq = ++received;
        queuedDatagrams += job.http ? 0 : 1;
        jobs.push_back(std::move(job));
    }
    jobReady.notify_one();
}

void CProxyServer::Impl::Work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> hold(lock);
            jobReady.wait(hold, [this] { return quit || !jobs.empty(); });
            if (quit) {
                return;
            }
            job = std::move(jobs.front());
            jobs.pop_front();
            queuedDatagrams -= job.http ? 0 : 1;
        }
        // The library fails every exchange at once after one timed out (a
        // command line gives up on a silent controller). A proxy serves
        // requests, not a command: each one received after the time-out
        // tries the controller again; those that waited through it fail at
        // once instead of each waiting out the limit again.
        const bool fresh = job.seq > failedThrough;
        if (fresh) {
            controller.OrvClearTimedOut();
        }
        const std::optional<std::string> answer = Exchange(job);
        // Settled before the answer goes out: a client's next request,
        // sent once it has the answer, comes after the time-out.
        if (fresh && controller.OrvTimedOutStatus() != ORV_SUCCESS) {
            std::lock_guard<std::mutex> hold(lock);
            failedThrough = received;
        }
        if (answer) {
            Deliver(job, *answer);
        }
    }
}

void CProxyServer::Impl::Deliver(const Job &job, const std::string &answer)
{
    if (!job.http) {
        sendto(snmp.Get(), answer.data(), answer.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&job.from),
               sizeof(job.from));
        return;
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        answers.push_back({job.connection, answer});
    }
    const uint64_t one = 1;
    (void)!write(wake.Get(), &one, sizeof(one));
}

std::optional<std::string> CProxyServer::Impl::Exchange(const Job &job)
{
    if (!job.http) {
        // A client that has given up waiting has no use for the answer.
        if (clock() - job.receivedMs > limits.clientTimeoutMs) {
            return std::nullopt;
        }
        std::vector<char> message(job.bytes.begin(), job.bytes.end());
        char reply[ORV_SNMP_REPLY_MAX];
        int length = sizeof(reply);
        const uint32_t status = controller.OrvSNMP(message.data(), static_cast<int>(message.size()), reply, &length);
        if (status != ORV_SUCCESS) {
            std::fprintf(stderr, "orvproxy: snmp: %s\n", GetErrorString(status));
            return std::nullopt;
        }
        // An agent that does not answer (another community) gets no answer here either.
        if (length <= 0) {
            return std::nullopt;
        }
        return std::string(reply, static_cast<size_t>(length));
    }
    std::vector<char> request(job.bytes.begin(), job.bytes.end());
    std::vector<char> reply(ORV_HTTP_REPLY_MAX);
    int length = static_cast<int>(reply.size());
    const uint32_t status = controller.OrvHttp(request.data(), static_cast<int>(request.size()), reply.data(), &length);
    if (status != ORV_SUCCESS) {
        std::fprintf(stderr, "orvproxy: http: %s\n", GetErrorString(status));
        return ProxyHttpResponse(502, "Bad Gateway");
    }
    return std::string(reply.data(), static_cast<size_t>(length));
}

void CProxyServer::Impl::Respond(Connection &connection, std::string response, uint64_t now)
{
    connection.stage = Stage::Writing;
    connection.out = std::move(response);
    connection.sent = 0;
    connection.deadlineMs = now + limits.clientTimeoutMs;
    Write(connection);
}

void CProxyServer::Impl::Collect()
{
    uint64_t count = 0;
    (void)!read(wake.Get(), &count, sizeof(count));
    std::vector<Answer> ready;
    {
        std::lock_guard<std::mutex> hold(lock);
        ready.swap(answers);
    }
    const uint64_t now = clock();
    for (Answer &answer : ready) {
        for (Connection &connection : connections) {
            if (connection.id == answer.connection && connection.fd.Valid()) {
                Respond(connection, std::move(answer.response), now);
                break;
            }
        }
    }
}

void CProxyServer::Impl::Expire(uint64_t now)
{
    for (Connection &connection : connections) {
        if (!connection.fd.Valid() || connection.stage == Stage::Waiting || now < connection.deadlineMs) {
            continue;
        }
        if (connection.stage == Stage::Reading) {
            Respond(connection, ProxyHttpResponse(408, "Request Timeout"), now);
        } else {
            connection.fd.Reset();  // a client that does not take its response
        }
    }
}

void CProxyServer::Impl::ReceiveDatagrams()
{
    for (int i = 0; i < kDatagramsPerRound; ++i) {
        {
            std::lock_guard<std::mutex> hold(lock);
            if (queuedDatagrams >= limits.maxQueuedDatagrams) {
                return;  // the rest wait in the socket's buffer
            }
        }
        std::string message(kSnmpMessageMax, '\0');
        Job job;
        socklen_t size = sizeof(job.from);
        const ssize_t n = recvfrom(snmp.Get(), message.data(), message.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr *>(&job.from), &size);
        if (n < 0) {
            return;
        }
        if (n == 0) {
            continue;
        }
        message.resize(static_cast<size_t>(n));
        job.bytes = std::move(message);
        job.receivedMs = clock();
        Queue(std::move(job));
    }
}

void CProxyServer::Impl::Read(Connection &connection, uint64_t now)
{
    char buffer[16384];
    for (;;) {
        const size_t room = PROXY_HTTP_MAX_REQUEST - connection.in.size();
        const ssize_t n = recv(connection.fd.Get(), buffer, std::min(room, sizeof(buffer)), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (n < 0) {
            connection.fd.Reset();
            return;
        }
        if (n > 0) {
            connection.in.append(buffer, static_cast<size_t>(n));
            connection.lastHeardMs = now;
        }
        const size_t length = ProxyHttpRequestLength(connection.in);
        if (length > 0 || connection.in.size() >= PROXY_HTTP_MAX_REQUEST) {
            Job job;
            job.http = true;
            job.connection = connection.id;
            job.bytes = connection.in.substr(0, length > 0 ? length : connection.in.size());
            job.receivedMs = now;
            connection.stage = Stage::Waiting;
            connection.in.clear();
            Queue(std::move(job));
            return;
        }
        if (n == 0) {
            // The client stopped sending halfway: what it sent is no request,
            // and forwarding it could leave the web server waiting for the rest.
            if (connection.in.empty()) {
                connection.fd.Reset();
            } else {
                Respond(connection, ProxyHttpResponse(400, "Bad Request"), now);
            }
            return;
        }
    }
}

void CProxyServer::Impl::Write(Connection &connection)
{
    while (connection.sent < connection.out.size()) {
        const ssize_t n = send(connection.fd.Get(), connection.out.data() + connection.sent,
                               connection.out.size() - connection.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (n <= 0) {
            connection.fd.Reset();
            return;
        }
        connection.sent += static_cast<size_t>(n);
    }
    shutdown(connection.fd.Get(), SHUT_WR);
    connection.fd.Reset();
}

bool CProxyServer::Impl::Evict(uint64_t now)
{
    // The connection silent longest, if it has been silent long enough:
    // otherwise clients holding connections open could shut out every other.
    Connection *quietest = nullptr;
    for (Connection &connection : connections) {
        if (connection.fd.Valid() && connection.stage == Stage::Reading &&
            now - connection.lastHeardMs >= limits.evictIdleMs &&
            (quietest == nullptr || connection.lastHeardMs < quietest->lastHeardMs)) {
            quietest = &connection;
        }
    }
    if (quietest == nullptr) {
        return false;
    }
    const std::string busy = ProxyHttpResponse(503, "Service Unavailable");
    (void)!send(quietest->fd.Get(), busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    quietest->fd.Reset();
    return true;
}

void CProxyServer::Impl::Accept(uint64_t now)
{
    for (;;) {
        const size_t open = static_cast<size_t>(
            std::count_if(connections.begin(), connections.end(), [](const Connection &c) { return c.fd.Valid(); }));
        if (open >= limits.maxConnections) {
            // Room is made only for a connection that is waiting; the rest
            // wait in the listening socket's queue.
            pollfd waiting{http.Get(), POLLIN, 0};
            if (poll(&waiting, 1, 0) <= 0 || !Evict(now)) {
                return;
            }
        }
        const int fd = accept4(http.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            return;
        }
        Connection connection;
        connection.fd.Reset(fd);
        connection.id = nextConnection++;
        connection.deadlineMs = now + limits.clientTimeoutMs;
        connection.lastHeardMs = now;
        connections.push_back(std::move(connection));
    }
}

void CProxyServer::Impl::Run(const std::atomic<bool> &stop)
{
    // Signals are for the I/O thread, whose poll they cut short.
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    std::thread worker([this] { Work(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    std::vector<pollfd> watch;
    while (!stop) {
        uint64_t now = clock();
        if (!wake.Valid()) {
            Collect();  // no eventfd to be woken by: answers are looked for every round
        }
        Expire(now);
        connections.erase(
            std::remove_if(connections.begin(), connections.end(), [](const Connection &c) { return !c.fd.Valid(); }),
            connections.end());

        bool datagramRoom = false;
        {
            std::lock_guard<std::mutex> hold(lock);
            datagramRoom = queuedDatagrams < limits.maxQueuedDatagrams;
        }
        watch.clear();
        watch.push_back({wake.Get(), POLLIN, 0});
        watch.push_back({datagramRoom ? snmp.Get() : -1, POLLIN, 0});
        watch.push_back({http.Get(), POLLIN, 0});
        int waitMs = kIdleWaitMs;
        for (const Connection &connection : connections) {
            const short events = connection.stage == Stage::Reading   ? POLLIN
                                 : connection.stage == Stage::Writing ? POLLOUT
                                                                      : 0;
            watch.push_back({events != 0 ? connection.fd.Get() : -1, events, 0});
            if (events != 0) {
                const uint64_t left = connection.deadlineMs > now ? connection.deadlineMs - now : 0;
                waitMs = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(waitMs), left + 1));
            }
        }
        if (poll(watch.data(), watch.size(), waitMs) <= 0) {
            continue;
        }
        now = clock();
        if (watch[0].revents != 0) {
            Collect();
        }
        if (watch[1].revents != 0) {
            ReceiveDatagrams();
        }
        // Connections in the order polled; Collect may have moved one to
        // writing since, which its next round picks up.
        for (size_t i = 0; i < connections.size() && 3 + i < watch.size(); ++i) {
            Connection &connection = connections[i];
            if (watch[3 + i].revents == 0 || !connection.fd.Valid()) {
                continue;
            }
            if (connection.stage == Stage::Reading) {
                Read(connection, now);
            } else if (connection.stage == Stage::Writing) {
                Write(connection);
            }
        }
        if (watch[2].revents != 0) {
            Accept(now);
        }
    }

    {
        std::lock_guard<std::mutex> hold(lock);
        quit = true;
    }
    jobReady.notify_all();
    worker.join();
}

CProxyServer::CProxyServer(COrvlib &controller, int snmp, int http, sProxyLimits limits, Clock clock)
    : impl(std::make_unique<Impl>(controller, snmp, http, limits, std::move(clock)))
{}

CProxyServer::~CProxyServer() = default;

void CProxyServer::Run(const std::atomic<bool> &stop)
{
    impl->Run(stop);
}
