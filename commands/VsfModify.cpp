// vsf modify: changes a volume set's level, stripe size, name, SCSI address,
// tagged queuing, cache mode or capacity.
#include <cstring>

#include "commands/ArraySupport.h"
#include "commands/COrvlibCLI.h"
#include "console/ParameterReaders.h"

namespace {

// Words that count as a change. A command holding only vol= is refused as "Nothing Changed".
const char *const kChangeKeys[] = {"level=", "name=", "stripe=", "ch=", "id=", "lun=", "tag=", "cache=", "capacity="};

// Only checks whether the words are present. Their values are checked later by each step.
bool HasAnyChange(int argc, char **argv)
{
    for (const char *key : kChangeKeys) {
        if (CUtility::FoundTargetArg(argc, argv, key) >= 0) {
            return true;
        }
    }
    return false;
}

bool IsSpanning(const sGUI_VOLUMESET &volume)
{
    // Both flags count, so a volume that is part of a span is refused as well as the spanning
    // volume itself.
    return (volume.gvsFlags & (GUI_VOL_SPAN_PART | GUI_VOL_SPANNING)) != 0;
}

// The modification request as the volume set stands: nothing changed yet.
_NEW_VOLUMESET_CAP PresentSettings(uint32_t volumeSet, const sGUI_VOLUMESET &volume)
{
    // Every field starts from the volume's present values. vnvCapacity stays 0.0 unless
    // ApplyCapacity accepts a larger capacity. A stripe size with no code is sent as
    // GUI_KEEP_VALUE.
    _NEW_VOLUMESET_CAP cap{};
    cap.vnvSize = NEW_VOLUMESET_CAP_SIZE;
    cap.vnvVolumeSet = static_cast<uint8_t>(volumeSet);
    std::memcpy(cap.vnvName, volume.gvsName, sizeof cap.vnvName);
    cap.vnvCapacity = 0.0;
    cap.vnvRaidLevel = volume.gvsRaidLevel;
    const int stripe = OrvStripeCodeOfSectors(volume.gvsStripeSize);
    cap.vnvStripe = stripe < 0 ? GUI_KEEP_VALUE : static_cast<uint8_t>(stripe);
    cap.vnvChannel = volume.gvsChannel;
    cap.vnvId = volume.gvsId;
    cap.vnvLun = volume.gvsLun;
    cap.vnvTagQueuing = volume.gvsTagQueuing;
    cap.vnvCacheMode = volume.gvsCacheMode;
    cap.vnvSpeed = volume.gvsSpeed;
    return cap;
}

// Level migration rules of a volume set with `disks` member disks. Prints
// the refusal and returns false when the migration is not allowed.
bool CheckLevelChange(const sGUI_VOLUMESET &volume, int level)
{
    // The rules compare the typed level with the current level code. Raid0 may only stay Raid0.
    // Raid1+0 needs 3 disks for Raid3/5 and 4 disks for Raid6. Raid3/5 never go to Raid1 or Raid6.
    // Raid6 goes to Raid1 only with exactly 4 disks. Other current levels are not restricted here.
    const int disks = volume.gvsMemberDisks;
    switch (volume.gvsRaidLevel) {
    case GUI_LEVEL_RAID0:
        if (level != 0) {
            CUtility::ErrMsg("Not Allow From Raid0 To Raid%d", level);
            return false;
        }
        break;
    case GUI_LEVEL_RAID10:
        if ((level == 3 || level == 5) && disks <= 2) {
            CUtility::ErrMsg("Not Allow From Raid1 To Raid%d", level);
            CUtility::ErrMsg("At Least %d Drives Needed.", 3);
            return false;
        }
        if (level == 6 && disks <= 3) {
            CUtility::ErrMsg("Not Allow From Raid1 To Raid%d", level);
            CUtility::ErrMsg("At Least %d Drives Needed.", 4);
            return false;
        }
        break;
    case GUI_LEVEL_RAID3:
    case GUI_LEVEL_RAID5:
        if (level == 1 || level == 6) {
            CUtility::ErrMsg("Not Allow From (Raid3 & Raid5) To Raid1 Or Raid6");
            return false;
        }
        break;
    case GUI_LEVEL_RAID6:
        if (level == 1 && disks != 4) {
            CUtility::ErrMsg("Not Allow From Raid6 To Raid1");
            return false;
        }
        break;
    default:
        break;
    }
    return true;
}

bool ApplyLevel(int argc, char **argv, const sGUI_VOLUMESET &volume, _NEW_VOLUMESET_CAP &cap)
{
    if (CUtility::FoundTargetArg(argc, argv, "level=") < 0) {
        return true;
    }
    if (IsSpanning(volume)) {
        CUtility::ErrMsg("Raid30/50/60 Is Not Allowed To Modify Level");
        return false;
    }
    int32_t level = 0;
    // A level=value that does not parse, or has no code, gives -1 and is refused as unsupported.
    const int code = CUtility::GetArgIntValue(argc, argv, "level=", level) ? GuiLevelCodeOf(level) : -1;
    if (code < 0) {
        CUtility::ErrMsg("Unsupported Raid Level");
        return false;
    }
    if (!CheckLevelChange(volume, level)) {
        return false;
    }
    cap.vnvRaidLevel = static_cast<uint8_t>(code);
    return true;
}

bool ApplyStripe(int argc, char **argv, const sGUI_VOLUMESET &volume, _NEW_VOLUMESET_CAP &cap)
{
    if (CUtility::FoundTargetArg(argc, argv, "stripe=") < 0) {
        return true;
    }
    if (IsSpanning(volume)) {
        CUtility::ErrMsg("Raid30/50/60 Is Not Allowed To Modify Stripe Size");
        return false;
    }
    // This tests cap, not volume, so it sees a level already changed by ApplyLevel. That is why
    // ApplyLevel runs first. For example, a Raid5 volume given level=3 and stripe=64 is refused.
    if (cap.vnvRaidLevel == GUI_LEVEL_RAID3) {
        CUtility::ErrMsg("The Stripe Size Can Not Be Modified In The Raid3");
        return false;
    }
    int32_t stripe = 0;
    const int code = CUtility::GetArgIntValue(argc, argv, "stripe=", stripe) ? OrvStripeCodeOfKB(stripe) : -1;
    if (code < 0) {
        CUtility::ErrMsg("Unsupported Stripe Size");
        return false;
    }
    cap.vnvStripe = static_cast<uint8_t>(code);
    return true;
}

// The new capacity must exceed the volume set's present capacity, both
// measured as the volume's own usable capacity in sectors.
bool ApplyCapacity(int argc, char **argv, const sGUI_VOLUMESET &volume, _NEW_VOLUMESET_CAP &cap)
{
    if (CUtility::FoundTargetArg(argc, argv, "capacity=") < 0) {
        return true;
    }
    if (IsSpanning(volume)) {
        CUtility::ErrMsg("Raid30/50/60 Is Not Allowed To Modify Capacity");
        return false;
    }
    double capacity = 0;
    if (!CUtility::GetArgDoubleValue(argc, argv, "capacity=", capacity)) {
        CUtility::ErrMsg("Invalid Capacity");
        return false;
    }
    // Both sides are in sectors. An equal capacity is refused as well as a smaller one.
    if (OrvCapacityToSectors(capacity) <= volume.gvsCapacity) {
        CUtility::ErrMsg("New Capacity Must Be Greater Than Original Capacity");
        return false;
    }
    cap.vnvCapacity = capacity;
    return true;
}

}  // namespace

