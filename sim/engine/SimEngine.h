// The protocol engine: request frames in, reply frames out, on one controller
// model. It knows nothing of the medium, so the UDP front end, the
// pseudo-terminal front end and the simulated kernel driver all use it the
// same way: hand it each complete request frame (CSimFrameAssembler cuts a
// byte stream into frames) and deliver what it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/engine/SimCommandTable.h"
#include "sim/engine/SimFaults.h"
#include "sim/model/SimAnswerTimes.h"
#include "sim/model/SimController.h"

// What the controller sends back for one request.
struct sSimReply {
    std::vector<uint8_t> frame;  // empty: nothing is sent
    uint32_t answerUs = 0;       // the controller's answer time for this request
    uint32_t delayMs = 0;        // a fault's hold on top of it
    int copies = 1;              // send it this many times
    size_t pieceBytes = 0;       // cut it into pieces of at most this many bytes (0: medium's unit)

    // How long after the request the reply goes out.
    uint64_t HoldMicros() const { return answerUs + static_cast<uint64_t>(delayMs) * 1000; }
};

class CSimEngine {
public:
    explicit CSimEngine(CSimController &model, sSimFaultOptions faults = {});

    // One complete request frame (header, length, command, parameters,
    // checksum). Counts the request, applies the fault options and answers.
    sSimReply Process(const uint8_t *frame, size_t length);
    sSimReply Process(const std::vector<uint8_t> &frame) { return Process(frame.data(), frame.size()); }

    // The controller's own answer to one request frame, without faults: a
    // status reply or a data reply; empty when the bytes are no frame. A wrong
    // checksum gets "Checksum Error.", an unknown command "Unsupported
    // Command.", a change without the login a set password needs "Password
    // Required.".
    std::vector<uint8_t> Answer(const uint8_t *frame, size_t length);

    // Called after every request that changed the model, before the reply is
    // made (to save the state). When it fails the request is answered with
    // "Internal Error." instead, so that no change is acknowledged unsaved.
    void SetChangeHook(std::function<bool()> hook) { changeHook = std::move(hook); }
    // How long the controller takes to answer each kind of request.
    void SetAnswerTimes(const sSimAnswerTimes &times) { answers = times; }
    const sSimAnswerTimes &AnswerTimes() const { return answers; }
    // The answer time of one request frame: S.M.A.R.T. reads, changes (as the
    // command table tells them), and everything else as an information read.
    uint32_t AnswerTime(const uint8_t *frame, size_t length) const;

    // Replaces or adds handlers (later areas of the controller register theirs).
    CSimCommandTable &Commands() { return commands; }
    const sSimFaultOptions &Faults() const { return faults; }
    uint64_t Requests() const { return requests; }
    CSimController &Model() { return model; }

private:
    bool Hit(uint32_t every) const { return every != 0 && requests % every == 0; }

    CSimController &model;
    sSimFaultOptions faults;
    CSimCommandTable commands;
    sSimAnswerTimes answers;
    std::function<bool()> changeHook;
    uint64_t requests = 0;
};

// Frame helpers for the front ends and tests.
std::vector<uint8_t> SimStatusFrame(uint8_t status);
std::vector<uint8_t> SimDataFrame(const std::vector<uint8_t> &body);
// True when the bytes start with a whole frame whose checksum is right.
bool SimFrameIntact(const uint8_t *frame, size_t length);
