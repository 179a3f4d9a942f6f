/*
 * Reads a layout file into a CLayout and writes the controller's layout out as one. LayoutLoadText
 * reads a path or standard input and refuses oversized or binary text. LayoutParse first scans the
 * raw text for repeated sections and keys, which the INI reader would merge. It then gives the
 * reader a scratch copy and hands each section to CParser, whose Finish checks rules that span
 * sections. LayoutExport goes the other way: it inserts sections, items and comments into a CIniX
 * bound to a scratch file, writes it and returns the file's text.
 */
#include "layout/LayoutFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <strings.h>

#include "OrvVersion.h"
#include "base/UniqueFd.h"
#include "ini/CIniX.h"
#include "layout/LayoutRead.h"
#include "wire/records/ArrayRecords.h"
#include "wire/records/InfoRecords.h"

namespace {

// Text longer than 1 MiB is refused by LayoutLoadText after it has been read.
constexpr size_t kMaxFileBytes = 1 << 20;
// Longest raid set or volume set name that ValidName accepts.
constexpr size_t kMaxNameLength = 16;

// A scratch file of a short name in the temporary folder: CIniX takes file
// names below 128 characters and writes its file back when it goes away, so
// it is given a copy and never the user's own file.
class CScratchFile {
public:
    // Uses TMPDIR when it is set and not empty, else /tmp, and falls back to /tmp when the pattern
    // would reach INI_FILENAME_SIZE; mkstemp fills in the XXXXXX. path stays empty when no file
    // could be made, and callers test for that.
    CScratchFile()
    {
        const char *folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/orvlayout.XXXXXX";
        if (pattern.size() >= INI_FILENAME_SIZE) {
            pattern = "/tmp/orvlayout.XXXXXX";
        }
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        // The file is made, and closed at once: only its name is used.
        if (CUniqueFd(mkstemp(name.data()))) {
            path = name.data();
        }
    }
    // Removes the file the constructor made; copying is deleted, so only one object ever unlinks a
    // given name.
    ~CScratchFile()
    {
        if (!path.empty()) {
            unlink(path.c_str());
        }
    }
    CScratchFile(const CScratchFile &) = delete;
    CScratchFile &operator=(const CScratchFile &) = delete;
    std::string path;
};

// Puts a name in double quotes, the form section headers carry and SplitSection strips.
std::string Quoted(const std::string &name)
{
    return "\"" + name + "\"";
}

// "raidset "Fast"" -> kind "raidset", name "Fast"; "hotspares" -> kind only.
void SplitSection(const std::string &section, std::string &kind, std::string &name)
{
    const size_t space = section.find(' ');
    kind = section.substr(0, space);
    name.clear();
    if (space == std::string::npos) {
        return;
    }
    name = section.substr(space + 1);
    // Spaces between kind and name are dropped. Quotes are removed only when the name both starts
    // and ends with one, so [raidset Fast] also gives name "Fast".
    while (!name.empty() && name.front() == ' ') {
        name.erase(0, 1);
    }
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        name = name.substr(1, name.size() - 2);
    }
}

std::string Lower(std::string text)
{
    // Lower-cases byte by byte through unsigned char, as std::tolower requires.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The reader merges sections of one name and keeps the last of two equal
// keys; a file that says a thing twice is refused before that can hide it.
bool FindRepeats(const std::string &text, std::string &error)
{
    std::istringstream lines(text);
    std::string line, section;
    std::set<std::string> sections, keys;
    while (std::getline(lines, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) {
            continue;
        }
        line = line.substr(start);
        // Lines starting, after indentation, with #, ; or / are comments and are not checked.
        if (line[0] == '#' || line[0] == ';' || line[0] == '/') {
            continue;
        }
        // The CR of a CR LF line end is dropped before the bracket test, so the section name taken
        // below stops before the closing bracket.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line[0] == '[') {
            // The name is what lies between the first and last character, so [Volume "A"] gives
            // Volume "A". Case is ignored, so [HotSpares] after [hotspares] is a repeat.
            section = line.size() >= 2 ? line.substr(1, line.size() - 2) : "";
            if (!sections.insert(Lower(section)).second) {
                error = "section [" + section + "] appears twice (names compare ignoring letter case)";
                return false;
            }
            // Keys are compared only within one section; keys before any section are not checked
            // at all.
            keys.clear();
            continue;
        }
        // The key runs up to the first space, '=' or tab.
        const std::string key = line.substr(0, line.find_first_of(" =\t"));
        if (!section.empty() && !keys.insert(Lower(key)).second) {
            error = "[" + section + "] " + key + ": given twice";
            return false;
        }
    }
    return true;
}