int COrvlibCLI::Exe_Vol_Modify_Cmd(int argc, char **argv)
{
    if (argc == 0) {
        ErrMsg("Invalid Parameter. Use \"vsf -h\" For Details.");
        return 1;
    }
    int32_t number = 0;
    if (!GetArgIntValue(argc, argv, "vol=", number)) {
        ErrMsg("VolumeSet# Is Missing.");
        return 1;
    }
    // Checked before the lookup, so a command with nothing to change never queries the controller.
    if (!HasAnyChange(argc, argv)) {
        ErrMsg("Nothing Changed.");
        return 1;
    }
    ArrayCmd::VolumeSetChoice choice;
    // A nonzero result from the lookup is returned unchanged as the command's result.
    const int refused = ArrayCmd::LookUpVolumeSet(*this, argc, argv, choice);
    if (refused != 0) {
        return refused;
    }
    const sGUI_VOLUMESET &volume = choice.record;
    // Only state 0 is accepted.
    if (volume.gvsState != 0) {
        ErrMsg("VolumeSet Must Be In Normal State For Modification");
        return 1;
    }
    if (volume.gvsRaidLevel == GUI_LEVEL_PASSTHROUGH) {
        ErrMsg("VolumeSet Type Is PassThrough, Use \"disk modify\" Command Instead");
        return 1;
    }
    // The order of the steps that follow matters: level, then name, stripe, address, tag, cache
    // and capacity. The first refusal returns 1 and sends nothing.
    _NEW_VOLUMESET_CAP cap = PresentSettings(choice.volumeSet, volume);
    if (!ApplyLevel(argc, argv, volume, cap)) {
        return 1;
    }
    char name[17] = {};
    if (ArrayCmd::ReadNameField(argc, argv, name)) {
        std::memcpy(cap.vnvName, name, sizeof cap.vnvName);
    }
    if (!ApplyStripe(argc, argv, volume, cap) || !ReadScsiAddress(argc, argv, cap.vnvChannel, cap.vnvId, cap.vnvLun)) {
        return 1;
    }
    // The duplicate check runs only when the address changed, so the volume's unchanged address is
    // never tested. The volume's own number is passed along to the check.
    const bool moved = cap.vnvChannel != volume.gvsChannel || cap.vnvId != volume.gvsId || cap.vnvLun != volume.gvsLun;
    if (moved && CheckDuplicateOfChIdLun(cap.vnvChannel, cap.vnvId, cap.vnvLun, static_cast<int>(choice.volumeSet))) {
        ErrMsg("Duplicate Of Channel/ID/LUN");
        return 1;
    }
    // The || chain stops at the first refused value.
    if (!ReadYesNo(argc, argv, "tag=", "\"tag\" Value Should Be \"Y\" Or \"N\"", cap.vnvTagQueuing) ||
        !ReadYesNo(argc, argv, "cache=", "\"cache\" Value Should Be \"Y\" Or \"N\"", cap.vnvCacheMode) ||
        !ApplyCapacity(argc, argv, volume, cap)) {
        return 1;
    }
    const uint32_t status = OrvModifyVolSet(&cap);
    return ReportStatus(status);
}
