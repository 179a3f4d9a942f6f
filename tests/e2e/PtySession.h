// Runs a built program on a pseudo-terminal of its own, as a user at a
// terminal would: what it prints is read from the terminal (with the
// terminal's line ends, "\r\n"), and keys are typed into it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class PtySession {
public:
    PtySession() = default;
    ~PtySession();
    PtySession(const PtySession &) = delete;
    PtySession &operator=(const PtySession &) = delete;

    // Starts program with args on a new terminal of 80 by 24, with the given
    // "NAME=value" settings added to its environment.
    bool Start(const std::string &program, const std::vector<std::string> &args,
               const std::vector<std::string> &environment = {});

    // Types text at the terminal.
    bool Type(const std::string &text);
    // Types the end-of-input key, Ctrl-D.
    bool TypeEndOfInput();

    // Reads until text has appeared after the first `from` bytes of the
    // output, or timeoutMs has passed; true when it has.
    bool WaitFor(const std::string &text, size_t from = 0, int timeoutMs = 10000);
    // Everything the program printed so far, "\r\n" turned into "\n".
    std::string Screen() const;
    size_t Size() const { return output.size(); }

    // Waits for the program to end: its exit status, 128 + the signal that
    // ended it, or -1 when it still runs after timeoutMs.
    int Wait(int timeoutMs = 10000);
    // Hangs up: closes the terminal's far end.
    void HangUp();

private:
    bool ReadSome(int timeoutMs);

    pid_t pid = -1;
    int master = -1;
    int status = -1;
    std::string output;
};