// Accepts 1 to 6 decimal digits with no sign, which keeps std::stoi from overflowing. Leading
// zeros pass, so "007" gives 7, and the range is checked after conversion.
bool ParseInt(const std::string &text, int minimum, int maximum, int &value)
{
    if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), ::isdigit)) {
        return false;
    }
    value = std::stoi(text);
    return value >= minimum && value <= maximum;
}

// Only a single Y or N in either case is accepted; "yes" is refused.
bool ParseYesNo(const std::string &text, bool &value)
{
    if (strcasecmp(text.c_str(), "Y") == 0) {
        value = true;
        return true;
    }
    if (strcasecmp(text.c_str(), "N") == 0) {
        value = false;
        return true;
    }
    return false;
}

// Needs exactly four dot-separated parts, each 0 to 255 by ParseInt. "1.2.3" and "1.2.3.4.5" fail
// on the count, and "1..2.3" fails on its empty part.
bool ValidAddress(const std::string &text)
{
    int parts = 0;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        int value = 0;
        if (!ParseInt(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start), 0, 255, value)) {
            return false;
        }
        ++parts;
        if (dot == std::string::npos) {
            return parts == 4;
        }
        start = dot + 1;
    }
}

// Accepts 1 to 16 printable ASCII characters with no leading or trailing space.
bool ValidName(const std::string &name)
{
    return !name.empty() && name.size() <= kMaxNameLength && name.front() != ' ' && name.back() != ' ' &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

// Reads the sections of one parsed file into the layout.
class CParser {
public:
    // out is filled in place, and each Section call appends to it.
    explicit CParser(CLayout &wanted) : out(wanted) {}

    // Lower-cases the kind and every key so matching ignores case, then dispatches. [controller],
    // [hotspares] and the four settings sections must carry no name. The drive and volume handlers
    // read keys through Take and end with Unread, so a key they did not read becomes an "unknown
    // key" error.
    bool Section(const _INISECTION &section, std::string &error)
    {
        std::string kind, name, header = section.szName;
        // With CR LF line ends the reader drops the CR and keeps the bracket.
        if (!header.empty() && header.back() == ']') {
            header.pop_back();
        }
        SplitSection(header, kind, name);
        where = "[" + header + "]";
        kind = Lower(kind);
        items.clear();
        for (const _INIITEM *item = section.pItem; item != nullptr; item = item->pNext) {
            items.emplace_back(Lower(item->szKey), item->szValue);
        }
        bool ok = false;
        if (kind == "controller" && name.empty()) {
            ok = Controller(error);
        } else if (kind == "raidset") {
            ok = RaidSet(name, error);
        } else if (kind == "hotspares" && name.empty()) {
            ok = HotSpares(error);
        } else if (kind == "volume") {
            ok = Volume(name, error);
        } else if (kind == "passthrough") {
            ok = PassThrough(name, error);
        } else if (name.empty() && (kind == "system" || kind == "network" || kind == "mail" || kind == "snmp")) {
            ok = Settings(kind, error);
        } else {
            error = where + ": unknown section";
            return false;
        }
        return ok;
    }

    // Checks what no single section can: a drive used twice across raid sets, hot spares and
    // pass-through disks. It also refuses drives written both as SLOT and as ENCLOSURE:SLOT, and a
    // volume naming one raid set twice, compared by LayoutSameName.
    bool Finish(std::string &error)
    {
        // Every drive has one use in the file.
        std::vector<std::pair<CLayoutDrive, std::string>> uses;
        for (const CLayoutRaidSet &set : out.raidSets) {
            for (const CLayoutDrive &drive : set.drives) {
                uses.emplace_back(drive, "raid set \"" + set.name + "\"");
            }
        }
        for (const CLayoutDrive &drive : out.hotSpares.value_or(std::vector<CLayoutDrive>{})) {
            uses.emplace_back(drive, "[hotspares]");
        }
        for (const CLayoutPassThrough &disk : out.passThrough) {
            uses.emplace_back(disk.drive, "[passthrough " + disk.drive.Text() + "]");
        }
        // Each pair is compared once, and the message names the earlier use first.
        for (size_t i = 0; i < uses.size(); ++i) {
            for (size_t j = 0; j < i; ++j) {
                if (uses[i].first == uses[j].first) {
                    error =
                        "drive " + uses[i].first.Text() + " is used by " + uses[j].second + " and by " + uses[i].second;
                    return false;
                }
            }
        }
        bool enclosures = false, slots = false;
        for (const auto &use : uses) {
            (use.first.enclosure > 0 ? enclosures : slots) = true;
        }
        if (enclosures && slots) {
            error = "drives are given both as SLOT and as ENCLOSURE:SLOT";
            return false;
        }
        for (const CLayoutVolume &volume : out.volumes) {
            for (const std::string &set : volume.raidSets) {
                if (std::count_if(volume.raidSets.begin(), volume.raidSets.end(),
                                  [&](const std::string &s) { return LayoutSameName(s, set); }) > 1) {
                    error = "[volume " + Quoted(volume.name) + "] raid: raid set \"" + set + "\" is named twice";
                    return false;
                }
            }
        }
        return true;
    }

private:
    // The value of key (keys are lower case), or null; marks it as read.
    const std::string *Take(const std::string &key)
    {
        // Returns the first item of that key; FindRepeats has already refused a key given twice in
        // one section.
        for (auto &item : items) {
            if (item.first == key) {
                taken.insert(key);
                return &item.second;
            }
        }
        return nullptr;
    }

    // Reports the first item whose key no Take asked for, then clears taken for the next section.
    // After a failure taken is left as it is, but parsing stops there.
    bool Unread(std::string &error)
    {
        for (const auto &item : items) {
            if (taken.count(item.first) == 0) {
                error = where + " " + item.first + ": unknown key";
                return false;
            }
        }
        taken.clear();
        return true;
    }

    bool Bad(const std::string &key, const std::string &what, std::string &error)
    {
        error = where + " " + key + ": " + what;
        return false;
    }

    bool Controller(std::string &error)
    {
        if (const std::string *value = Take("model")) {
            out.model = *value;
        }
        if (const std::string *value = Take("firmware")) {
            out.firmware = *value;
        }
        return Unread(error);
    }

    // A missing key is an error only when required; a missing optional key leaves drives untouched
    // and succeeds.
    bool Drives(const std::string &key, bool required, std::vector<CLayoutDrive> &drives, std::string &error)
    {
        const std::string *value = Take(key);
        if (value == nullptr) {
            return required ? Bad(key, "missing", error) : true;
        }
        std::string why;
        if (!LayoutParseDriveList(*value, drives, why)) {
            return Bad(key, why, error);
        }
        return true;
    }

    bool RaidSet(const std::string &name, std::string &error)
    {
        if (!ValidName(name)) {
            return Bad("name", "a raid set name is 1 to 16 printable characters, in quotes", error);
        }
        CLayoutRaidSet set;
        set.name = name;
        if (!Drives("drv", true, set.drives, error)) {
            return false;
        }
        // GUI_MAX_RAID_MEMBERS bounds the drive count, and an empty list is refused too.
        if (set.drives.empty() || set.drives.size() > static_cast<size_t>(GUI_MAX_RAID_MEMBERS)) {
            return Bad("drv", "a raid set has 1 to 32 drives", error);
        }
        out.raidSets.push_back(set);
        return Unread(error);
    }

    bool HotSpares(std::string &error)
    {
        // The optional is engaged as soon as the section appears, so a [hotspares] section stays
        // distinct from none at all.
        out.hotSpares.emplace();
        return Drives("drv", true, *out.hotSpares, error) && Unread(error);
    }

    bool Address(std::optional<int> &channel, std::optional<int> &id, std::optional<int> &lun, std::string &error)
    {
        const struct {
            const char *key;
            std::optional<int> *field;
            int maximum;
        } keys[] = {{"ch", &channel, 2}, {"id", &id, 15}, {"lun", &lun, 7}};
        // Keys left out leave their field unset; a given value must fall within 0 and that key's
        // maximum.
        for (const auto &k : keys) {
            if (const std::string *value = Take(k.key)) {
                int number = 0;
                if (!ParseInt(*value, 0, k.maximum, number)) {
                    return Bad(k.key, "0 to " + std::to_string(k.maximum), error);
                }
                *k.field = number;
            }
        }
        return true;
    }

    bool YesNo(const char *key, std::optional<bool> &field, std::string &error)
    {
        if (const std::string *value = Take(key)) {
            bool yes = false;
            if (!ParseYesNo(*value, yes)) {
                return Bad(key, "Y or N", error);
            }
            field = yes;
        }
        return true;
    }

    bool Volume(const std::string &name, std::string &error)
    {
        if (!ValidName(name)) {
            return Bad("name", "a volume set name is 1 to 16 printable characters, in quotes", error);
        }
        CLayoutVolume volume;
        volume.name = name;
        const std::string *raid = Take("raid");
        const std::string *level = Take("level");
        const std::string *capacity = Take("capacity");
        if (raid == nullptr || raid->empty()) {
            return Bad("raid", "missing (the name of the raid set, or 2 to 8 of them for Raid30/50/60)", error);
        }
        // The raid list is split at each comma with nothing trimmed, so "A, B" fails on " B" and
        // its leading space.
        size_t start = 0;
        while (true) {
            const size_t comma = raid->find(',', start);
            std::string set = raid->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            volume.raidSets.push_back(set);
            if (!ValidName(set)) {
                return Bad("raid", "\"" + set + "\" is not a raid set name", error);
            }
            if (comma == std::string::npos) {
                break;
            }
            start = comma + 1;
        }
        static const std::set<int> levels = {0, 1, 3, 5, 6, 30, 50, 60};
        if (level == nullptr || !ParseInt(*level, 0, 60, volume.level) || levels.count(volume.level) == 0) {
            return Bad("level", "0, 1, 3, 5, 6, or 30, 50, 60 over several raid sets", error);
        }
        // Levels 30, 50 and 60 need 2 to 8 raid sets, and every other level exactly one: level 5
        // over "A,B" is refused.
        const bool spanning = volume.level >= 30;
        if (spanning != (volume.raidSets.size() > 1) || volume.raidSets.size() > 8) {
            return Bad("raid", spanning ? "Raid30/50/60 spans 2 to 8 raid sets" : "one raid set for this level", error);
        }
        if (capacity == nullptr || !LayoutParseCapacity(*capacity, volume.sectors)) {
            return Bad("capacity", "decimal gigabytes, at least 0.1", error);
        }
        // The capacity text as written is kept beside the parsed sectors.
        volume.capacityText = *capacity;
        if (const std::string *stripe = Take("stripe")) {
            int kb = 0;
            // A value within 4 to 128 must also have a stripe code; a negative code from
            // OrvStripeCodeOfKB refuses it.
            if (!ParseInt(*stripe, 4, 128, kb) || OrvStripeCodeOfKB(kb) < 0) {
                return Bad("stripe", "4, 8, 16, 32, 64 or 128", error);
            }
            volume.stripeKB = kb;
        }
        if (!YesNo("cache", volume.cache, error) || !YesNo("tag", volume.tag, error) ||
            !YesNo("fginit", volume.fgInit, error) || !Address(volume.channel, volume.id, volume.lun, error)) {
            return false;
        }
        out.volumes.push_back(volume);
        return Unread(error);
    }

    bool PassThrough(const std::string &name, std::string &error)
    {
        std::vector<CLayoutDrive> drives;
        std::string why;
        // The section's name is parsed as a drive list that must hold exactly one drive.
        if (!LayoutParseDriveList(name, drives, why) || drives.size() != 1) {
            return Bad("drive", "the section names one drive: [passthrough 8] or [passthrough 1:8]", error);
        }
        CLayoutPassThrough disk;
        disk.drive = drives[0];
        if (!Address(disk.channel, disk.id, disk.lun, error) || !YesNo("cache", disk.cache, error) ||
            !YesNo("tag", disk.tag, error)) {
            return false;
        }
        out.passThrough.push_back(disk);
        return Unread(error);
    }

    // Checks each key against the settings table for its section. Numbers are stored as
    // re-rendered by to_string, so "007" is kept as "7". Addresses and texts are kept as written,
    // and a text may be no longer than the table's maximum. Every item is checked here, so no
    // Unread call follows.
    bool Settings(const std::string &section, std::string &error)
    {
        auto &values = out.settings[section];
        for (const auto &item : items) {
            const CLayoutSettingInfo *info = LayoutFindSetting(section, item.first);
            if (info == nullptr) {
                return Bad(item.first, "unknown key", error);
            }
            const std::string &value = item.second;
            int number = 0;
            switch (info->kind) {
            case CLayoutSettingInfo::Kind::Number:
                if (!ParseInt(value, info->minimum, info->maximum, number)) {
                    return Bad(item.first, std::to_string(info->minimum) + " to " + std::to_string(info->maximum),
                               error);
                }
                values[item.first] = std::to_string(number);
                break;
            case CLayoutSettingInfo::Kind::Address:
                if (!ValidAddress(value)) {
                    return Bad(item.first, "an IPv4 address such as 192.168.10.20", error);
                }
                values[item.first] = value;
                break;
            case CLayoutSettingInfo::Kind::Text:
                if (static_cast<int>(value.size()) > info->maximum) {
                    return Bad(item.first, "at most " + std::to_string(info->maximum) + " characters", error);
                }
                values[item.first] = value;
                break;
            }
        }
        return true;
    }

    CLayout &out;
    // The section header in brackets, used in messages.
    std::string where;
    // The current section's key and value pairs, with lower-case keys.
    std::vector<std::pair<std::string, std::string>> items;
    // Keys read through Take since the last Unread.
    std::set<std::string> taken;
};

}  // namespace

