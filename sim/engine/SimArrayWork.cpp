// Background work of the simulated controller: initialisation, migration,
// rebuild and consistency checks advance with the controller's clock and
// finish; a raid set that lost a member takes a hot spare and rebuilds.
#include "sim/engine/SimArray.h"
#include "wire/records/ArrayRecords.h"
#include "wire/records/EventRecords.h"

namespace {

using namespace SimArray;

constexpr uint32_t PROGRESS_DONE = 1000;  // tenths of a percent

struct WorkKind {
    uint32_t bit;
    uint8_t completeEvent;
};
constexpr WorkKind WORK_KINDS[] = {
    {GUI_VOL_INITIALIZING, SIM_EVT_COMPLETE_INIT},
    {GUI_VOL_MIGRATING, SIM_EVT_COMPLETE_MIGRATE},
    {GUI_VOL_REBUILDING, SIM_EVT_COMPLETE_REBUILD},
    {GUI_VOL_CHECKING, SIM_EVT_COMPLETE_CHECK},
};

// A hot spare at least as large as the raid set's members, or null.
CSimDrive *SpareFor(CSimController &model, int raidSet)
{
    const uint64_t needed = model.UsableMemberSectors(raidSet);
    for (CSimDrive &drive : model.drives) {
        if (drive.hotSpare && !drive.failed && !drive.offline && drive.sectors >= needed) {
            return &drive;
        }
    }
    return nullptr;
}

// A raid set with a missing member takes a hot spare in its place and
// rebuilds its volume sets onto it.
void TakeHotSpares(CSimController &model)
{
    for (size_t r = 0; r < model.raidSets.size(); r++) {
        CSimRaidSet &set = model.raidSets[r];
        if (!set.exists || set.passThrough || !set.complete) {
            continue;
        }
        bool took = false;
        for (CSimMember &member : set.members) {
            if (!member.missing) {
                continue;
            }
            CSimDrive *spare = SpareFor(model, static_cast<int>(r));
            if (spare == nullptr) {
                break;
            }
            took = true;
            spare->hotSpare = false;
            member = {spare->addr, false};
            model.RecordEvent(EVT_RAIDSET, SIM_EVT_REBUILD_RAIDSET, 0, set.name);
            for (int v : set.volumes) {
                if (model.volumes[v].exists) {
                    StartWork(model, v, GUI_VOL_REBUILDING, SIM_EVT_START_REBUILD);
                }
            }
        }
        if (took) {
            bool missing = false;
            for (const CSimMember &member : set.members) {
                missing = missing || member.missing;
            }
            set.degraded = missing;
        }
    }
}

// Moves one volume's running work on by the given seconds.
void Advance(CSimController &model, int number, double seconds)
{
    CSimVolume &vol = model.volumes[number];
    for (const WorkKind &kind : WORK_KINDS) {
        if ((vol.state & kind.bit) == 0) {
            continue;
        }
        // The work covers the volume's capacity at a fixed speed.
        double tenths = vol.capacity == 0 ? PROGRESS_DONE
                                          : seconds * static_cast<double>(SIM_WORK_SECTORS_PER_SECOND) * PROGRESS_DONE /
                                                static_cast<double>(vol.capacity);
        vol.workCarry += tenths;
        const double whole =
            vol.workCarry >= PROGRESS_DONE ? PROGRESS_DONE : static_cast<double>(uint32_t(vol.workCarry));
        vol.workCarry -= whole;
        const uint32_t progress = vol.progress + static_cast<uint32_t>(whole);
        if (progress >= PROGRESS_DONE) {
            vol.state &= ~kind.bit;
            vol.progress = 0;
            vol.workCarry = 0;
            VolumeEvent(model, number, kind.completeEvent);
        } else if (progress != vol.progress) {
            vol.progress = progress;
            model.MarkChanged();
        }
        return;
    }
}

}  // namespace

void SimAdvanceArrayWork(CSimController &model)
{
    const uint64_t now = model.Clock().NowMicros();
    const int64_t wall = static_cast<int64_t>(model.Clock().WallTime());
    const uint64_t last = model.workMicros;
    const int64_t lastWall = model.workWall;
    model.workMicros = now;
    // Saved with the next change (progress marks one); on its own it changes nothing.
    model.workWall = wall;
    TakeHotSpares(model);
    // A controller's work goes on while nobody asks and while this model was
    // saved: the first call after a start catches up by the calendar.
    double seconds = 0;
    if (last != UINT64_MAX) {
        seconds = now > last ? static_cast<double>(now - last) / 1e6 : 0;
    } else if (lastWall != 0 && wall > lastWall) {
        // In doubles: a time from a damaged state file must not overflow the subtraction.
        seconds = static_cast<double>(wall) - static_cast<double>(lastWall);
    }
    if (seconds <= 0) {
        return;
    }
    for (size_t v = 0; v < model.volumes.size(); v++) {
        const CSimVolume &vol = model.volumes[v];
        // Work on a raid set that is offline waits.
        if (!vol.exists || (vol.state & RUNNING_WORK) == 0 || vol.raidSet < 0 ||
            !model.raidSets[vol.raidSet].complete) {
            continue;
        }
        Advance(model, static_cast<int>(v), seconds);
    }
}

namespace {

// Missing members a volume set of this level survives.
size_t Tolerance(uint8_t level)
{
    switch (level) {
    case GUI_LEVEL_RAID10:
    case GUI_LEVEL_RAID3:
    case GUI_LEVEL_RAID5:
        return 1;
    case GUI_LEVEL_RAID6:
        return 2;
    default:
        return 0;
    }
}

constexpr uint8_t SIM_EVT_RAIDSET_DEGRADED = 4;
constexpr uint8_t SIM_EVT_VOLUME_DEGRADED = 11;
constexpr uint8_t SIM_EVT_VOLUME_FAILED = 12;
constexpr uint8_t SIM_EVT_DEVICE_FAILED = 7;

}  // namespace

void SimFailDrive(CSimController &model, CSimDriveAddr addr)
{
    CSimDrive *drive = model.FindDrive(addr);
    if (drive == nullptr || drive->failed) {
        return;
    }
    const int raidSet = model.RaidSetOf(addr);
    drive->failed = true;
    drive->hotSpare = false;
    model.RecordEvent(EVT_DEVICE, SIM_EVT_DEVICE_FAILED, addr.slot, model.DriveName(addr));
    model.MarkChanged();
    if (raidSet < 0) {
        return;
    }
    CSimRaidSet &set = model.raidSets[raidSet];
    size_t missing = 0;
    for (CSimMember &member : set.members) {
        if (!member.missing && member.addr == addr) {
            member.missing = true;
        }
        missing += member.missing ? 1 : 0;
    }
    set.degraded = true;
    model.RecordEvent(EVT_RAIDSET, SIM_EVT_RAIDSET_DEGRADED, 0, set.name);
    for (int v : set.volumes) {
        CSimVolume &vol = model.volumes[v];
        if (!vol.exists) {
            continue;
        }
        if (missing > Tolerance(vol.level)) {
            vol.state = GUI_VOL_FAILED;
            vol.progress = 0;
            VolumeEvent(model, v, SIM_EVT_VOLUME_FAILED);
        } else {
            VolumeEvent(model, v, SIM_EVT_VOLUME_DEGRADED);
        }
    }
}
