// vsf create and vsf create5060: a volume set on one raid set, or a
// Raid30/50/60 volume set striped over up to eight raid sets.
#include <cstring>
#include <memory>
#include <vector>

#include "commands/ArraySupport.h"
#include "commands/COrvlibCLI.h"
#include "console/ParameterReaders.h"

namespace {

// Usage refusal that both creation handlers print when the word count falls outside
// kMinArgs..kMaxArgs.
const char kVsfUsage[] = "Invalid Parameter. Use \"vsf -h\" For Details.";
// Three is the fewest words that can carry the required raid=, capacity= and level= words.
constexpr int kMinArgs = 3;
constexpr int kMaxArgs = 12;
constexpr double kMinCapacityGB = 0.1;

// The request every creation starts from.
_VOLUMESET_CAP CreateTemplate()
{
    // Value-initialization zeroes every field that is not set below. The values set here stand
    // whenever ReadCreateOptions leaves a field untouched.
    _VOLUMESET_CAP cap{};
    cap.vscSize = VOLUMESET_CAP_SIZE;
    // Exe_Vol_Create_Cmd replaces this with the chosen raid set. Exe_Vol_Create_R5060_Cmd leaves
    // it and passes its raid sets to OrvCreateVolSetR5060 separately.
    cap.vscRaidSet = 0xFF;
    cap.vscCapacity = 0.0;
    cap.vscRaidLevel = 5;
    cap.vscStripe = 4;
    cap.vscChannel = 0xFF;
    cap.vscId = 0xFF;
    cap.vscLun = 0xFF;
    cap.vscTagQueuing = 1;
    cap.vscCacheMode = 1;
    cap.vscSpeed = 4;
    cap.vscFgInit = 1;
    return cap;
}

// The options both creations share, in the order they are looked at.
// Returns false, with its message printed, on the first value refused.
bool ReadCreateOptions(COrvlibCLI &cli, int argc, char **argv, _VOLUMESET_CAP &cap, uint8_t &gt2tbWin)
{
    // The typed address is read before GetFreeChIdLun is given the three fields. GetFreeChIdLun
    // therefore receives either the typed values or the 0xFF values from CreateTemplate.
    if (!ReadScsiAddress(argc, argv, cap.vscChannel, cap.vscId, cap.vscLun)) {
        return false;
    }
    cli.GetFreeChIdLun(&cap.vscChannel, &cap.vscId, &cap.vscLun);
    // Zero-filled, so a name shorter than 16 characters leaves NULs after it in the copy.
    char name[17] = {};
    if (ArrayCmd::ReadNameField(argc, argv, name)) {
        std::memcpy(cap.vscName, name, sizeof cap.vscName);
    }
    int32_t stripe = 0;
    // The stripe is checked only when stripe= is present. A value that does not parse as an
    // integer and a size without a code both give -1. For example, stripe=abc is refused as
    // "Unsupported Stripe Size".
    if (CUtility::FoundTargetArg(argc, argv, "stripe=") >= 0) {
        const int code = CUtility::GetArgIntValue(argc, argv, "stripe=", stripe) ? OrvStripeCodeOfKB(stripe) : -1;
        if (code < 0) {
            CUtility::ErrMsg("Unsupported Stripe Size");
            return false;
        }
        cap.vscStripe = static_cast<uint8_t>(code);
    }
    // The && chain stops at the first refused value, so later options are not checked. gt2tb=64BIT
    // stores 0 in gt2tbWin and gt2tb=WIN stores 1.
    return ReadYesNo(argc, argv, "tag=", "tag value should be \"Y\" or \"N\"", cap.vscTagQueuing) &&
           ReadYesNo(argc, argv, "cache=", "cache value should be \"Y\" or \"N\"", cap.vscCacheMode) &&
           ReadYesNo(argc, argv, "fginit=", "fginit value should be \"Y\" or \"N\"", cap.vscFgInit) &&
           ReadChoice(argc, argv, "gt2tb=", {{"64BIT", 0}, {"WIN", 1}}, "gt2tb value should be \"64BIT\" or \"WIN\"",
                      gt2tbWin);
}

// The free raw space of a raid set, in sectors: its largest free segment on every member.
uint64_t FreeSectors(const sGUI_RAIDSET &raidSet)
{
    // The cast to 64 bits comes before the multiplications, so a large segment times many members
    // cannot overflow 32 bits. For example, a segment of 100 units on 4 members gives 400 ×
    // GUI_FREE_SEGMENT_UNIT sectors.
    return static_cast<uint64_t>(COrvlibEx::LargestFreeSegment(raidSet)) * raidSet.grsMemberCount *
           GUI_FREE_SEGMENT_UNIT;
}

// The level code of a typed level on a raid set of `members` disks; null
// message when allowed.
const char *CheckCreateLevel(int level, int members, bool raid6, int &code)
{
    // The typed level 1 maps to the Raid1+0 code. On a refusal the code is still set, but callers
    // ignore it. For example, level 5 on 2 members sets the RAID5 code and returns the Raid5
    // message.
    switch (level) {
    case 0:
        code = GUI_LEVEL_RAID0;
        return nullptr;
    case 1:
        code = GUI_LEVEL_RAID10;
        return members >= 2 ? nullptr : "Raid1 Must Have At Least 2 Disks.";
    case 3:
        code = GUI_LEVEL_RAID3;
        return members >= 3 ? nullptr : "Raid3 Must Have At Least 3 Disks.";
    case 5:
        code = GUI_LEVEL_RAID5;
        return members >= 3 ? nullptr : "Raid5 Must Have At Least 3 Disks.";
    case 6:
        if (raid6) {
            code = GUI_LEVEL_RAID6;
            return members >= 4 ? nullptr : "Raid6 Must Have At Least 4 Disks.";
        }
        break;
    default:
        break;
    }
    // Reached for any other typed level, such as 2 or 10, and for 6 when the controller lacks
    // Raid6 support.
    return "Unsupported Raid Level";
}

// Capacity is read first, so when both words are missing only the capacity message is printed.
bool ReadCapacityAndLevel(int argc, char **argv, double &capacity, int32_t &level)
{
    if (!CUtility::GetArgDoubleValue(argc, argv, "capacity=", capacity)) {
        CUtility::ErrMsg("Capacity Is Missing.");
        return false;
    }
    if (!CUtility::GetArgIntValue(argc, argv, "level=", level)) {
        CUtility::ErrMsg("Raidlevel Is Missing.");
        return false;
    }
    return true;
}

// The capacity typed must be at least 0.1 GB and fit the free raw space;
// the comparison does not account for the raid level.
bool CheckCapacity(double capacity, uint64_t freeSectors)
{
    // Written as a negated >= so that a NaN capacity is refused as well, because every comparison
    // with NaN is false.
    if (!(capacity >= kMinCapacityGB)) {
        CUtility::ErrMsg("Invalid Capacity");
        return false;
    }
    if (OrvCapacityToSectors(capacity) > freeSectors) {
        CUtility::ErrMsg("No Enough Free Space To Create VolumeSet");
        return false;
    }
    return true;
}

}  // namespace

