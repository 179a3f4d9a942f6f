// orvproxy's service: SNMP datagrams and HTTP connections from local clients,
// each request forwarded through the controller channel.
//
// One thread reads and writes every client without blocking, each connection
// with its own buffers and deadlines, so a slow or idle client holds up no
// other; a second thread carries the whole requests to the controller one at
// a time, as the controller channel takes them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class COrvlib;

struct sProxyLimits {
    size_t maxConnections = 128;      // HTTP connections open at once
    uint64_t clientTimeoutMs = 5000;  // to send a whole request, and again to take the response
    uint64_t evictIdleMs = 1000;      // at the cap, a connection silent this long gives way to a new one
    size_t maxQueuedDatagrams = 64;   // SNMP requests waiting for the controller
};

class CProxyServer {
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<uint64_t()>;

    // snmp: a bound UDP socket, http: a listening TCP socket, -1 for a
    // service not served; both are owned from here on. The clock (steady by
    // default) times the clients' deadlines; it is read by both threads.
    CProxyServer(COrvlib &controller, int snmp, int http, sProxyLimits limits = {}, Clock clock = {});
    ~CProxyServer();
    CProxyServer(const CProxyServer &) = delete;
    CProxyServer &operator=(const CProxyServer &) = delete;

    // Serves until stop is set (checked at least every 200 ms); returns once
    // the exchange under way, if any, has ended.
    void Run(const std::atomic<bool> &stop);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
