// A controller's layout as orvlayout sees it: raid sets, hot spares, volume
// sets, pass-through disks and settings. The same record holds what a layout
// file asks for (the wanted layout, where an absent field is one the file
// leaves alone) and what a controller holds (the current layout, every field
// known).
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A drive by where it sits: slot N of a channel controller (drv=N), or
// enclosure E, slot S of a SAS controller (both counted from 1).
struct CLayoutDrive {
    int enclosure = 0;  // 0 on channel controllers
    int slot = 0;
    auto operator<=>(const CLayoutDrive &) const = default;
    // "6", or "1:6" on a SAS controller.
    std::string Text() const;
};

// A drive list as the file writes it: "1,2,3" or "1:1,1:2"; "a~b" ranges.
std::string LayoutDriveListText(const std::vector<CLayoutDrive> &drives);
// Reads a drive list; false with a message on a bad one. An empty text is an empty list.
bool LayoutParseDriveList(const std::string &text, std::vector<CLayoutDrive> &drives, std::string &error);

struct CLayoutRaidSet {
    std::string name;
    std::vector<CLayoutDrive> drives;  // sorted
    // Current layout only.
    int index = -1;          // the controller's raid set number
    bool intact = true;      // complete and not degraded: its members can be compared
    bool holdsSpan = false;  // holds a part of a Raid30/50/60 volume set
};

struct CLayoutVolume {
    std::string name;
    std::vector<std::string> raidSets;  // one, or 2 to 8 for Raid30/50/60
    int level = 5;                      // 0, 1, 3, 5, 6, 30, 50, 60
    uint64_t sectors = 0;               // capacity
    std::string capacityText;           // as the file gives it, for plan lines
    std::optional<int> stripeKB;        // 4 .. 128
    std::optional<bool> cache;          // write back
    std::optional<bool> tag;            // tagged queuing
    std::optional<int> channel, id, lun;
    std::optional<bool> fgInit;  // creation only; never read back
    // Current layout only.
    int index = -1;
    uint32_t state = 0;
    int memberDisks = 0;
};

struct CLayoutPassThrough {
    CLayoutDrive drive;
    std::optional<int> channel, id, lun;
    std::optional<bool> cache, tag;
    int index = -1;  // current: the volume set number that presents it
};

// One present drive of the current layout and what it is used for.
struct CLayoutDisk {
    CLayoutDrive drive;
    enum class Use {
        Free,
        RaidSet,
        HotSpare,
        PassThrough,
        Other
    } use = Use::Other;
    int raidSet = -1;  // controller raid set number of a member
};

// Settings by section ("system", "network", "mail", "snmp"), then key.
using CLayoutSettings = std::map<std::string, std::map<std::string, std::string>>;

struct CLayout {
    std::string model;  // as the identify string names it, e.g. "ORV-7151"
    std::string firmware;
    bool sas = false;
    std::vector<CLayoutRaidSet> raidSets;
    // Wanted: absent when the file has no [hotspares] section.
    std::optional<std::vector<CLayoutDrive>> hotSpares;
    std::vector<CLayoutVolume> volumes;
    std::vector<CLayoutPassThrough> passThrough;
    CLayoutSettings settings;
    // Current layout only.
    std::vector<CLayoutDisk> disks;
    int maxSataMode = 0;
    bool raid6 = false;
    bool raid50 = false;
    std::vector<std::string> problems;  // what the controller holds that cannot be matched

    const CLayoutRaidSet *FindRaidSet(const std::string &name) const;
    const CLayoutVolume *FindVolume(const std::string &name) const;
    const CLayoutDisk *FindDisk(const CLayoutDrive &drive) const;
};

// Names compare ignoring letter case, as the layout file's sections do.
bool LayoutSameName(const std::string &a, const std::string &b);

// Capacity of a volume set: decimal gigabytes in files and plans, sectors on
// the controller. The text is exact (up to 9 decimals, no trailing zeros).
std::string LayoutCapacityText(uint64_t sectors);
// Reads a decimal gigabyte count exactly; false for anything else or below 0.1 GB.
bool LayoutParseCapacity(const std::string &text, uint64_t &sectors);
// The gigabyte value to put into a request so that the library's conversion
// arrives at exactly these sectors.
double LayoutRequestGigabytes(uint64_t sectors);