int COrvlibCLI::Exe_Vol_Create_Cmd(int argc, char **argv)
{
    if (argc < kMinArgs || argc > kMaxArgs) {
        return RefuseWithUsage(kVsfUsage);
    }
    int32_t number = 0;
    // A missing raid= ends the command before the controller is queried for its raid set map.
    if (!GetArgIntValue(argc, argv, "raid=", number)) {
        ErrMsg("RaidSet# Is Missing.");
        return 1;
    }
    double capacity = 0;
    int32_t level = 0;
    if (!ReadCapacityAndLevel(argc, argv, capacity, level)) {
        return 1;
    }
    auto map = std::make_unique<_RAID_MAP>();
    const uint32_t mapStatus = OrvHelpBuildRaidSetMap(map.get());
    if (mapStatus != ORV_SUCCESS) {
        return ReportStatus(mapStatus);
    }
    // The typed number is a 1-based position in the map. For example, with 3 raid sets, raid=0 and
    // raid=4 both give ORV_NO_SUCH_DEVICE.
    if (number < 1 || static_cast<uint32_t>(number) > map->rmCount) {
        return ReportStatus(ORV_NO_SUCH_DEVICE);
    }
    const _RAID_MAP_ENTRY &raidSet = map->rmEntries[number - 1];
    _VOLUMESET_CAP cap = CreateTemplate();
    // The controller's own raid set number is taken from the entry, not from the typed position.
    cap.vscRaidSet = static_cast<uint8_t>(raidSet.rmeRaidSet);
    int code = 0;
    const char *refusal =
        CheckCreateLevel(level, raidSet.rmeRecord.grsMemberCount, GetCachedSysInfo().gsiRaid6Support != 0, code);
    if (refusal != nullptr) {
        ErrMsg("%s", refusal);
        return 1;
    }
    cap.vscRaidLevel = static_cast<uint8_t>(code);
    // Free space is checked only after the level is accepted, and only against this one raid set.
    if (!CheckCapacity(capacity, FreeSectors(raidSet.rmeRecord))) {
        return 1;
    }
    cap.vscCapacity = capacity;
    uint8_t gt2tbWin = 0;
    // Options are read last, so level and capacity errors are reported before option errors.
    if (!ReadCreateOptions(*this, argc, argv, cap, gt2tbWin)) {
        return 1;
    }
    const uint32_t status = OrvCreateVolSet(&cap, gt2tbWin);
    return ReportStatus(status);
}

