// Array configuration on the simulated controller: raid sets, hot spares and
// volume sets (commands 0x50 to 0x56 and 0x60 to 0x65), and the background
// work (initialisation, migration, rebuild, consistency check) that runs on
// the controller's clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/engine/SimCommandTable.h"
#include "sim/model/SimController.h"
#include "wire/records/InfoRecords.h"

void SimAddArrayCommands(CSimCommandTable &table);   // 0x50 .. 0x56
void SimAddVolumeCommands(CSimCommandTable &table);  // 0x60 .. 0x65

// Moves the background work forward to the controller's clock: progress,
// completion, and a hot spare taken into a raid set that lost a member.
// The engine calls it before each request.
void SimAdvanceArrayWork(CSimController &model);

// A drive fails: it leaves its raid set as a missing member (the raid set
// degrades, its volume sets degrade or fail by their level) or stops being a
// hot spare, and the events are recorded. Nothing happens for an empty slot.
void SimFailDrive(CSimController &model, CSimDriveAddr addr);

// Work speed: sectors of a volume's capacity processed per second.
constexpr uint64_t SIM_WORK_SECTORS_PER_SECOND = 2000000000ull / 512;

// Event codes of the raid-set and volume-set categories.
enum SimRaidEvent : uint8_t {
    SIM_EVT_CREATE_RAIDSET = 0,
    SIM_EVT_DELETE_RAIDSET = 1,
    SIM_EVT_EXPAND_RAIDSET = 2,
    SIM_EVT_REBUILD_RAIDSET = 3,
};
enum SimVolumeEvent : uint8_t {
    SIM_EVT_START_INIT = 0,
    SIM_EVT_START_REBUILD = 1,
    SIM_EVT_START_MIGRATE = 2,
    SIM_EVT_START_CHECK = 3,
    SIM_EVT_COMPLETE_INIT = 4,
    SIM_EVT_COMPLETE_REBUILD = 5,
    SIM_EVT_COMPLETE_MIGRATE = 6,
    SIM_EVT_COMPLETE_CHECK = 7,
    SIM_EVT_CREATE_VOLUME = 8,
    SIM_EVT_DELETE_VOLUME = 9,
    SIM_EVT_MODIFY_VOLUME = 10,
    SIM_EVT_STOP_CHECK = 21,
};
// General events used for hot spares and taking raid sets offline.
enum SimGeneralEvent : uint8_t {
    SIM_EVT_RECOVERED = 0,
    SIM_EVT_OFFLINED = 7,
    SIM_EVT_ADDED = 22,
    SIM_EVT_REMOVED = 23,
};

namespace SimArray {

// Volume state bits of work that is running.
constexpr uint32_t RUNNING_WORK = GUI_VOL_INITIALIZING | GUI_VOL_MIGRATING | GUI_VOL_REBUILDING | GUI_VOL_CHECKING;

// A name field as the host sends it: up to the first NUL, without trailing spaces.
std::string NameOfField(const uint8_t *field, size_t width);

// A drive that can join a raid set or become a hot spare.
bool IsFreeDrive(const CSimController &model, const CSimDrive &drive);

// Whether a volume set presented to the host answers at this address;
// channel 2 is both channels. Parts of Raid30/50/60 volumes are not presented.
bool AddressTaken(const CSimController &model, uint8_t channel, uint8_t id, uint8_t lun, int exceptVolume);

// The lowest unused volume set numbers, count of them; empty when too few are free.
std::vector<int> FreeVolumeNumbers(const CSimController &model, int count);

// Starts a piece of work on a volume set and records its event.
void StartWork(CSimController &model, int volume, uint32_t stateBit, uint8_t eventCode);

// Records a volume-set event under the volume's name.
void VolumeEvent(CSimController &model, int volume, uint8_t code);

// Removes volume set v from the model and from its raid set's list.
void RemoveVolume(CSimController &model, int volume);

// Whether any volume set of the raid set is not in the normal state.
bool RaidSetBusy(const CSimController &model, int raidSet);

}  // namespace SimArray
