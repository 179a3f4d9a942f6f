// What a forked child of a test does before it becomes the program under test.
#pragma once

#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Ends the child with signal when the test process that forked it goes away,
// so that no program outlives its test.
inline void DieWithParent(pid_t parent, int signal)
{
    prctl(PR_SET_PDEATHSIG, signal);
    if (getppid() != parent) {
        _exit(127);
    }
}

// Becomes program (also its argv[0]) with args, after adding the environment
// settings ("NAME=value"; ORVCLI_DEMO_ANSWER_US is 0 unless set); exits 127
// when it cannot.
[[noreturn]] inline void ExecProgram(const std::string &program, const std::vector<std::string> &args,
                                     const std::vector<std::string> &environment = {})
{
    // Simulated controllers answer at once unless the test says otherwise:
    // their answer times would only lengthen tests about other things.
    setenv("ORVCLI_DEMO_ANSWER_US", "0", 0);
    for (const std::string &setting : environment) {
        putenv(strdup(setting.c_str()));
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &arg : args) {
        argv.push_back(const_cast<char *>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// Starts program in a child that dies with this process, with the child's
// descriptor `stream` (1 for its output, 2 for its errors) going into a pipe:
// the child's pid and the pipe's reading end, or -1 and a message.
inline pid_t SpawnWithPipe(int stream, const std::string &program, const std::vector<std::string> &args,
                           const std::vector<std::string> &environment, int &readFd, std::string &error)
{
    readFd = -1;
    int ends[2];
    if (pipe(ends) != 0) {
        error = "pipe failed";
        return -1;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        DieWithParent(parent, SIGTERM);
        dup2(ends[1], stream);
        close(ends[0]);
        close(ends[1]);
        ExecProgram(program, args, environment);
    }
    close(ends[1]);
    if (pid < 0) {
        error = "fork failed";
        close(ends[0]);
        return -1;
    }
    readFd = ends[0];
    return pid;
}
