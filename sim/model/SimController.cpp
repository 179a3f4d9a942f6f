/*
 * Answers questions about the controller state and changes it: drive addressing over channels or
 * SAS enclosures, free space in raid sets, login, and a calendar clock kept as an offset from host
 * local time. Configure must run once the identity is filled in, since it sizes the tables, setup
 * area and event ring that the other methods index.
 */
#include "sim/model/SimController.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "wire/records/InfoRecords.h"

CSimController::CSimController(CSimClock &clock) : clock(clock) {}

void CSimController::Configure()
{
    raidSets.resize(identity.maxRaidSets);
    volumes.resize(identity.maxVolumeSets);
    int layout = SimLayoutFor(ModelNumber(), identity.boardType, identity.maxVolumeSets);
    // A setup area of this model's layout is built, the old bytes are restored into it, and then
    // it replaces the old one; a negative layout gets no pages.
    CSimSetupArea sized(layout, layout < 0 ? 0 : identity.setupPages);
    sized.Restore(setup.Bytes());
    setup = sized;
    // Rebuilt only when the capacity differs, keeping the newest events and the recorded total.
    if (events.Capacity() != identity.eventCount) {
        CSimEventLog resized(identity.eventCount);
        resized.Restore(events.Events(), events.Total());
        events = resized;
    }
}

bool CSimController::IsEnclosureModel() const
{
    return identity.product == "Orvan JBOD Subsystem";
}

unsigned CSimController::ModelNumber() const
{
    unsigned number = 0;
    // Digits from index 4 up to the first non-digit: "ORV-9680" gives 9680; no digit there gives
    // 0.
    for (size_t i = 4; i < identity.model.size() && isdigit(static_cast<unsigned char>(identity.model[i])); i++) {
        number = number * 10 + static_cast<unsigned>(identity.model[i] - '0');
    }
    return number;
}

CSimDrive *CSimController::FindDrive(CSimDriveAddr addr)
{
    for (CSimDrive &drive : drives) {
        if (drive.addr == addr) {
            return &drive;
        }
    }
    return nullptr;
}

const CSimDrive *CSimController::FindDrive(CSimDriveAddr addr) const
{
    return const_cast<CSimController *>(this)->FindDrive(addr);
}

int CSimController::SlotCount(uint8_t enclosure) const
{
    // A channel controller has one enclosure 0 with a slot per channel; any other enclosure has
    // none, so ValidAddress rejects it.
    if (!IsSas()) {
        return enclosure == 0 ? identity.channels : 0;
    }
    return enclosure < enclosures.size() ? enclosures[enclosure].slots : 0;
}

bool CSimController::ValidAddress(CSimDriveAddr addr) const
{
    return addr.slot < SlotCount(addr.enclosure);
}

int CSimController::DeviceIndex(CSimDriveAddr addr) const
{
    int index = addr.slot;
    // On SAS the slots of all earlier enclosures are added: with enclosures of 8 and 12 slots,
    // enclosure 2 slot 3 gives 23.
    for (uint8_t e = 0; IsSas() && e < addr.enclosure; e++) {
        index += SlotCount(e);
    }
    return index;
}

int CSimController::RaidSetOf(CSimDriveAddr addr) const
{
    for (size_t r = 0; r < raidSets.size(); r++) {
        if (!raidSets[r].exists) {
            continue;
        }
        for (const CSimMember &member : raidSets[r].members) {
            if (!member.missing && member.addr == addr) {
                return static_cast<int>(r);
            }
        }
    }
    return -1;
}

std::string CSimController::DriveName(CSimDriveAddr addr) const
{
    char name[32];
    if (IsSas()) {
        snprintf(name, sizeof(name), "Enc#%d Slot#%d", addr.enclosure + 1, addr.slot + 1);
    } else {
        snprintf(name, sizeof(name), "Channel#%d", addr.slot + 1);
    }
    return name;
}

const CSimEnclosure *CSimController::Unit(int e) const
{
    if (e >= 0 && static_cast<size_t>(e) < enclosures.size()) {
        return &enclosures[e];
    }
    // One past the last enclosure is the controller's own monitor; any other e, negative included,
    // gets null.
    return static_cast<size_t>(e) == enclosures.size() ? &controllerUnit : nullptr;
}

uint64_t CSimController::MinMemberSectors(int raidSet) const
{
    uint64_t smallest = 0;
    for (const CSimMember &member : raidSets[raidSet].members) {
        const CSimDrive *drive = member.missing ? nullptr : FindDrive(member.addr);
        if (drive && (smallest == 0 || drive->sectors < smallest)) {
            smallest = drive->sectors;
        }
    }
    return smallest;
}

uint64_t CSimController::UsableMemberSectors(int raidSet) const
{
    return MinMemberSectors(raidSet) / GUI_FREE_SEGMENT_UNIT * GUI_FREE_SEGMENT_UNIT;
}

