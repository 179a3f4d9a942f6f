/*
 * Runs a node_exporter child for a test and parses Prometheus text exposition. Start spawns it on
 * loopback port 0 and reads its log until the "Listening on" line names the port it got. Scrape
 * then sends one HTTP/1.0 GET of /metrics to that port. Stop ends the child and drains the rest of
 * its log, and the destructor calls Stop so the child ends with the object. ParseSamples turns an
 * exposition into keys with sorted, re-escaped labels, so two texts can be compared series by
 * series.
 */
#include "tests/stat/NodeExporter.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "tests/e2e/ChildExec.h"

namespace {

// How long Start waits for the listening line, and how long Stop waits after SIGTERM before it
// sends SIGKILL.
constexpr int kReadyWaitMs = 10000;
constexpr int kStopWaitMs = 5000;
// node_exporter logs the address it got, also for port 0.
constexpr char kListening[] = "msg=\"Listening on\" address=127.0.0.1:";

// Steady clock, so the deadlines do not move when the wall clock is changed.
long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

NodeExporter::~NodeExporter()
{
    Stop();
}

bool NodeExporter::Start(const std::string &program, const std::string &folder)
{
    // Every default collector off: what is left on /metrics is the textfile
    // collector's, and the exporter's own go_ and process_ metrics are left out too.
    pid = SpawnWithPipe(2, program,
                        {"--web.listen-address=127.0.0.1:0", "--collector.disable-defaults", "--collector.textfile",
                         "--collector.textfile.directory=" + folder, "--web.disable-exporter-metrics"},
                        {}, logFd, error);
    if (pid < 0) {
        return false;
    }
    const long long deadline = NowMs() + kReadyWaitMs;
    while (NowMs() < deadline) {
        const size_t at = log.find(kListening);
        const size_t end =
            at == std::string::npos ? at : log.find_first_not_of("0123456789", at + sizeof kListening - 1);
        if (end != std::string::npos) {
            port = static_cast<uint16_t>(std::atoi(log.c_str() + at + sizeof kListening - 1));
            return true;
        }
        // Waits for more log, but no later than the deadline.
        ReadLog(static_cast<int>(deadline - NowMs()));
        // The log reached end of file: the exporter has exited, so no listening line will come.
        if (logFd < 0) {
            break;
        }
    }
    error = program + " did not say where it listens: " + log;
    // Reaps the child, so a failed start leaves no process behind.
    Stop();
    return false;
}

void NodeExporter::ReadLog(int waitMs)
{
    pollfd p{logFd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) {
        return;
    }
    char buffer[4096];
    const ssize_t got = read(logFd, buffer, sizeof buffer);
    // Zero is end of file, meaning the child closed its side; an error is handled the same way.
    // logFd -1 tells Start and Stop to stop reading.
    if (got <= 0) {
        close(logFd);
        logFd = -1;
        return;
    }
    log.append(buffer, static_cast<size_t>(got));
}

int NodeExporter::Scrape(std::string &body) const
{
    body.clear();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A 10 second receive limit, so a stalled exporter ends the read loop instead of hanging the
    // test.
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        // With HTTP/1.0 the server closes the connection after the reply, and that close is what
        // ends the recv loop below.
        const std::string request = "GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        // With MSG_NOSIGNAL, a closed peer gives an error instead of SIGPIPE ending the test
        // process.
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[8192];
            ssize_t got = 0;
            while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0) {
                reply.append(buffer, static_cast<size_t>(got));
            }
        }
    }
    close(fd);
    const size_t headerEnd = reply.find("\r\n\r\n");
    // No status line, or no blank line after the headers, means there is no usable answer: status
    // 0 and an empty body.
    if (reply.rfind("HTTP/1.", 0) != 0 || headerEnd == std::string::npos) {
        return 0;
    }
    body = reply.substr(headerEnd + 4);
    // The number after the first space of the status line, such as 200 from "HTTP/1.0 200 OK".
    return std::atoi(reply.c_str() + reply.find(' ') + 1);
}

