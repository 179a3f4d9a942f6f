// Runs a built program as a child process and collects what it printed.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
    int exitStatus = -1;  // the exit status, or -1 when the process did not exit normally
    std::string output;   // standard output
    std::string errors;   // standard error
};

// Runs program with args, feeding input on its standard input (a pipe, closed after input).
ProcessResult RunProcess(const std::string &program, const std::vector<std::string> &args,
                         const std::string &input = "", const std::vector<std::string> &environment = {});