std::vector<CSimSegment> CSimController::FreeSegments(int raidSet) const
{
    std::vector<CSimSegment> used;
    for (int v : raidSets[raidSet].volumes) {
        if (v >= 0 && static_cast<size_t>(v) < volumes.size() && volumes[v].exists) {
            used.push_back({volumes[v].memberStart, volumes[v].memberSectors});
        }
    }
    // Sorted by start so one pass finds the gaps; at keeps the furthest end seen, so overlapping
    // volumes make no false gap.
    std::sort(used.begin(), used.end(), [](const CSimSegment &a, const CSimSegment &b) { return a.start < b.start; });
    std::vector<CSimSegment> free;
    uint64_t end = UsableMemberSectors(raidSet);
    uint64_t at = 0;
    for (const CSimSegment &segment : used) {
        if (segment.start > at) {
            free.push_back({at, std::min(segment.start, end) - at});
        }
        at = std::max(at, segment.start + segment.length);
    }
    // The space after the last volume up to the usable end is free too; with no volumes the whole
    // usable range is one segment.
    if (at < end) {
        free.push_back({at, end - at});
    }
    return free;
}

bool CSimController::FindSpace(int raidSet, uint64_t memberSectors, uint64_t &start) const
{
    for (const CSimSegment &segment : FreeSegments(raidSet)) {
        if (segment.length >= memberSectors) {
            start = segment.start;
            return true;
        }
    }
    return false;
}

bool CSimController::Login(const std::string &password)
{
    // With no password any login succeeds; a failed attempt also drops an earlier login.
    loggedIn = !PasswordSet() || password == setup.Password();
    return loggedIn;
}

namespace {
// Host local calendar time as seconds of a UTC-based count, so that an offset
// can be added and the result broken down again without time zone effects.
int64_t LocalCalendarSeconds(time_t wall)
{
    // The local broken-down time is read back as if it were UTC, so 10:00 local becomes the count
    // for 10:00 UTC.
    struct tm local {};
    localtime_r(&wall, &local);
    return static_cast<int64_t>(timegm(&local));
}
}  // namespace

void CSimController::ControllerTime(struct tm &out) const
{
    // The offset is added on that local-as-UTC scale and broken down with gmtime, so an offset of
    // 0 reads as host local time.
    time_t at = static_cast<time_t>(LocalCalendarSeconds(clock.WallTime()) + clockOffset);
    gmtime_r(&at, &out);
}

void CSimController::SetControllerTime(const struct tm &when)
{
    struct tm copy = when;
    // Requested time minus current local time on the same scale: setting the host's local time
    // gives 0, and one hour ahead gives 3600.
    clockOffset = static_cast<int64_t>(timegm(&copy)) - LocalCalendarSeconds(clock.WallTime());
}

uint32_t CSimController::EventTimeNow() const
{
    struct tm now {};
    ControllerTime(now);
    return EventCalendarTime(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
}

void CSimController::RecordEvent(uint8_t category, uint8_t code, uint8_t channel, const std::string &source)
{
    events.Add(SimMakeEvent(category, code, channel, EventTimeNow(), source));
    MarkChanged();
}

size_t CSimController::LogoBytes() const
{
    constexpr size_t PAGE = 2000;
    // Two thousand bytes a page: 32 pages on SAS controllers, 4 otherwise, so 64000 or 8000 bytes.
    return (IsSas() ? 32 : 4) * PAGE;
}

void CSimController::InstallPendingFirmware()
{
    if (!pendingFirmware.empty()) {
        identity.firmware = pendingFirmware;
        pendingFirmware.clear();
        MarkChanged();
    }
}

void CSimController::PowerOn()
{
    // Firmware loaded before the restart is installed before the power-on event is recorded, and
    // any login is dropped.
    InstallPendingFirmware();
    constexpr uint8_t RAID_POWERED_ON = 38;
    RecordEvent(EVT_HWMON, RAID_POWERED_ON, 0, "");
    loggedIn = false;
    powerOnMicros = clock.NowMicros();
}

int SimMinMembers(uint8_t level)
{
    switch (level) {
    case GUI_LEVEL_RAID10:
        return 2;
    case GUI_LEVEL_RAID3:
    case GUI_LEVEL_RAID5:
        return 3;
    case GUI_LEVEL_RAID6:
        return 4;
    default:
        return 1;
    }
}

uint64_t SimMemberSectors(uint8_t level, int members, uint64_t capacity)
{
    // Data members: half for Raid10, one less for Raid3 and Raid5, two less for Raid6, one for
    // pass-through, all otherwise, never below 1.
    int data = members;
    if (level == GUI_LEVEL_RAID10) {
        data = members / 2;
    } else if (level == GUI_LEVEL_RAID3 || level == GUI_LEVEL_RAID5) {
        data = members - 1;
    } else if (level == GUI_LEVEL_RAID6) {
        data = members - 2;
    } else if (level == GUI_LEVEL_PASSTHROUGH) {
        data = 1;
    }
    if (data < 1) {
        data = 1;
    }
    // Both steps round up: 1000 sectors over 3 data members gives 334 per member, then up to a
    // whole GUI_FREE_SEGMENT_UNIT.
    uint64_t perMember = (capacity + data - 1) / data;
    return (perMember + GUI_FREE_SEGMENT_UNIT - 1) / GUI_FREE_SEGMENT_UNIT * GUI_FREE_SEGMENT_UNIT;
}