void NodeExporter::Stop()
{
    // Not started or already stopped, so the destructor does nothing after an explicit Stop.
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    int status = 0;
    const long long deadline = NowMs() + kStopWaitMs;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (NowMs() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        // Reading while waiting keeps the pipe from filling up and blocking the child's writes to
        // its log.
        ReadLog(50);
    }
    pid = -1;
    // What it logged before it ended.
    while (logFd >= 0) {
        // Loops until end of file, which comes once every write end of the pipe is closed.
        ReadLog(1000);
    }
}

namespace {

// Reads one quoted label value at text[at] (just after the opening quote) up
// to its closing quote; false when it does not close.
bool ReadLabelValue(const std::string &text, size_t &at, std::string &value)
{
    value.clear();
    while (at < text.size() && text[at] != '"') {
        // An escape keeps the next character as it is, except that \n becomes a newline. A
        // backslash as the last character is kept literally, and the missing closing quote then
        // fails.
        if (text[at] == '\\' && at + 1 < text.size()) {
            const char next = text[++at];
            value += next == 'n' ? '\n' : next;
        } else {
            value += text[at];
        }
        ++at;
    }
    if (at >= text.size()) {
        return false;
    }
    ++at;
    return true;
}

std::string Escaped(const std::string &value)
{
    std::string out;
    for (char c : value) {
        // The reverse of ReadLabelValue, for the three escapes that ReadLabelValue undoes.
        out += c == '\\' ? "\\\\" : c == '"' ? "\\\"" : c == '\n' ? "\\n" : std::string(1, c);
    }
    return out;
}

bool ParseSample(const std::string &line, std::string &key, double &value)
{
    // The metric name ends at the label set or at the space before the value.
    size_t at = line.find_first_of("{ ");
    if (at == std::string::npos) {
        return false;
    }
    const std::string name = line.substr(0, at);
    std::map<std::string, std::string> labels;
    if (line[at] == '{') {
        ++at;
        while (at < line.size() && line[at] != '}') {
            // Each label is name="value"; the label name is whatever lies between the previous
            // separator and =".
            const size_t equals = line.find("=\"", at);
            if (equals == std::string::npos) {
                return false;
            }
            const std::string label = line.substr(at, equals - at);
            at = equals + 2;
            std::string text;
            if (!ReadLabelValue(line, at, text)) {
                return false;
            }
            // A repeated label keeps its last value.
            labels[label] = text;
            if (at < line.size() && line[at] == ',') {
                ++at;
            }
        }
        // Ran off the end of the line without a closing brace.
        if (at >= line.size()) {
            return false;
        }
        ++at;
    }
    if (at >= line.size() || line[at] != ' ') {
        return false;
    }
    const std::string number = line.substr(at + 1);
    char *end = nullptr;
    value = std::strtod(number.c_str(), &end);
    // The value must be a number as strtod reads it, NaN and +Inf included. Only a space may
    // follow it, such as the one before a timestamp, and the timestamp is dropped.
    if (end == number.c_str() || (*end != '\0' && *end != ' ')) {
        return false;
    }
    // Rebuilt from the sorted map: m{b="2",a="1"} 3 gives key m{a="1",b="2"} with value 3, and a
    // line without labels such as up 1 gives up{}.
    key = name + "{";
    for (const auto &[label, text] : labels) {
        key += (key.back() == '{' ? "" : ",") + label + "=\"" + Escaped(text) + "\"";
    }
    key += "}";
    return true;
}

}  // namespace

std::vector<std::pair<std::string, double>> ParseSamples(const std::string &text)
{
    std::vector<std::pair<std::string, double>> samples;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Blank lines and #-comment lines, TYPE and HELP among them, carry no sample.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::string key;
        double value = 0;
        if (ParseSample(line, key, value)) {
            samples.emplace_back(key, value);
        } else {
            // Kept rather than dropped, so a comparison of two texts reports the bad line.
            samples.emplace_back("unparsed: " + line, 0);
        }
    }
    return samples;
}
