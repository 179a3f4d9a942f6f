/*
 * Starts a child program with its standard output on a pipe, waits for the line that gives its
 * address, and later ends and reaps it. Start puts the listen and answer-time options ahead of the
 * caller's args and hands off to StartProgram. StartProgram spawns the child, reads lines until
 * one begins with the ready prefix, and splits ADDR:PORT at its last colon. StartOnDefaultPort
 * retries Start on random loopback addresses at one fixed port. Stop and Kill both end in Reap,
 * which records the exit status, clears pid and closes the pipe, so the object can be started
 * again.
 */
#include "tests/e2e/SimProcess.h"

#include "tests/e2e/ChildExec.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <random>

namespace {

// One deadline per ReadLineStartingWith call, whether from a start or from WaitForLine.
constexpr int kReadyWaitMs = 10000;
constexpr int kStopWaitMs = 5000;
constexpr const char kReadyPrefix[] = "listening on ";

long long NowMs()
{
    // Steady clock, so that the deadlines do not jump when the wall clock is set.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads standard output until the ready line is complete; false on end of
// output or when the time is up.
bool ReadLineStartingWith(int fd, const std::string &prefix, std::string &line)
{
    // Bytes of the current line so far; any line without the prefix is dropped at its newline.
    std::string seen;
    const long long deadline = NowMs() + kReadyWaitMs;
    while (NowMs() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // A timeout or a failed poll (an interrupted one, say) only goes round again, and the loop
        // condition ends the wait once the deadline passes.
        if (poll(&p, 1, static_cast<int>(deadline - NowMs())) <= 0) {
            continue;
        }
        char c;
        // One byte at a time, so that nothing after the matching line is taken from the pipe and a
        // later WaitForLine still sees the lines that follow; end of output, or a last line with
        // no newline, gives false.
        if (read(fd, &c, 1) != 1) {
            return false;
        }
        if (c != '\n') {
            seen += c;
            continue;
        }
        if (seen.rfind(prefix, 0) == 0) {
            line = seen.substr(prefix.size());
            return true;
        }
        seen.clear();
    }
    return false;
}

}  // namespace

SimProcess::~SimProcess()
{
    Stop();
}

bool SimProcess::Start(const std::string &program, const std::vector<std::string> &args, const std::string &listen)
{
    // Answering at once unless args give an answer time (the later option wins).
    std::vector<std::string> words{"--listen", listen, "--answer-us", "0"};
    words.insert(words.end(), args.begin(), args.end());
    if (!StartProgram(program, words, kReadyPrefix)) {
        error = "orvsim did not report ready (" + listen + ")";
        return false;
    }
    return true;
}

bool SimProcess::StartProgram(const std::string &program, const std::vector<std::string> &args,
                              const std::string &readyPrefix, const std::vector<std::string> &environment)
{
    // Ends any child from an earlier start, so that its pid and pipe are not lost.
    Stop();
    error.clear();
    pid = SpawnWithPipe(1, program, args, environment, outFd, error);
    if (pid < 0) {
        return false;
    }

    std::string where;
    const size_t colon = ReadLineStartingWith(outFd, readyPrefix, where) ? where.rfind(':') : std::string::npos;
    if (colon == std::string::npos) {
        error = program + " did not print \"" + readyPrefix + "ADDR:PORT\"";
        // Killed rather than stopped: a child that never got ready is not given the five-second
        // grace.
        Kill();
        return false;
    }
    address = where.substr(0, colon);
    port = static_cast<uint16_t>(std::stoi(where.substr(colon + 1)));
    return true;
}

std::string SimProcess::WaitForLine(const std::string &prefix)
{
    std::string rest;
    // Empty both when no child is running and when the matching line has nothing after the prefix.
    return outFd >= 0 && ReadLineStartingWith(outFd, prefix, rest) ? rest : "";
}

bool SimProcess::StartOnDefaultPort(const std::string &program, const std::vector<std::string> &args)
{
    std::random_device seed;
    std::mt19937 random(seed());
    // Random second, third and fourth octets within 127/8, so that tests run side by side rarely
    // pick the same address for port 7890; five tries in all.
    std::uniform_int_distribution<int> part(1, 254);
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::string listen = "127." + std::to_string(part(random)) + "." + std::to_string(part(random)) + "." +
                                   std::to_string(part(random)) + ":7890";
        if (Start(program, args, listen)) {
            return true;
        }
    }
    return false;
}

void SimProcess::Reap(bool wait)
{
    int status = 0;
    const long long deadline = NowMs() + kStopWaitMs;
    pid_t done = 0;
    // With wait true, polls every 10 ms for up to five seconds; with wait false, checks once.
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && wait && NowMs() < deadline) {
        usleep(10000);
    }
    // Still running: SIGKILL, then a blocking wait so that no zombie is left.
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid = -1;
    if (outFd >= 0) {
        close(outFd);
        outFd = -1;
    }
}

void SimProcess::Stop()
{
    // No child (pid -1 after Reap or before any start) makes this a no-op, which the destructor
    // relies on.
    if (pid > 0) {
        kill(pid, SIGTERM);
        Reap(true);
    }
}

void SimProcess::Kill()
{
    if (pid > 0) {
        kill(pid, SIGKILL);
        Reap(false);
    }
}
