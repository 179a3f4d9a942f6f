// The serial front end: the controller on the far end of a pseudo-terminal.
// Whatever opens the terminal's path reaches the controller as over a serial
// line: request frames in, reply frames out, nothing sent unasked.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "base/UniqueFd.h"
#include "sim/engine/SimEngine.h"
#include "sim/engine/SimFrameAssembler.h"

class CSimPtyServer {
public:
    CSimPtyServer() = default;
    CSimPtyServer(const CSimPtyServer &) = delete;
    CSimPtyServer &operator=(const CSimPtyServer &) = delete;

    // Makes the pseudo-terminal; false with a message.
    bool Open(std::string &error);
    // The terminal's path, for the host to open as its serial port.
    const std::string &Path() const { return path; }

    // Serves until *stop becomes nonzero.
    void Run(CSimEngine &engine, volatile sig_atomic_t *stop);

    // The parts of Run, for a loop that also serves other front ends: the
    // descriptor to wait on for reading, what to do when it is readable, the
    // longest wait before a held-back reply is due (in microseconds, and in
    // whole milliseconds rounded up), and sending what is due.
    int Descriptor() const { return master.Get(); }
    void OnReadable(CSimEngine &engine);
    uint64_t WaitMicros() const;
    int WaitMs() const { return static_cast<int>((WaitMicros() + 999) / 1000); }
    void SendDue();

private:
    struct Pending {
        uint64_t dueMicros;  // the answer time (and any fault's hold) after the request
        sSimReply reply;
    };
    void Send(const sSimReply &reply);

    CUniqueFd master;
    CUniqueFd keeper;  // our own hold on the terminal, so it outlives each client
    std::string path;
    CSimFrameAssembler assembler;
    uint64_t lastByteMicros = 0;
    std::vector<Pending> pending;  // in due order
};