// A path of "-" reads standard input. The whole input is read before the size check, and any zero
// byte marks it as not text.
bool LayoutLoadText(const std::string &path, std::string &text, std::string &error)
{
    std::ostringstream content;
    if (path == "-") {
        content << std::cin.rdbuf();
    } else {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            error = "cannot read " + path;
            return false;
        }
        content << file.rdbuf();
    }
    text = content.str();
    if (text.size() > kMaxFileBytes) {
        error = path + " is larger than a layout file can be";
        return false;
    }
    if (text.find('\0') != std::string::npos) {
        error = path + " is not a text file";
        return false;
    }
    return true;
}

// Resets wanted first, so after a failure it holds what was parsed up to the error. The repeat
// scan runs on the raw text because the reader would merge repeats. The scratch copy is written
// and flushed before CIniX opens it, and OpenIniFile must return 1. Sections are handled in the
// reader's order, the first error stops the loop, and Finish runs only when all have passed.
bool LayoutParse(const std::string &text, CLayout &wanted, std::string &error)
{
    wanted = CLayout();
    if (!FindRepeats(text, error)) {
        return false;
    }
    CScratchFile scratch;
    if (scratch.path.empty()) {
        error = "cannot make a scratch file in the temporary folder";
        return false;
    }
    {
        std::ofstream copy(scratch.path, std::ios::binary | std::ios::trunc);
        copy << text;
        if (!copy.flush()) {
            error = "cannot write the scratch file " + scratch.path;
            return false;
        }
    }
    CIniX ini;
    if (ini.OpenIniFile(scratch.path.c_str()) != 1) {
        error = "cannot read the scratch file " + scratch.path;
        return false;
    }
    CParser parser(wanted);
    for (const _INISECTION *section = ini.FirstSection(); section != nullptr; section = section->pNext) {
        if (!parser.Section(*section, error)) {
            return false;
        }
    }
    return parser.Finish(error);
}

