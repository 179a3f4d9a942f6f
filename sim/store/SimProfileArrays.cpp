// Profile sections of the array configuration: [driveN], [raidsetN] and
// [volumeN], N counting from 1.
#include <cstdio>
#include <map>

#include "sim/store/SimProfile.h"
#include "sim/store/SimProfileReader.h"
#include "wire/records/InfoRecords.h"

namespace {
// Upper bound on N for [driveN], [raidsetN] and [volumeN]. Sections numbered above it are never
// probed by these loops, so they are never marked as asked.
constexpr int MAX_SECTIONS = 256;

// "3" (channel 3) on channel controllers, "1:3" (enclosure 1, slot 3) on SAS
// controllers; both 1-based.
bool ParseDriveAddr(const CSimController &model, const std::string &text, CSimDriveAddr &addr)
{
    // On a channel controller the text has one part and enclosure stays 1, so every drive lands in
    // enclosure index 0. A SAS text must have exactly two parts. The slot is always the last part.
    std::vector<std::string> parts = SimSplit(text, ':');
    uint64_t enclosure = 1, slot = 0;
    bool ok = parts.size() == (model.IsSas() ? 2u : 1u) && SimParseNumber(parts.back(), slot) &&
              (parts.size() == 1 || SimParseNumber(parts[0], enclosure));
    // The 255 limit keeps both values inside uint8_t after the 1-based to 0-based shift. For
    // example "2:7" becomes enclosure 1, slot 6, and ValidAddress then decides whether this
    // controller has that slot.
    if (!ok || enclosure < 1 || slot < 1 || enclosure > 255 || slot > 255) {
        return false;
    }
    addr = {static_cast<uint8_t>(enclosure - 1), static_cast<uint8_t>(slot - 1)};
    return model.ValidAddress(addr);
}

// The smart key is optional. When present it must hold exactly five value:threshold pairs, each
// number 0..255, which are stored in order into smartValue and smartThreshold. A bad pair records
// the error and stops, after the earlier pairs have already been stored.
void ReadSmart(CSimProfileReader &reader, const std::string &section, CSimDrive &drive)
{
    std::optional<std::string> text = reader.Get(section, "smart");
    if (!text) {
        return;
    }
    std::vector<std::string> pairs = SimSplit(*text, ',');
    for (size_t i = 0; i < pairs.size() && i < 5; i++) {
        std::vector<std::string> vt = SimSplit(pairs[i], ':');
        uint64_t value = 0, threshold = 0;
        if (pairs.size() != 5 || vt.size() != 2 || !SimParseNumber(vt[0], value) || !SimParseNumber(vt[1], threshold) ||
            value > 255 || threshold > 255) {
            return reader.Fail(section, "smart must list 5 value:threshold pairs");
        }
        drive.smartValue[i] = static_cast<uint8_t>(value);
        drive.smartThreshold[i] = static_cast<uint8_t>(threshold);
    }
}

// Builds one drive from [driveN] and appends it to model.drives. The address checks return at
// once. Later checks only record an error and let reading go on, because Fail keeps the first
// message and SimReadDrives stops at the next section once Ok() is false. n only feeds the default
// SAS address.
void ReadDrive(CSimProfileReader &reader, const std::string &section, CSimController &model, int n)
{
    CSimDrive drive;
    // On a SAS controller enclosure and slot are joined as "E:S" so ParseDriveAddr reads both. A
    // missing key leaves an empty part, which fails to parse.
    std::string where = model.IsSas() ? reader.Text(section, "enclosure", "") + ":" + reader.Text(section, "slot", "")
                                      : reader.Text(section, "slot", "");
    if (!ParseDriveAddr(model, where, drive.addr)) {
        return reader.Fail(section, "slot (and enclosure) must name a slot of this controller");
    }
    // Duplicates are caught against the drives appended from earlier sections.
    if (model.FindDrive(drive.addr)) {
        return reader.Fail(section, "a drive already sits in that slot");
    }
    drive.model = reader.Text(section, "model");
    drive.serial = reader.Text(section, "serial");
    drive.firmware = reader.Text(section, "firmware");
    drive.sectors = reader.Sectors(section, 0);
    std::string type = reader.Text(section, "type", "sata");
    drive.sas = type == "sas";
    // Refuses an unknown type, and a SAS drive on a channel controller.
    if ((type != "sata" && !drive.sas) || (drive.sas && !model.IsSas())) {
        return reader.Fail(section, "type must be sata, or sas on a SAS controller");
    }
    if (drive.model.empty() || drive.sectors == 0) {
        reader.Fail(section, "a drive needs a model and a capacity");
    }
    // The default gives each section its own address, 4 apart by N: [drive3] gets the base plus
    // 12.
    drive.sasAddress =
        reader.Number(section, "sas_address", 0x506A0D5000A00000ull + static_cast<uint64_t>(n) * 4, UINT64_MAX);
    drive.temperature = static_cast<uint8_t>(reader.Number(section, "temperature", 32, 127));
    // SAS drives default to 15000 rpm, SATA drives to 0.
    drive.rpm = static_cast<uint16_t>(reader.Number(section, "rpm", drive.sas ? 15000 : 0, 65535));
    drive.mediaErrors = static_cast<uint32_t>(reader.Number(section, "media_errors", 0, UINT32_MAX));
    drive.timeouts = static_cast<uint32_t>(reader.Number(section, "timeouts", 0, UINT32_MAX));
    drive.hotSpare = reader.Number(section, "hotspare", 0, 1) != 0;
    std::string state = reader.Text(section, "state", "normal");
    drive.failed = state == "failed";
    drive.offline = state == "offline";
    if (state != "normal" && !drive.failed && !drive.offline) {
        reader.Fail(section, "state must be normal, failed or offline");
    }
    // The drive is appended even when an earlier check recorded an error; callers see that through
    // Ok().
    ReadSmart(reader, section, drive);
    model.drives.push_back(drive);
}

// Index of the first unused number, or -1 when every one is taken. Callers pass it as the default
// for number=.
int NextFree(const std::vector<bool> &used)
{
    for (size_t i = 0; i < used.size(); i++) {
        if (!used[i]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Each comma-separated address must name an existing drive that is not failed, not a hot spare,
// and not in any raid set already stored in the model. The set being built is not in the model
// yet, so duplicates within its own list need the separate check below. An empty members key
// splits into no items and is caught by the size check.
void ReadMembers(CSimProfileReader &reader, const std::string &section, CSimController &model, CSimRaidSet &set)
{
    for (const std::string &item : SimSplit(reader.Text(section, "members"), ',')) {
        CSimMember member;
        const CSimDrive *drive = ParseDriveAddr(model, item, member.addr) ? model.FindDrive(member.addr) : nullptr;
        if (!drive || drive->failed || drive->hotSpare || model.RaidSetOf(member.addr) >= 0) {
            return reader.Fail(section, "member " + item + " is not a free drive");
        }
        for (const CSimMember &other : set.members) {
            if (other.addr == member.addr) {
                return reader.Fail(section, "member " + item + " is listed twice");
            }
        }
        set.members.push_back(member);
    }
    if (set.members.empty() || set.members.size() > static_cast<size_t>(GUI_MAX_RAID_MEMBERS)) {
        reader.Fail(section, "a raid set needs 1 to 32 members");
    }
}
}  // namespace

// Sections are probed from 1 to MAX_SECTIONS, so gaps such as [drive1] and [drive5] are allowed.
// The loop ends after the first recorded error.
void SimReadDrives(CSimProfileReader &reader, CSimController &model)
{
    for (int n = 1; n <= MAX_SECTIONS && reader.Ok(); n++) {
        if (reader.HasSection("drive" + std::to_string(n))) {
            ReadDrive(reader, "drive" + std::to_string(n), model, n);
        }
    }
}

// Each present [raidsetN] takes number=, or else the lowest free raid set slot. For example,
// [raidset2] with no number, after [raidset1] took 0, gets 1. The returned map from N to slot lets
// volume sections name raid sets by section number.
std::map<int, int> SimReadRaidSets(CSimProfileReader &reader, CSimController &model)
{
    std::map<int, int> numbers;
    std::vector<bool> used(model.raidSets.size(), false);
    for (int n = 1; n <= MAX_SECTIONS && reader.Ok(); n++) {
        std::string section = "raidset" + std::to_string(n);
        if (!reader.HasSection(section)) {
            continue;
        }
        // With no free slot NextFree gives -1. As the fallback it comes back as UINT64_MAX, turns
        // into -1 again through the int cast, and is refused below.
        int number = static_cast<int>(reader.Number(section, "number", uint64_t(NextFree(used)), used.size() - 1));
        if (number < 0 || used[number]) {
            reader.Fail(section, "no free raid set number");
            break;
        }
        CSimRaidSet set;
        set.exists = true;
        char name[32];
        // The default name comes from the slot number: slot 7 gives "Raid Set # 007".
        snprintf(name, sizeof(name), "Raid Set # %03d", number);
        set.name = reader.Text(section, "name", name);
        ReadMembers(reader, section, model, set);
        // The slot is marked used and stored even when ReadMembers recorded an error; the loop
        // then stops on Ok().
        used[number] = true;
        model.raidSets[number] = set;
        numbers[n] = number;
    }
    return numbers;
}

namespace {
// Maps level= (default 5, at most 6) through GuiLevelCodeOf. A negative code means the level has
// no code, and level 6 also needs raid6 in the identity. On failure RAID0's code is returned only
// so the caller has a value; the error is already recorded.
uint8_t LevelCode(CSimProfileReader &reader, const std::string &section, const CSimController &model)
{
    const int code = GuiLevelCodeOf(static_cast<int>(reader.Number(section, "level", 5, 6)));
    if (code < 0 || (code == GUI_LEVEL_RAID6 && !model.identity.raid6)) {
        reader.Fail(section, "level must be 0, 1, 3, 5 or 6 (6 only with raid6=1)");
        return GUI_LEVEL_RAID0;
    }
    return static_cast<uint8_t>(code);
}

// stripe= is in KB, defaults to 64, may be at most 128, and must be a power of two from 4 up. The
// result is in 512-byte sectors, so 64 gives 128. A value of 48 fails because 48 & 47 is 32.
uint32_t StripeSectors(CSimProfileReader &reader, const std::string &section)
{
    uint64_t kb = reader.Number(section, "stripe", 64, 128);
    if (kb < 4 || (kb & (kb - 1)) != 0) {
        reader.Fail(section, "stripe must be 4, 8, 16, 32, 64 or 128");
    }
    return static_cast<uint32_t>(kb * 2);
}

// Turns the state= word into a GUI_VOL flag value. "normal" is 0, and an unknown word records an
// error and also gives 0.
uint32_t VolumeState(CSimProfileReader &reader, const std::string &section)
{
    static const std::map<std::string, uint32_t> states = {{"normal", 0},
                                                           {"initializing", GUI_VOL_INITIALIZING},
                                                           {"failed", GUI_VOL_FAILED},
                                                           {"migrating", GUI_VOL_MIGRATING},
                                                           {"rebuilding", GUI_VOL_REBUILDING},
                                                           {"need-init", GUI_VOL_NEED_INIT},
                                                           {"need-rebuild", GUI_VOL_NEED_REBUILD},
                                                           {"checking", GUI_VOL_CHECKING},
                                                           {"need-check", GUI_VOL_NEED_CHECK}};
    auto found = states.find(reader.Text(section, "state", "normal"));
    if (found == states.end()) {
        reader.Fail(section, "unknown state");
        return 0;
    }
    return found->second;
}

// Checks that the raid set has enough members for the level and derives the per-member sector
// count from level, member count and capacity. FindSpace is then asked for a start inside the set,
// and a channel/ID/LUN already used by an existing volume is refused. Only after all of that is
// the volume stored at its number and listed in its raid set, so a refused volume leaves the model
// unchanged.
void PlaceVolume(CSimProfileReader &reader, const std::string &section, CSimController &model, int number,
                 CSimVolume &vol)
{
    CSimRaidSet &set = model.raidSets[vol.raidSet];
    int members = static_cast<int>(set.members.size());
    if (members < SimMinMembers(vol.level)) {
        return reader.Fail(section, "the raid set has too few members for the level");
    }
    vol.memberSectors = SimMemberSectors(vol.level, members, vol.capacity);
    if (!model.FindSpace(vol.raidSet, vol.memberSectors, vol.memberStart)) {
        return reader.Fail(section, "the volume does not fit into its raid set");
    }
    for (const CSimVolume &other : model.volumes) {
        if (other.exists && other.channel == vol.channel && other.id == vol.id && other.lun == vol.lun) {
            return reader.Fail(section, "another volume set uses the same channel/ID/LUN");
        }
    }
    model.volumes[number] = vol;
    set.volumes.push_back(number);
}
}  // namespace

// Volume numbers are chosen the same way as raid set numbers. raidset= names a [raidsetN] section
// by N, translated through raidSections into the raid set slot. Its default of 0 matches no
// section, so every volume must give it.
void SimReadVolumes(CSimProfileReader &reader, CSimController &model, const std::map<int, int> &raidSections)
{
    std::vector<bool> used(model.volumes.size(), false);
    for (int n = 1; n <= MAX_SECTIONS && reader.Ok(); n++) {
        std::string section = "volume" + std::to_string(n);
        if (!reader.HasSection(section)) {
            continue;
        }
        int number = static_cast<int>(reader.Number(section, "number", uint64_t(NextFree(used)), used.size() - 1));
        auto raidSet = raidSections.find(static_cast<int>(reader.Number(section, "raidset", 0, MAX_SECTIONS)));
        if (number < 0 || used[number] || raidSet == raidSections.end()) {
            return reader.Fail(section, "needs a free volume number and raidset=N naming a [raidsetN]");
        }
        CSimVolume vol;
        vol.exists = true;
        char name[32];
        snprintf(name, sizeof(name), "Volume Set # %03d", number);
        vol.name = reader.Text(section, "name", name);
        vol.raidSet = raidSet->second;
        vol.level = LevelCode(reader, section, model);
        vol.capacity = reader.Sectors(section, 0);
        vol.stripeSectors = StripeSectors(reader, section);
        vol.channel = static_cast<uint8_t>(reader.Number(section, "channel", 0, 2));
        // id defaults to the volume number mod 16: volume 17 gets ID 1.
        vol.id = static_cast<uint8_t>(reader.Number(section, "id", uint64_t(number % 16), 15));
        vol.lun = static_cast<uint8_t>(reader.Number(section, "lun", 0, 7));
        // tag and cache accept only 0 or 1 and default to 1.
        vol.tagQueuing = static_cast<uint8_t>(reader.Number(section, "tag", 1, 1));
        vol.cacheMode = static_cast<uint8_t>(reader.Number(section, "cache", 1, 1));
        // speed defaults to the identity's maxSataMode.
        vol.speed = static_cast<uint8_t>(reader.Number(section, "speed", model.identity.maxSataMode, 255));
        vol.state = VolumeState(reader, section);
        vol.progress = static_cast<uint32_t>(reader.Number(section, "progress", 0, 1000));
        if (vol.capacity == 0) {
            reader.Fail(section, "a volume set needs a capacity");
        }
        // Placement is skipped after any error, since fields may then hold fallbacks.
        if (reader.Ok()) {
            PlaceVolume(reader, section, model, number, vol);
        }
        // The number is marked used even when placement failed.
        used[number] = true;
    }
}
