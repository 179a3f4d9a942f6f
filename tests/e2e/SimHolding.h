// What a simulated controller holds, for tests that compare it before and
// after a command: its state as saved, without what moves with the clock alone.
#pragma once

#include <deque>
#include <string>

#include "sim/model/SimController.h"
#include "sim/store/SimState.h"

// What the controller holds, without what moves with the clock alone (the
// times of events, background work's progress and the time it was last
// brought up to date, the calendar set from the host's clock), so that runs
// whose clocks differ compare equal; with the drive tests running, which the
// state file does not keep.
inline std::string Holding(const CSimController &model)
{
    CSimController copy(model);
    copy.workWall = 0;
    copy.SetClockOffset(0);
    for (CSimVolume &volume : copy.volumes) {
        volume.progress = 0;
    }
    for (CSimDrive &drive : copy.drives) {
        drive.selfTestEnd = 0;  // the time a drive test has left moves with the clock too
        drive.rwEnd = 0;
    }
    std::deque<sEVET_DATA> events = copy.events.Events();
    for (sEVET_DATA &event : events) {
        event.evTime = 0;
    }
    copy.events.Restore(events, copy.events.Total());
    std::string holding = SimStateBytes(copy);
    for (const CSimDrive &drive : model.drives) {
        holding += {static_cast<char>(drive.selfTest), static_cast<char>(drive.rwState)};
    }
    return holding;
}
