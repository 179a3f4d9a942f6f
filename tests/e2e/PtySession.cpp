/*
 * Drives a child program on a pseudo-terminal of its own: Start forks it with forkpty, Type writes
 * keys to the master side, and ReadSome, WaitFor and Wait append what the child prints to one
 * growing buffer, which Screen shows with "\r\n" folded to "\n". The destructor kills and reaps a
 * child still running and closes the master.
 */
#include "tests/e2e/PtySession.h"

#include "tests/e2e/ChildExec.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

PtySession::~PtySession()
{
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (master >= 0) {
        close(master);
    }
}

bool PtySession::Start(const std::string &program, const std::vector<std::string> &args,
                       const std::vector<std::string> &environment)
{
    winsize size = {};
    size.ws_row = 24;
    size.ws_col = 80;
    const pid_t parent = getpid();
    pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        DieWithParent(parent, SIGKILL);
        ExecProgram(program, args, environment);
    }
    // Close-on-exec keeps the master out of any program this test process later starts with exec.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    return true;
}

bool PtySession::Type(const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text, so the loop resumes at done until all of it is
        // written and fails on zero or an error.
        const ssize_t n = write(master, text.data() + done, text.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool PtySession::TypeEndOfInput()
{
    // Ctrl-D, not the terminal's current VEOF: a line editor switches that off while it reads.
    return Type("\x04");
}

bool PtySession::ReadSome(int timeoutMs)
{
    pollfd fd = {master, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) {
        return false;
    }
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) {
        return false;  // the program closed the terminal (EIO)
    }
    output.append(buffer, static_cast<size_t>(n));
    return true;
}

bool PtySession::WaitFor(const std::string &text, size_t from, int timeoutMs)
{
    const long long deadline = NowMs() + timeoutMs;
    for (;;) {
        const std::string screen = Screen();
        // Checking before each read returns at once when the text is already buffered; from counts
        // positions in Screen(), the folded text, not in the raw output.
        if (screen.size() > from && screen.find(text, from) != std::string::npos) {
            return true;
        }
        const long long left = deadline - NowMs();
        // When time is up or the read fails, a last look at the screen decides the result.
        if (left <= 0 || !ReadSome(static_cast<int>(left))) {
            const std::string last = Screen();
            return last.size() > from && last.find(text, from) != std::string::npos;
        }
    }
}

std::string PtySession::Screen() const
{
    std::string screen;
    screen.reserve(output.size());
    for (size_t i = 0; i < output.size(); ++i) {
        // Only a '\r' directly followed by '\n' is dropped, so "a\r\nb\rc" becomes "a\nb\rc".
        if (output[i] == '\r' && i + 1 < output.size() && output[i + 1] == '\n') {
            continue;
        }
        screen += output[i];
    }
    return screen;
}

int PtySession::Wait(int timeoutMs)
{
    const long long deadline = NowMs() + timeoutMs;
    while (pid > 0) {
        int raw = 0;
        const pid_t done = waitpid(pid, &raw, WNOHANG);
        if (done == pid) {
            pid = -1;
            // A signal is reported as 128 plus its number, so SIGKILL (9) gives 137; with pid now
            // -1, later calls return this stored status and the destructor kills nothing.
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            break;
        }
        if (NowMs() >= deadline) {
            return -1;
        }
        // Keep draining the terminal so the program never blocks on output.
        if (master < 0 || !ReadSome(20)) {
            // With the terminal hung up or nothing arriving within 20 ms, sleep 20 ms before
            // asking waitpid again.
            usleep(20000);
        }
    }
    return status;
}

void PtySession::HangUp()
{
    if (master >= 0) {
        close(master);
        // Setting -1 stops later reads and keeps the destructor from closing the descriptor twice.
        master = -1;
    }
}
