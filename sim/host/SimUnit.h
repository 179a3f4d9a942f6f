// One simulated controller as a simulated host holds it: the model, loaded
// from its saved state or else from a profile, its protocol engine, and the
// saving of the state after every change. When another process saved the
// same state file since this one last read or wrote it, the state is read
// again before the next request, so several programs sharing one state
// folder act on one controller. Each request's read, change and save happen
// under the state's change lock, so no process saves over a change it has not
// read; an orvsim serving the same file refuses the unit (CSimStateLock).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/engine/SimEngine.h"
#include "sim/model/SimClock.h"
#include "sim/model/SimController.h"
#include "sim/store/SimStateLock.h"

class CSimUnit {
public:
    explicit CSimUnit(CSimClock &clock = SimSystemClock(), sSimFaultOptions faults = {});

    // Loads statePath when it exists, else the profile (a name or a file);
    // with a state path the state is saved at once and after every change.
    // The engine answers in the profile's answer times either way.
    // A controller made from its profile is powered on (it records so).
    bool Load(const std::string &profile, const std::string &statePath, std::string &error);

    // One complete request frame, answered by the engine.
    sSimReply Process(const uint8_t *frame, size_t length);
    sSimReply Process(const std::vector<uint8_t> &frame) { return Process(frame.data(), frame.size()); }

    CSimController &Model() { return model; }
    CSimEngine &Engine() { return engine; }
    const std::string &StatePath() const { return statePath; }

private:
    bool Save();
    void Remember();
    void ReloadIfChanged();

    CSimController model;
    CSimEngine engine;
    CSimStateLock lock;
    std::string statePath;
    struct stat saved = {};
    bool haveSaved = false;
};
