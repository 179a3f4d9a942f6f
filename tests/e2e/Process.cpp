/*
 * Runs a program in a child process wired to three pipes, writes all of input to its standard
 * input and closes it, then reads standard output and standard error together with poll until both
 * reach end of file, and finally reaps the child for its exit status.
 */
#include "tests/e2e/Process.h"

#include "tests/e2e/ChildExec.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

void CloseBoth(int pipe[2])
{
    close(pipe[0]);
    close(pipe[1]);
}

}  // namespace

ProcessResult RunProcess(const std::string &program, const std::vector<std::string> &args, const std::string &input,
                         const std::vector<std::string> &environment)
{
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
        return {};
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        CloseBoth(in);
        CloseBoth(out);
        CloseBoth(err);
        ExecProgram(program, args, environment);
    }
    // The parent closes the child's ends so that its reads reach end of file once the child exits,
    // and so the child sees end of input when in[1] closes.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    ssize_t ignored = write(in[1], input.data(), input.size());
    (void)ignored;
    close(in[1]);

    ProcessResult result;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *sinks[2] = {&result.output, &result.errors};
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                // A read of zero or an error retires that pipe; fd -1 makes poll skip it, and the
                // loop ends when open reaches 0.
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
