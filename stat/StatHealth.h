// The health of one controller as orvstat reports it: what the library's
// information, monitor and event reads say, in plain values (bytes, volts,
// degrees, stable lowercase state words) that the JSON, Prometheus and check
// outputs share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class COrvlibSMART;

// Where a drive sits: enclosure 0 on channel controllers; both counted from 1 as users see them.
struct CStatSlot {
    int enclosure = 0;
    int slot = 0;
};

// One attribute of a drive's S.M.A.R.T. data, as "disk smart" shows it.
struct CStatSmartAttribute {
    int id = 0;
    std::string name;
    int flags = 0;
    int value = 0;
    int worst = 0;
    int threshold = 0;
    uint64_t raw = 0;
    bool failing = false;  // "pre-Failure": the value is not above the threshold
};

struct CStatSmart {
    bool selfTestRunning = false;  // then the drive's values are not read
    std::vector<CStatSmartAttribute> attributes;
    int failing = 0;  // attributes failing
};

struct CStatDrive {
    CStatSlot where;
    bool present = false;
    std::string model;
    std::string serial;
    std::string firmware;
    uint64_t capacityBytes = 0;
    // raid_set, hot_spare, free, pass_through, failed, offline, none, empty
    std::string usage;
    // normal, failed, offline, empty
    std::string state;
    int raidSet = 0;  // number (1-based position in the raid-set list) of a member, 0 for none
    std::optional<int> temperature;
    uint32_t mediaErrors = 0;
    uint32_t timeouts = 0;
    // Read on controllers that give S.M.A.R.T. data (those addressing drives
    // by channel), unless left out.
    std::optional<CStatSmart> smart;
};

struct CStatMember {
    CStatSlot where;
    bool missing = false;
};

struct CStatRaidSet {
    int number = 0;  // 1-based position, as the # column of "rsf info"
    std::string name;
    // normal, degraded, incomplete, failed, initializing, migrating, rebuilding, checking
    std::string state;
    std::vector<CStatMember> members;
    uint64_t capacityBytes = 0;  // raw: members times the smallest member
    uint64_t freeBytes = 0;      // the largest free segment over all members
};

struct CStatVolume {
    int number = 0;  // 1-based position, as the # column of "vsf info"
    std::string name;
    std::vector<int> raidSets;  // raid-set numbers
    std::string level;          // raid0, raid10, raid3, raid5, raid6, pass_through, raid30, raid50, raid60, jbod
    uint64_t capacityBytes = 0;
    std::optional<uint32_t> stripeBytes;
    // normal, degraded, failed, initializing, migrating, rebuilding, checking,
    // need_init, need_migrate, need_rebuild, need_check
    std::string state;
    std::string work;     // none, initializing, migrating, rebuilding, checking
    double progress = 0;  // of the running work, 0 to 1
    int channel = 0, id = 0, lun = 0;
};

// One sensor reading. kind: fan, voltage, temperature, power_supply, battery.
struct CStatSensor {
    std::string kind;
    std::string name;
    std::optional<double> value;    // rpm, volts, degrees Celsius, charge ratio (battery)
    std::optional<double> nominal;  // volts, voltages only
    std::string state;              // ok, failed, not_available, not_installed
    // Its number among the sensors of its kind of its source, from 1, in the
    // controller's order. Names need not be unique (three rails may all be
    // "Power +1.80V"); kind and index are, and stay when an empty slot is left out.
    int index = 0;
};

// The sensors of one source: the controller itself, or an enclosure of a SAS controller.
struct CStatSensorGroup {
    int enclosure = 0;  // 0: the controller
    std::string name;
    std::vector<CStatSensor> sensors;
};

struct CStatEvent {
    std::optional<std::string> time;  // ISO 8601 (controller's local time), when the record holds a calendar time
    std::optional<int64_t> rawTime;   // the plain number otherwise
    std::string category;             // raid_set, volume_set, device, host, hardware_monitor, general
    std::string device;
    std::string text;
};

struct CStatController {
    int number = 0;       // as in orvcli's controller list
    std::string reached;  // serial, pci, scsi_inband, ethernet
    std::string address;  // ADDR:PORT of a network controller
    bool up = false;
    std::string error;  // why it could not be read (up false)
    std::string model, firmware, bootRom, serial;
    uint64_t memoryBytes = 0;
    std::string kind;  // sas or channel
    std::vector<CStatRaidSet> raidSets;
    std::vector<CStatVolume> volumes;
    std::vector<CStatDrive> drives;
    std::vector<CStatSensorGroup> sensors;
    std::vector<CStatEvent> events;
    double readSeconds = 0;  // time the read took
};

struct CStatReadOptions {
    int events = 20;    // newest events kept
    bool smart = true;  // S.M.A.R.T. data of every drive: two requests a drive
};

// Reads everything orvstat reports about one controller whose session has
// started, stopping at the first failed read (so a controller that stops
// answering costs one exchange's time limit). Sets up and error; only reads.
void StatReadController(COrvlibSMART &lib, const CStatReadOptions &options, CStatController &out);
