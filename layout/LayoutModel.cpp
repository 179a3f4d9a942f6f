/*
 * Converts drive positions and volume capacities between the layout file's text and the numbers
 * the controller uses, and finds objects in a CLayout by name or by drive. Drive lists are parsed
 * item by item into a sorted vector with no repeats. Capacities are read and printed as decimal
 * gigabytes with integer arithmetic only, so a text and its sector count convert back and forth.
 * Every name lookup goes through LayoutSameName, so letter case never matters.
 */
#include "layout/LayoutModel.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

std::string CLayoutDrive::Text() const
{
    // Enclosure 0 means a channel controller, so only the slot is printed: {0,6} gives "6" and
    // {1,6} gives "1:6".
    return enclosure > 0 ? std::to_string(enclosure) + ":" + std::to_string(slot) : std::to_string(slot);
}

std::string LayoutDriveListText(const std::vector<CLayoutDrive> &drives)
{
    std::string text;
    for (const CLayoutDrive &drive : drives) {
        text += text.empty() ? "" : ",";
        text += drive.Text();
    }
    return text;
}

namespace {

constexpr int kMaxNumber = 255;

// Accepts 1 to 3 decimal digits with a value from 1 to 255, so "0", "256", "" and "+5" are
// refused. The length limit keeps std::stoi in range. value is written before the range test, so
// it can change even when false is returned.
bool ParseNumber(const std::string &text, int &value)
{
    if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), ::isdigit)) {
        return false;
    }
    value = std::stoi(text);
    return value >= 1 && value <= kMaxNumber;
}

// Text without a colon is a bare slot on enclosure 0. Otherwise both sides must be valid numbers,
// so "1:2:3" fails because "2:3" is not all digits.
bool ParseDrive(const std::string &text, CLayoutDrive &drive)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        drive.enclosure = 0;
        return ParseNumber(text, drive.slot);
    }
    return ParseNumber(text.substr(0, colon), drive.enclosure) && ParseNumber(text.substr(colon + 1), drive.slot);
}

}  // namespace

