// The state of one simulated controller: identity, drives, raid sets, volume
// sets, enclosures and sensors, setup pages, password and login, event ring
// and clock. The protocol engine reads and changes it; every change marks it
// changed so that the front end can save it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/model/SimClock.h"
#include "sim/model/SimEventLog.h"
#include "sim/model/SimModelTypes.h"
#include "sim/model/SimSetupArea.h"

// A stretch of sectors on every member of a raid set.
struct CSimSegment {
    uint64_t start = 0;
    uint64_t length = 0;
};

class CSimController {
public:
    explicit CSimController(CSimClock &clock = SimSystemClock());

    // Sizes the raid-set and volume-set tables, the setup pages and the event
    // ring from the identity. Called once the identity is filled in.
    void Configure();

    CSimIdentity identity;
    std::vector<CSimDrive> drives;
    std::vector<CSimRaidSet> raidSets;      // indexed by raid set number
    std::vector<CSimVolume> volumes;        // indexed by volume set number
    std::vector<CSimEnclosure> enclosures;  // SAS controllers
    CSimEnclosure controllerUnit;           // the controller's own monitor
    CSimSetupArea setup;
    CSimEventLog events;

    bool IsSas() const { return identity.controllerType == 3; }
    bool IsEnclosureModel() const;  // identify string says "Orvan JBOD Subsystem"
    unsigned ModelNumber() const;   // the digits of the model name from its fifth character

    // Drives.
    CSimDrive *FindDrive(CSimDriveAddr addr);
    const CSimDrive *FindDrive(CSimDriveAddr addr) const;
    bool ValidAddress(CSimDriveAddr addr) const;  // a channel or slot that exists, empty or not
    int SlotCount(uint8_t enclosure) const;       // channels of a channel controller
    // The drive number a raid set record lists for a member: the channel, or on
    // SAS controllers the slot counted over the enclosures in order.
    int DeviceIndex(CSimDriveAddr addr) const;
    // The raid set a drive belongs to, -1 for none.
    int RaidSetOf(CSimDriveAddr addr) const;
    // The name events and screens use for a drive.
    std::string DriveName(CSimDriveAddr addr) const;
    // The unit that answers enclosure reads for number e: an enclosure, the
    // controller itself at e = number of enclosures, else null.
    const CSimEnclosure *Unit(int e) const;

    // Raid set geometry.
    uint64_t MinMemberSectors(int raidSet) const;
    uint64_t UsableMemberSectors(int raidSet) const;  // whole allocation units
    std::vector<CSimSegment> FreeSegments(int raidSet) const;
    // Where the next volume of the given space per member fits, or false.
    bool FindSpace(int raidSet, uint64_t memberSectors, uint64_t &start) const;

    // Password and login. Reads are open; requests that change anything need
    // a login while a password is set.
    bool PasswordSet() const { return !setup.Password().empty(); }
    bool LoggedIn() const { return loggedIn; }
    bool Login(const std::string &password);
    void Logout() { loggedIn = false; }

    // Clock and events.
    CSimClock &Clock() const { return clock; }
    // The controller's calendar time, broken down as its own clock reads.
    void ControllerTime(struct tm &out) const;
    // Sets the controller's calendar clock (as the host's set-time request does).
    void SetControllerTime(const struct tm &when);
    int64_t ClockOffset() const { return clockOffset; }
    void SetClockOffset(int64_t seconds) { clockOffset = seconds; }
    uint32_t EventTimeNow() const;
    void RecordEvent(uint8_t category, uint8_t code, uint8_t channel, const std::string &source);
    // The start of the controller: records that it powered on.
    void PowerOn();

    // Maintenance. The firmware image being loaded (not saved: a restart drops
    // a half-done load), the version a verified image installs at the next
    // reset or power-on, the logo area, and the reset in progress.
    std::vector<uint8_t> firmwareLoad;
    int firmwareNextBlock = 0;
    std::string pendingFirmware;
    std::vector<uint8_t> logo;  // LogoBytes() long once a page is written
    size_t LogoBytes() const;
    uint64_t restartUntil = 0;  // clock reading until which the controller does not answer
    uint32_t restartMs = 2000;  // how long a reset keeps it silent
    bool Restarting() { return restartUntil != 0 && clock.NowMicros() < restartUntil; }
    // Installs a firmware version loaded before the restart.
    void InstallPendingFirmware();

    // Change tracking for persistence.
    void MarkChanged() { changed = true; }
    bool TakeChanged() { return std::exchange(changed, false); }

    // Clock reading of the last advance of the background work (not saved;
    // UINT64_MAX until the first request after a start).
    uint64_t workMicros = UINT64_MAX;
    // Calendar time (seconds) of that advance, saved: the first advance after
    // a start catches up with the time the controller was not running here.
    int64_t workWall = 0;
    // Clock reading at the last power-on, the SNMP agent's sysUpTime origin (not saved).
    uint64_t powerOnMicros = 0;
    // The web server's request arriving through the controller channel in
    // frames of command 0x16, and the clock reading of its last piece (not saved).
    std::vector<uint8_t> channelHttpRequest;
    uint64_t channelHttpMicros = 0;

private:
    CSimClock &clock;
    int64_t clockOffset = 0;  // controller calendar minus host local calendar, seconds
    bool loggedIn = false;
    bool changed = false;
};

// Space a volume takes on each member of its raid set, in whole allocation
// units: the capacity spread over the data-carrying members of the level.
uint64_t SimMemberSectors(uint8_t level, int members, uint64_t capacity);
// Smallest member count a level needs.
int SimMinMembers(uint8_t level);
