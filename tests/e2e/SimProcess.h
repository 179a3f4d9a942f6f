// A running orvsim for process-level tests and benchmarks: started with the
// given options, ready once it has printed its "listening on" line, stopped
// when the object goes away.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // Starts program (the orvsim binary) with --listen listen, --answer-us 0
    // (answering at once; args may give another answer time) and args, and
    // waits up to 10 seconds for its ready line. False, with Error() saying
    // why, when it did not get ready.
    bool Start(const std::string &program, const std::vector<std::string> &args,
               const std::string &listen = "127.0.0.1:0");
    // Starts any program that prints a ready line "<readyPrefix>ADDR:PORT"
    // (orvproxy, for one) with exactly args and the environment settings
    // ("NAME=value") added; Address() and Port() are then those of that line.
    bool StartProgram(const std::string &program, const std::vector<std::string> &args, const std::string &readyPrefix,
                      const std::vector<std::string> &environment = {});
    // Starts it on UDP port 7890 of a loopback address of its own, for
    // commands that must reach the controller without a "port=" word. Tries
    // a few addresses when one is taken.
    bool StartOnDefaultPort(const std::string &program, const std::vector<std::string> &args);

    // The rest of the next line of its standard output that starts with
    // prefix (waiting up to 10 seconds), empty when none comes.
    std::string WaitForLine(const std::string &prefix);

    // SIGTERM, then SIGKILL if it has not ended within 5 seconds.
    void Stop();
    // SIGKILL at once, as a crash.
    void Kill();

    bool Running() const { return pid > 0; }
    pid_t Pid() const { return pid; }
    const std::string &Address() const { return address; }
    uint16_t Port() const { return port; }
    std::string PortWord() const { return "port=" + std::to_string(port); }
    std::string CtrlWord() const { return "curctrl=" + address; }
    // The arguments of "orvcli curctrl=<address> port=<port> <words>" for this controller.
    std::vector<std::string> CliArgs(const std::vector<std::string> &words) const
    {
        std::vector<std::string> args = {CtrlWord(), PortWord()};
        args.insert(args.end(), words.begin(), words.end());
        return args;
    }
    const std::string &Error() const { return error; }
    // The exit status of the last run once stopped, -1 if it ended by a signal.
    int ExitStatus() const { return exitStatus; }

private:
    void Reap(bool wait);

    pid_t pid = -1;
    int outFd = -1;
    std::string address;
    uint16_t port = 0;
    std::string error;
    int exitStatus = -1;
};