namespace {

// Builds a comment chain with CIniX::InsertComment, one entry per line, each led by a space.
// helper serves only to call InsertComment, and the chain's head is returned.
_COMMENT *Comments(std::initializer_list<std::string> lines)
{
    _COMMENT *head = nullptr;
    CIniX helper;
    for (const std::string &line : lines) {
        helper.InsertComment(&head, (" " + line).c_str());
    }
    return head;
}

std::string YesNoText(const std::optional<bool> &value)
{
    // An unset flag is written as N.
    return value.value_or(false) ? "Y" : "N";
}

}  // namespace

// Builds the file in a CIniX bound to a scratch file, writes it and reads the text back. The inner
// block ends the CIniX before the function returns, and the scratch file is removed when scratch
// goes away. [hotspares] is written even with no hot spares; the settings sections appear only
// when the controller reported them.
std::string LayoutExport(const CLayout &current, const std::string &origin)
{
    CScratchFile scratch;
    std::string text;
    {
        CIniX ini;
        ini.OpenIniFile(scratch.path.c_str());
        // The header comments give the tool version, the origin, and whether drives are written as
        // SLOT or as ENCLOSURE:SLOT.
        ini.InsertSection("controller", Comments({"orvlayout " ORV_VERSION " export of " + origin,
                                                  "Raid sets and volume sets are matched by name, drives by slot" +
                                                      std::string(current.sas ? " (ENCLOSURE:SLOT)." : "."),
                                                  "A section or key left out is left alone; see orvlayout(1)."}));
        ini.InsertItem("controller", "model", current.model.c_str(), nullptr);
        ini.InsertItem("controller", "firmware", current.firmware.c_str(), nullptr);
        for (const CLayoutRaidSet &set : current.raidSets) {
            const std::string section = "raidset " + Quoted(set.name);
            ini.InsertItem(section.c_str(), "drv", LayoutDriveListText(set.drives).c_str(), nullptr);
        }
        ini.InsertItem("hotspares", "drv",
                       LayoutDriveListText(current.hotSpares.value_or(std::vector<CLayoutDrive>{})).c_str(), nullptr);
        for (const CLayoutVolume &volume : current.volumes) {
            const std::string section = "volume " + Quoted(volume.name);
            std::string raid;
            for (const std::string &set : volume.raidSets) {
                // Raid set names are joined with commas, the form the Volume parser splits.
                raid += raid.empty() ? "" : ",";
                raid += set;
            }
            const std::pair<const char *, std::string> items[] = {
                {"raid", raid},
                {"level", std::to_string(volume.level)},
                {"capacity", LayoutCapacityText(volume.sectors)},
                {"stripe", std::to_string(volume.stripeKB.value_or(0))},
                {"cache", YesNoText(volume.cache)},
                {"tag", YesNoText(volume.tag)},
                {"ch", std::to_string(volume.channel.value_or(0))},
                {"id", std::to_string(volume.id.value_or(0))},
                {"lun", std::to_string(volume.lun.value_or(0))},
            };
            for (const auto &item : items) {
                // Raid3 and Raid30 volume sets have no stripe size of their own.
                if (std::string(item.first) == "stripe" && volume.stripeKB.value_or(0) == 0) {
                    continue;
                }
                ini.InsertItem(section.c_str(), item.first, item.second.c_str(), nullptr);
            }
        }
        for (const CLayoutPassThrough &disk : current.passThrough) {
            const std::string section = "passthrough " + disk.drive.Text();
            ini.InsertItem(section.c_str(), "ch", std::to_string(disk.channel.value_or(0)).c_str(), nullptr);
            ini.InsertItem(section.c_str(), "id", std::to_string(disk.id.value_or(0)).c_str(), nullptr);
            ini.InsertItem(section.c_str(), "lun", std::to_string(disk.lun.value_or(0)).c_str(), nullptr);
            ini.InsertItem(section.c_str(), "cache", YesNoText(disk.cache).c_str(), nullptr);
            ini.InsertItem(section.c_str(), "tag", YesNoText(disk.tag).c_str(), nullptr);
        }
        // Sections come in this fixed order, and one missing from current.settings is skipped.
        for (const char *section : {"system", "network", "mail", "snmp"}) {
            const auto found = current.settings.find(section);
            if (found == current.settings.end()) {
                continue;
            }
            // In the table's order, which groups related keys.
            for (const CLayoutSettingInfo &info : LayoutSettingTable()) {
                const auto value = found->second.find(info.key);
                if (std::string(info.section) != section || value == found->second.end()) {
                    continue;
                }
                // A table entry with a values description gets it as a comment above the key.
                _COMMENT *comment = *info.values != '\0' ? Comments({info.values}) : nullptr;
                ini.InsertItem(section, info.key, value->second.c_str(), comment);
            }
        }
        // Write puts the file on disk before it is read back into text.
        ini.Write();
        std::ifstream file(scratch.path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return text;
}