bool LayoutParseDriveList(const std::string &text, std::vector<CLayoutDrive> &drives, std::string &error)
{
    // The list is cleared first, so after a failure it may still hold the drives parsed before the
    // bad item.
    drives.clear();
    std::string rest = text;
    // All spaces are dropped, so "1, 2 ~ 4" reads as "1,2~4". An empty item, from ",," or a
    // trailing comma, reaches ParseDrive as "" and is refused.
    rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
    if (rest.empty()) {
        return true;
    }
    size_t start = 0;
    while (start <= rest.size()) {
        const size_t comma = rest.find(',', start);
        const std::string item = rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t tilde = item.find('~');
        CLayoutDrive first, last;
        bool ok = false;
        if (tilde == std::string::npos) {
            ok = ParseDrive(item, first);
            last = first;
        } else {
            // "1:3~6" is slots 3 to 6 of enclosure 1; "1:3~1:6" says the same.
            ok = ParseDrive(item.substr(0, tilde), first);
            std::string end = item.substr(tilde + 1);
            // Only an end without its own enclosure gets the prefix. "3~1:6" keeps enclosure 0 at
            // the start and then fails the equality test below.
            if (ok && first.enclosure > 0 && end.find(':') == std::string::npos) {
                end = std::to_string(first.enclosure) + ":" + end;
            }
            // A range must stay in one enclosure and must not run backwards, so "1:6~1:3" and
            // "1:3~2:4" are refused, while "4~4" gives one drive.
            ok = ok && ParseDrive(end, last) && last.enclosure == first.enclosure && last.slot >= first.slot;
        }
        if (!ok) {
            error = "bad drive \"" + item + "\" (a slot number, or ENCLOSURE:SLOT; ranges as 1~4)";
            return false;
        }
        for (int slot = first.slot; slot <= last.slot; ++slot) {
            drives.push_back({first.enclosure, slot});
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // Sorting by enclosure and then slot, through the defaulted <=>, puts repeats side by side.
    // Overlaps such as "1~3,2" are caught this way, and the list comes back sorted.
    std::sort(drives.begin(), drives.end());
    const auto twice = std::adjacent_find(drives.begin(), drives.end());
    if (twice != drives.end()) {
        error = "drive " + twice->Text() + " is listed twice";
        return false;
    }
    return true;
}

const CLayoutRaidSet *CLayout::FindRaidSet(const std::string &name) const
{
    for (const CLayoutRaidSet &set : raidSets) {
        if (LayoutSameName(set.name, name)) {
            return &set;
        }
    }
    return nullptr;
}

const CLayoutVolume *CLayout::FindVolume(const std::string &name) const
{
    for (const CLayoutVolume &volume : volumes) {
        if (LayoutSameName(volume.name, name)) {
            return &volume;
        }
    }
    return nullptr;
}

const CLayoutDisk *CLayout::FindDisk(const CLayoutDrive &drive) const
{
    for (const CLayoutDisk &disk : disks) {
        if (disk.drive == drive) {
            return &disk;
        }
    }
    return nullptr;
}

bool LayoutSameName(const std::string &a, const std::string &b)
{
    // The size test rejects names of unequal length before strcasecmp, which compares letters
    // without regard to case.
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

namespace {
constexpr uint64_t kSectorBytes = 512;
constexpr uint64_t kNanoPerUnit = 1000000000ull;  // bytes per decimal gigabyte
// 2^64 sectors is far beyond any capacity; this keeps the arithmetic in range.
constexpr uint64_t kMaxGigabytes = 9000000000ull;
}  // namespace

std::string LayoutCapacityText(uint64_t sectors)
{
    // A gigabyte is 1953125 sectors exactly; sectors * 512 might pass 2^64.
    const uint64_t sectorsPerUnit = kNanoPerUnit / kSectorBytes;
    // sectorsPerUnit is 1953125. For example, 2343750 sectors give whole 1 and remainder 390625,
    // which times 512 is 200000000 bytes.
    const uint64_t whole = sectors / sectorsPerUnit;
    const uint64_t fraction = sectors % sectorsPerUnit * kSectorBytes;
    std::string text = std::to_string(whole);
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        // The remainder is below 10^9 bytes, so padding it to nine digits gives the decimals:
        // "200000000" trims to "2", and the text is "1.2".
        digits.insert(0, 9 - digits.size(), '0');
        while (digits.back() == '0') {
            digits.pop_back();
        }
        text += "." + digits;
    }
    return text;
}

bool LayoutParseCapacity(const std::string &text, uint64_t &sectors)
{
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    auto digits = [](const std::string &s) { return std::all_of(s.begin(), s.end(), ::isdigit); };
    // A whole part of at most 10 digits fits std::stoull. "1." and ".5" are refused, and so are
    // more than nine decimals or a second dot, which lands in the fraction and fails the digit
    // test.
    if (whole.empty() || whole.size() > 10 || !digits(whole) || !digits(fraction) || fraction.size() > 9 ||
        (dot != std::string::npos && fraction.empty())) {
        return false;
    }
    const uint64_t gigabytes = std::stoull(whole);
    // 9000000000 GB times 10^9 is 9×10^18, which is below 2^64, so the sum below cannot overflow.
    if (gigabytes > kMaxGigabytes) {
        return false;
    }
    fraction.append(9 - fraction.size(), '0');
    // The fraction was padded to count bytes: "1.2" gives 1000000000 + 200000000 = 1200000000
    // bytes.
    const uint64_t bytes = gigabytes * kNanoPerUnit + std::stoull(fraction);
    // The commands refuse a capacity below 0.1 GB.
    if (bytes < kNanoPerUnit / 10) {
        return false;
    }
    // The division truncates to whole sectors. 1200000000 bytes become 2343750 sectors, which
    // LayoutCapacityText prints back as "1.2".
    sectors = bytes / kSectorBytes;
    return true;
}

// For example, 2343750 sectors give 2343750.5 × 512 / 10^9 = 1.200000256.
double LayoutRequestGigabytes(uint64_t sectors)
{
    // Half a sector above the wanted count: the library's truncating
    // conversion then lands on it whatever the rounding of the double.
    return (static_cast<double>(sectors) + 0.5) * static_cast<double>(kSectorBytes) / 1e9;
}
