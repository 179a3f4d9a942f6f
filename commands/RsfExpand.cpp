// rsf expand: adds drives to a raid set and, optionally, migrates the raid
// level and stripe size of volume sets inside it.
#include <vector>

#include "commands/ArraySupport.h"
#include "commands/COrvlibCLI.h"

namespace {

// A migration the member counts do not allow: its own line and the number
// of additional drives the second line names.
struct MigrationRefusal {
    // Null means the migration is allowed; CheckMigration returns a default-built value, with a
    // null line and zero drives, in that case.
    const char *line = nullptr;
    // Printed in the second refusal line; it is worked out from the member count before expansion,
    // not from the drives already typed.
    int drivesNeeded = 0;
};

// current is the volume's level code, newLevel the level typed (0, 1, 3, 5,
// 6), members the member count before (c) and after (n) the expansion.
MigrationRefusal CheckMigration(int current, int newLevel, int c, int n)
{
    // Example: Raid0 on c=2 drives going to Raid1 needs n >= 4, so adding one drive (n=3) is
    // refused with 2 drives needed. Raid5 on c=4 going to Raid1 needs n-c+1 >= c-1, that is n >=
    // 6, so n=5 is refused with c-2=2 needed.
    switch (current) {
    case GUI_LEVEL_RAID0:
        if (newLevel == 1 && n < 2 * c) {
            return {"Not Allow From Raid0 To Raid1", c};
        }
        if ((newLevel == 3 || newLevel == 5) && n <= 2) {
            return {"Not Allow From Raid0 To (Raid3 & Raid5).", 3 - c};
        }
        if (newLevel == 6 && n <= 3) {
            return {"Not Allow From Raid0 To Raid6.", 4 - c};
        }
        break;
    // The RAID10 code is the one checked here, and its message calls it Raid1; only a move to
    // Raid6 is limited, needing at least 4 members after expansion.
    case GUI_LEVEL_RAID10:
        if (newLevel == 6 && n <= 3) {
            return {"Not Allow From Raid1 To Raid6.", 4 - c};
        }
        break;
    case GUI_LEVEL_RAID3:
    case GUI_LEVEL_RAID5:
        if (newLevel == 1 && n - c + 1 < c - 1) {
            return {"Not Allow From (Raid3 & Raid5) To Raid1", c - 2};
        }
        break;
    case GUI_LEVEL_RAID6:
        if (newLevel == 1 && n - c + 2 < c - 2) {
            return {"Not Allow From Raid6 To Raid1", c - 4};
        }
        break;
    // Any other current level, and any new level not named in a case, passes without a
    // member-count limit here.
    default:
        break;
    }
    return {};
}

// Parallel lists: the j-th volume goes with the j-th level and the j-th stripe. A level or stripe
// list shorter than the volume list leaves the later volumes at their current setting.
struct ExpandLists {
    std::vector<int> volumes;
    std::vector<int> levels;
    std::vector<int> stripes;
};

// Each optional list must parse when present.
bool ReadExpandLists(int argc, char **argv, ExpandLists &lists)
{
    // Key-to-list table, so all three optional fields go through the same presence-then-parse
    // rule.
    const struct {
        const char *key;
        std::vector<int> *list;
    } keys[] = {{"vol=", &lists.volumes}, {"newlevel=", &lists.levels}, {"newstripe=", &lists.stripes}};
    for (const auto &key : keys) {
        // A missing key is fine, but a key that is present and fails to parse as an array fails
        // the whole command.
        if (CUtility::FoundTargetArg(argc, argv, key.key) >= 0 &&
            !CUtility::GetArgArrayValue(argc, argv, key.key, key.list)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Expand checks for raid= and drv=, looks up the raid set and refuses one that holds a spanned
// volume. It then selects free drives and builds one change entry per vol= volume. The change list
// is passed only when at least one volume was named.
int COrvlibCLI::Exe_Raid_Expand_Cmd(int argc, char **argv)
{
    // At least raid= and drv= are needed, so fewer than two arguments are refused before any field
    // is read.
    if (argc < 2) {
        ErrMsg("Invalid Parameter. Use \"rsf -h\" For Details.");
        return 1;
    }
    int32_t typed = 0;
    // This read only proves raid= is present and numeric; LookUpRaidSet reads and validates it
    // again.
    if (!GetArgIntValue(argc, argv, "raid=", typed)) {
        ErrMsg("RaidSet# Is Missing");
        return 1;
    }
    if (FoundTargetArg(argc, argv, "drv=") < 0) {
        ErrMsg("Drive# Is Missing");
        return 1;
    }
    ArrayCmd::RaidSetChoice choice;
    int refused = ArrayCmd::LookUpRaidSet(*this, argc, argv, choice);
    if (refused != 0) {
        return refused;
    }
    if (ArrayCmd::HoldsSpanPart(*this, choice.record)) {
        ErrMsg("Cannot Expand RaidSet Conatins Raid30/50/60 Volume");
        return 1;
    }
    // c is the member count before expansion, taken before the drives are selected.
    const int c = choice.record.grsCurMemberCount;
    ArrayCmd::DriveSelection drives;
    refused = ArrayCmd::SelectDrives(*this, argc, argv, ArrayCmd::FreeDriveTest, drives);
    if (refused != 0) {
        return refused;
    }
    // n is the member count after expansion; for example, 3 current members plus 2 selected drives
    // gives n=5, the value CheckMigration tests.
    const int n = c + drives.count;

    ExpandLists lists;
    // The change list counts its changes in one byte.
    if (!ReadExpandLists(argc, argv, lists) || lists.volumes.size() > static_cast<size_t>(GUI_MAX_VOL_MODS)) {
        ErrMsg("Invalid Parameter");
        return 1;
    }
    // Zero-initialised, so entries past the last named volume stay zero.
    _VOL_MOD_LIST changes{};
    for (size_t j = 0; j < lists.volumes.size(); ++j) {
        const int number = lists.volumes[j];
        // The typed volume number is mapped to a physical location, and a negative result means no
        // such volume.
        const int volumeSet = GetVolumeSetPhysicalLocation(number);
        if (volumeSet < 0) {
            ErrMsg("No Such Device [VolumeSet#%d]\n", number);
            return 1;
        }
        sGUI_VOLUMESET volume{};
        const uint32_t status = OrvGetVolSetInfo(static_cast<unsigned char>(volumeSet), &volume);
        if (status != ORV_SUCCESS) {
            return ReportStatus(status);
        }
        // Each entry starts with the volume's current level and stripe, so a field that is not
        // given keeps its present value.
        _VOL_MOD &change = changes.vmlChanges[j];
        const int stripe = OrvStripeCodeOfSectors(volume.gvsStripeSize);
        change.vmVolumeSet = static_cast<uint8_t>(volumeSet);
        change.vmRaidLevel = volume.gvsRaidLevel;
        // A stripe size with no known code is stored as code 0, not as a negative value cast to a
        // byte.
        change.vmStripe = static_cast<uint8_t>(stripe < 0 ? 0 : stripe);
        if (j < lists.levels.size()) {
            const int level = lists.levels[j];
            const int code = GuiLevelCodeOf(level);
            if (code < 0) {
                ErrMsg("Unsupported Raid Level %d", level);
                return 1;
            }
            // Note the mixed units: the volume's current level is passed as a GUI level code,
            // while the target is the level number as typed, such as 5.
            const MigrationRefusal refusal = CheckMigration(volume.gvsRaidLevel, level, c, n);
            if (refusal.line != nullptr) {
                ErrMsg("%s", refusal.line);
                ErrMsg("Drives Were Insufficient For Expanding, At Least %d Additional Drives Needed.",
                       refusal.drivesNeeded);
                return 1;
            }
            change.vmRaidLevel = static_cast<uint8_t>(code);
        }
        if (j < lists.stripes.size()) {
            // vmRaidLevel already holds the new level if one was given, so newlevel=3 together
            // with newstripe is refused, and so is a stripe change on an existing Raid3 volume.
            if (change.vmRaidLevel == GUI_LEVEL_RAID3) {
                ErrMsg("RAID3 Is Not Allowed To Modify Stripe Size. Use Default.");
                return 1;
            }
            const int code = OrvStripeCodeOfKB(lists.stripes[j]);
            if (code < 0) {
                ErrMsg("Unsupported Stripe Size");
                return 1;
            }
            change.vmStripe = static_cast<uint8_t>(code);
        }
    }
    // The number of changes is stored in the first entry's vmHead; with no vol= the count is 0 and
    // the list is not passed anyway.
    changes.vmlChanges[0].vmHead = static_cast<uint8_t>(lists.volumes.size());
    // Passing null instead of an empty list asks for a plain expansion with no volume changes.
    _VOL_MOD_LIST *list = lists.volumes.empty() ? nullptr : &changes;
    const uint32_t status = ArrayCmd::IsSasController(*this)
                                ? OrvSASExpandRaidSet(static_cast<unsigned char>(choice.raidSet), &drives.devices, list)
                                : OrvExpandRaidSet(static_cast<unsigned char>(choice.raidSet), drives.mask, list);
    return ReportStatus(status);
}
