// Debian's prometheus-node-exporter run by a test: only its textfile
// collector, on a free loopback port it picks itself, stopped when the object
// goes away. Its log (standard error) is kept for the test to look at.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class NodeExporter {
public:
    NodeExporter() = default;
    ~NodeExporter();
    NodeExporter(const NodeExporter &) = delete;
    NodeExporter &operator=(const NodeExporter &) = delete;

    // Starts program reading the textfiles of folder; false, with Error()
    // saying why, when it did not report where it listens within 10 seconds.
    bool Start(const std::string &program, const std::string &folder);
    // One GET of /metrics: the HTTP status code (0 when there was no answer) and the body.
    int Scrape(std::string &body) const;
    // SIGTERM and wait; then Log() holds everything it logged.
    void Stop();

    const std::string &Log() const { return log; }
    const std::string &Error() const { return error; }

private:
    void ReadLog(int waitMs);

    pid_t pid = -1;
    int logFd = -1;
    uint16_t port = 0;
    std::string log;
    std::string error;
};

// The samples of a Prometheus text exposition in their order, each as
// "name{a="x",b="y"}" (labels sorted by name, values unescaped and escaped
// again the one way) and its value. A sample line that does not parse is
// given as "unparsed: <line>" with value 0.
std::vector<std::pair<std::string, double>> ParseSamples(const std::string &text);
