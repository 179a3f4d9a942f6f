// The parts of a simulated controller's state: its identity, drives, raid
// sets, volume sets, sensors and enclosures. Plain data; the controller model
// (SimController.h) owns them and keeps them consistent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Where a drive sits: a channel (enclosure 0) on channel controllers, an
// enclosure and slot on SAS controllers. Both 0-based as on the wire.
struct CSimDriveAddr {
    uint8_t enclosure = 0;
    uint8_t slot = 0;
    bool operator==(const CSimDriveAddr &) const = default;
};

struct CSimDrive {
    CSimDriveAddr addr;
    std::string model;
    std::string serial;
    std::string firmware;
    uint64_t sectors = 0;
    bool sas = false;  // a SAS drive; otherwise ATA/SATA
    uint64_t sasAddress = 0;
    bool failed = false;
    bool offline = false;
    bool hotSpare = false;
    uint32_t mediaErrors = 0;
    uint32_t timeouts = 0;
    uint8_t temperature = 30;  // degrees Celsius
    uint16_t rpm = 0;          // SAS drives
    std::array<uint8_t, 5> smartValue{100, 100, 100, 100, 100};
    std::array<uint8_t, 5> smartThreshold{6, 0, 36, 30, 97};
    uint8_t calRetriesValue = 255;  // 255: not reported
    uint8_t calRetriesThreshold = 0;
    std::array<uint64_t, 18> errorLog{};
    // The identify light (not saved: a restart turns it off) and the drive
    // tests (saved as the time each has left, so they go on across a restart).
    bool identifying = false;
    uint8_t selfTest = 0;      // off-line operation running: its argument, 0 for none
    uint64_t selfTestEnd = 0;  // clock reading at which it ends, microseconds
    uint8_t rwState = 0;       // read/write test: 0 never run, 4 done, 5 running, 6 stopped
    uint64_t rwEnd = 0;        // clock reading at which a running one ends
};

// A raid set member: a drive address, or a missing member.
struct CSimMember {
    CSimDriveAddr addr;
    bool missing = false;
};

struct CSimRaidSet {
    bool exists = false;
    std::string name;
    std::vector<CSimMember> members;
    bool complete = true;      // all members there and the raid set active
    bool passThrough = false;  // the hidden raid set of a pass-through disk
    bool degraded = false;
    std::vector<int> volumes;  // volume set numbers, in the raid set's own order
};

struct CSimVolume {
    bool exists = false;
    std::string name;
    uint64_t capacity = 0;  // sectors presented to the host
    uint8_t level = 3;      // GUI_LEVEL_... code
    uint32_t stripeSectors = 128;
    uint8_t channel = 0;
    uint8_t id = 0;
    uint8_t lun = 0;
    uint8_t tagQueuing = 1;
    uint8_t cacheMode = 1;
    uint8_t speed = 0;
    uint32_t state = 0;     // GUI_VOL_... bits
    uint32_t progress = 0;  // tenths of a percent
    int raidSet = -1;
    uint64_t memberStart = 0;    // where the volume begins on each member, sectors
    uint64_t memberSectors = 0;  // space it takes on each member, sectors
    uint32_t flags = 0;          // GUI_VOL_SPAN_... bits
    uint8_t raidSetCount = 0;    // raid sets of a spanning volume
    std::vector<int> spanParts;  // a spanning volume: the volume numbers of its part in each raid set
    double workCarry = 0;        // not saved: the fraction of a tenth of progress done
};

// One sensor: its name, reading and (for voltages) nominal value.
struct CSimSensor {
    std::string name;
    int32_t value = 0;    // millivolts, RPM, 1 = OK, degrees Celsius
    int32_t nominal = 0;  // millivolts, voltages only
};

// Battery byte values besides a charge in percent.
constexpr int SIM_NO_BATTERY_SUPPORT = -1;

struct CSimMonitor {
    std::vector<CSimSensor> voltages;
    std::vector<CSimSensor> fans;
    std::vector<CSimSensor> powers;
    std::vector<CSimSensor> temps;
    int battery = SIM_NO_BATTERY_SUPPORT;  // else the battery byte
    int ups = -1;                          // UPS status byte, -1 when the tail has none
    bool driveTemps = false;               // channel monitor: one temperature per channel follows
};

struct CSimEnclosure {
    std::string vendor;
    std::string product;
    std::string revision;
    uint8_t type = 1;
    uint8_t slots = 0;
    std::vector<std::string> slotNames;
    CSimMonitor monitor;
};

// What the system information record and the identify string say.
struct CSimIdentity {
    std::string product = "Orvan RAID Subsystem";
    std::string model;  // 8 characters, such as "ORV-9680"
    std::string serial;
    std::string firmware;
    std::string bootRom;
    uint8_t controllerType = 2;
    uint8_t boardType = 0;
    uint8_t channels = 0;
    uint8_t maxRaidSets = 16;
    uint8_t maxVolumeSets = 16;
    uint8_t hasNetwork = 0;
    uint8_t raid6 = 0;
    uint8_t raid50 = 0;
    uint8_t scsiHost = 0;
    uint8_t jbodMode = 0;
    uint8_t maxSataMode = 0;
    uint8_t eccMemory = 0;
    uint32_t cpuMhz = 0;
    uint32_t iCache = 0;
    uint32_t dCache = 0;
    uint32_t sCache = 0;
    uint32_t memoryMb = 0;
    uint32_t memoryMhz = 0;
    uint32_t eventCount = 256;
    std::array<uint8_t, 6> mac{};
    int setupPages = 0;  // 0: no setup pages
};

// How long the drive tests run on the controller's clock.
constexpr uint64_t SIM_SHORT_TEST_MICROS = 2000000;
constexpr uint64_t SIM_EXTENDED_TEST_MICROS = 10000000;
constexpr uint64_t SIM_RW_TEST_MICROS_PER_PERCENT = 200000;
// The read/write test state after a stop (beside SMART_RW_DONE and SMART_RW_RUNNING).
constexpr uint8_t SIM_RW_STOPPED = 6;
