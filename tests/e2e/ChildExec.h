// What a forked child of a test does before it becomes the program under test.
#pragma once

#include <sys/prctl.h>
#include <unistd.h>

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