int COrvlibCLI::Exe_Vol_Create_R5060_Cmd(int argc, char **argv)
{
    if (argc < kMinArgs || argc > kMaxArgs) {
        return RefuseWithUsage(kVsfUsage);
    }
    std::vector<int> numbers;
    if (!GetArgArrayValue(argc, argv, "raid=", &numbers)) {
        ErrMsg("RaidSet# Is Missing.");
        return 1;
    }
    // Bounding the count keeps every index of the loop below inside raidSets.
    if (numbers.size() > static_cast<size_t>(R5060_MAX_RAIDSETS)) {
        ErrMsg("Maximum Eight RaidSet Supported For Raid30/50/60.");
        return 1;
    }
    double capacity = 0;
    int32_t level = 0;
    if (!ReadCapacityAndLevel(argc, argv, capacity, level)) {
        return 1;
    }
    unsigned char raidSets[R5060_MAX_RAIDSETS] = {};
    uint64_t freeSectors = 0;
    // Free space is summed over all listed sets. The first lookup that fails ends the command with
    // its status. For example, raid numbers 1 and 3 become controller numbers 0 and 2.
    for (size_t i = 0; i < numbers.size(); ++i) {
        // The numbers are the controller's raid set numbers plus one.
        sGUI_RAIDSET record{};
        uint32_t status = ORV_NO_SUCH_DEVICE;
        // A number outside 1..256, such as 0 or 257, keeps ORV_NO_SUCH_DEVICE and ends the
        // command.
        if (numbers[i] >= 1 && numbers[i] <= 256) {
            raidSets[i] = static_cast<unsigned char>(numbers[i] - 1);
            status = OrvGetRaidSetInfo(raidSets[i], &record);
        }
        if (status != ORV_SUCCESS) {
            return ReportStatus(status);
        }
        freeSectors += FreeSectors(record);
    }
    const bool raid6 = GetCachedSysInfo().gsiRaid6Support != 0;
    _VOLUMESET_CAP cap = CreateTemplate();
    // Only 30, 50 and 60 are accepted, and 60 only with Raid6 support. cap carries the single-set
    // level code of each.
    if (level == 30) {
        cap.vscRaidLevel = GUI_LEVEL_RAID3;
    } else if (level == 50) {
        cap.vscRaidLevel = GUI_LEVEL_RAID5;
    } else if (level == 60 && raid6) {
        cap.vscRaidLevel = GUI_LEVEL_RAID6;
    } else {
        ErrMsg("Unsupported Raid Level");
        return 1;
    }
    // Capacity is compared with the free space summed over every listed raid set.
    if (!CheckCapacity(capacity, freeSectors)) {
        return 1;
    }
    cap.vscCapacity = capacity;
    uint8_t gt2tbWin = 0;
    if (!ReadCreateOptions(*this, argc, argv, cap, gt2tbWin)) {
        return 1;
    }
    // The count passed here was bounded by R5060_MAX_RAIDSETS at the check above.
    const uint32_t status = OrvCreateVolSetR5060(static_cast<unsigned char>(numbers.size()), raidSets, &cap, gt2tbWin);
    return ReportStatus(status);
}
