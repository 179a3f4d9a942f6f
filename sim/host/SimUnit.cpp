/*
 * Ties one simulated controller's model and engine to its state file. Load fills the model from
 * that file, or from the profile when there is no file, and then saves after each change the
 * engine reports. Process first reloads the file if another writer changed it since this unit last
 * saved or loaded it. Without a state path, nothing is locked, saved or reloaded.
 */
#include "sim/host/SimUnit.h"

#include <cstdio>

#include "sim/store/SimProfile.h"
#include "sim/store/SimState.h"

namespace {

bool SameFile(const struct stat &a, const struct stat &b)
{
    // The inode, device, size and modification time to the nanosecond must all match for the file
    // to count as unchanged.
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

CSimUnit::CSimUnit(CSimClock &clock, sSimFaultOptions faults) : model(clock), engine(model, std::move(faults)) {}

bool CSimUnit::Load(const std::string &profile, const std::string &path, std::string &error)
{
    statePath = path;
    if (!statePath.empty() && !lock.HoldShared(statePath, error)) {
        return false;
    }
    CSimStateChange turn(statePath.empty() ? nullptr : &lock);
    bool exists = false;
    if (!statePath.empty() && !SimLoadState(statePath, model, exists, error)) {
        return false;
    }
    // The answer times come from the profile even when the state file holds the
    // controller (they are no part of its state); without the profile they are
    // the defaults.
    const std::string file = SimFindProfile(profile);
    sSimAnswerTimes answers;
    // A state file that exists wins over the profile. A missing profile is an error only when
    // there is no state to load; otherwise the answer times keep their defaults.
    if (!exists) {
        if (file.empty()) {
            error = "no profile " + profile;
            return false;
        }
        if (!SimLoadProfile(file, model, error, &answers)) {
            return false;
        }
        model.PowerOn();
    } else if (!file.empty() && !SimLoadAnswerTimes(file, answers, error)) {
        return false;
    }
    engine.SetAnswerTimes(answers);
    if (statePath.empty()) {
        return true;
    }
    model.TakeChanged();
    if (!exists && !Save()) {
        error = "cannot write " + statePath;
        return false;
    }
    Remember();
    engine.SetChangeHook([this] { return Save(); });
    return true;
}

bool CSimUnit::Save()
{
    std::string why;
    if (!SimSaveState(model, statePath, why)) {
        std::fprintf(stderr, "simulated controller: %s\n", why.c_str());
        return false;
    }
    // Recording the file just written keeps ReloadIfChanged from loading it back.
    Remember();
    return true;
}

void CSimUnit::Remember()
{
    haveSaved = stat(statePath.c_str(), &saved) == 0;
}

void CSimUnit::ReloadIfChanged()
{
    struct stat now = {};
    if (statePath.empty() || stat(statePath.c_str(), &now) != 0 || (haveSaved && SameFile(now, saved))) {
        return;
    }
    bool exists = false;
    std::string why;
    // A failed or empty load leaves the model and the recorded file as they were, so the next
    // request tries again.
    if (SimLoadState(statePath, model, exists, why) && exists) {
        model.TakeChanged();
        saved = now;
        haveSaved = true;
    }
}

sSimReply CSimUnit::Process(const uint8_t *frame, size_t length)
{
    CSimStateChange turn(statePath.empty() ? nullptr : &lock);
    ReloadIfChanged();
    return engine.Process(frame, length);
}
