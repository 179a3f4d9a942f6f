/*
 * Turns a wanted layout and a controller's current layout into an ordered plan of steps, or into
 * errors. CPlanner first checks addressing, names and drives, and any error there returns the plan
 * with no steps. It then decides which controller raid sets and volume sets are removed, recreated
 * or expanded, and keeps the results in index sets that the later passes read. Steps come out as
 * deletions first (volumes, pass-through disks, hot spares, raid sets), then creations and changes
 * (raid sets, hot spares, volumes, pass-through disks), then settings, so drives are freed before
 * they are reused. Each step lists the flags it needs, and Missing, Line and Blocked test those
 * flags against the options.
 */
#include "layout/LayoutPlan.h"

#include <algorithm>
#include <set>

#include "layout/LayoutRead.h"

namespace {

const char kAllowDestroy[] = "--allow-destroy";
const char kExclusive[] = "--exclusive";

std::string Quoted(const std::string &name)
{
    return "\"" + name + "\"";
}

std::string OnOff(bool value)
{
    return value ? "on" : "off";
}

std::string Address(int channel, int id, int lun)
{
    return std::to_string(channel) + "/" + std::to_string(id) + "/" + std::to_string(lun);
}

// An empty list prints as "none", so a plan line never shows a blank drive list.
std::string DrivesText(const std::vector<CLayoutDrive> &drives)
{
    return drives.empty() ? "none" : LayoutDriveListText(drives);
}

// The file's own wording of the capacity is preferred. A volume read from the controller has none
// and is printed from its sectors.
std::string CapacityText(const CLayoutVolume &volume)
{
    return volume.capacityText.empty() ? LayoutCapacityText(volume.sectors) : volume.capacityText;
}

bool Contains(const std::vector<CLayoutDrive> &drives, const CLayoutDrive &drive)
{
    return std::find(drives.begin(), drives.end(), drive) != drives.end();
}

// Whether a volume set's level can move from one level to another in place,
// by the rules "vsf modify" applies (members: the volume set's member disks).
bool Migrates(int from, int to, int members)
{
    if (from == to) {
        return true;
    }
    switch (from) {
    case 0:
        // Raid0 never changes level in place.
        return false;
    case 1:
        // For example, a Raid1+0 volume with 3 member disks may go to Raid3 or Raid5, but it needs
        // 4 member disks for Raid6.
        return to == 0 || ((to == 3 || to == 5) && members > 2) || (to == 6 && members > 3);
    case 3:
    case 5:
        return to == 0 || to == 3 || to == 5;
    case 6:
        // Raid6 goes back to Raid1+0 only with exactly 4 member disks.
        return to == 0 || to == 3 || to == 5 || (to == 1 && members == 4);
    default:
        return false;
    }
}

class CPlanner {
public:
    // The planner keeps references, so both layouts and the options must outlive it.
    // LayoutMakePlan uses it within a single expression.
    CPlanner(const CLayout &wanted, const CLayout &current, const CLayoutPlanOptions &options)
        : want(wanted), have(current), options(options)
    {}

    CLayoutPlan Make()
    {
        CheckModel();
        CheckNames();
        CheckDrives();
        // Errors from these checks stop planning before any step exists. Settings can still add
        // errors later, next to steps.
        if (!plan.errors.empty()) {
            return plan;
        }
        DecideRaidSets();
        DecideVolumes();
        DeleteVolumes();
        DeletePassThrough();
        DeleteHotSpares();
        DeleteRaidSets();
        CreateRaidSets();
        CreateHotSpares();
        CreateVolumes();
        CreatePassThrough();
        Settings();
        return plan;
    }

private:
    void Error(const std::string &text) { plan.errors.push_back(text); }

    void CheckModel()
    {
        const std::vector<CLayoutDrive> drives = WantedDrives();
        // One ENCLOSURE:SLOT drive is enough to count the file as addressing by enclosure. The
        // test is skipped when the file names no drives.
        const bool enclosures =
            std::any_of(drives.begin(), drives.end(), [](const CLayoutDrive &d) { return d.enclosure > 0; });
        if (enclosures != have.sas && !drives.empty()) {
            Error(have.sas ? "this controller addresses drives as ENCLOSURE:SLOT; the file gives slots"
                           : "this controller addresses drives by slot; the file gives ENCLOSURE:SLOT");
        }
    }

    // Every name the file matches must stand for one object on the controller.
    void CheckNames()
    {
        // True when more than one item has the name, ignoring case.
        auto twins = [&](const auto &items, const std::string &name) {
            return std::count_if(items.begin(), items.end(),
                                 [&](const auto &item) { return LayoutSameName(item.name, name); }) > 1;
        };
        for (const CLayoutRaidSet &set : have.raidSets) {
            // A repeated name only matters when the file refers to it, or with --exclusive, where
            // every controller object is in play. The first such repeat ends all the name checks.
            if ((options.exclusive || want.FindRaidSet(set.name)) && twins(have.raidSets, set.name)) {
                Error("the controller holds two raid sets named " + Quoted(set.name) + "; rename or delete one first");
                return;
            }
        }
        for (const CLayoutVolume &volume : have.volumes) {
            if ((options.exclusive || want.FindVolume(volume.name)) && twins(have.volumes, volume.name)) {
                Error("the controller holds two volume sets named " + Quoted(volume.name) +
                      "; rename or delete one first");
                return;
            }
        }
        for (const CLayoutVolume &volume : want.volumes) {
            for (const std::string &set : volume.raidSets) {
                // A volume may sit on a raid set the file leaves out, as long as the controller
                // already has that set.
                if (want.FindRaidSet(set) == nullptr && have.FindRaidSet(set) == nullptr) {
                    Error("volume " + Quoted(volume.name) + ": no raid set " + Quoted(set) +
                          " in the file or on the controller");
                }
            }
            if ((volume.level == 6 || volume.level == 60) && !have.raid6) {
                Error("volume " + Quoted(volume.name) + ": this controller has no Raid6");
            }
            // Levels 30, 50 and 60 are the spanning levels. A level 60 volume is tested for both
            // Raid6 and Raid30/50/60 support, so it can give two errors.
            if (volume.level >= 30 && !have.raid50) {
                Error("volume " + Quoted(volume.name) + ": this controller has no Raid30/50/60");
            }
        }
    }

    std::vector<CLayoutDrive> WantedDrives() const
    {
        // Drives are gathered from raid sets, hot spares and pass-through disks without removing
        // repeats.
        std::vector<CLayoutDrive> drives;
        for (const CLayoutRaidSet &set : want.raidSets) {
            drives.insert(drives.end(), set.drives.begin(), set.drives.end());
        }
        if (want.hotSpares) {
            drives.insert(drives.end(), want.hotSpares->begin(), want.hotSpares->end());
        }
        for (const CLayoutPassThrough &disk : want.passThrough) {
            drives.push_back(disk.drive);
        }
        return drives;
    }

    void CheckDrives()
    {
        for (const CLayoutDrive &drive : WantedDrives()) {
            const CLayoutDisk *disk = have.FindDisk(drive);
            if (disk == nullptr) {
                Error("drive " + drive.Text() + ": no drive there");
            } else if (disk->use == CLayoutDisk::Use::Other) {
                Error("drive " + drive.Text() + ": failed or offline");
            }
        }
    }

    // The wanted raid set that claims a drive, or null.
    const CLayoutRaidSet *WantedSetOf(const CLayoutDrive &drive) const
    {
        for (const CLayoutRaidSet &set : want.raidSets) {
            if (Contains(set.drives, drive)) {
                return &set;
            }
        }
        return nullptr;
    }

    // True when the file gives the drive any role: raid set member, hot spare or pass-through
    // disk.
    bool WantedElsewhere(const CLayoutDrive &drive) const
    {
        return WantedSetOf(drive) != nullptr || (want.hotSpares && Contains(*want.hotSpares, drive)) ||
               std::any_of(want.passThrough.begin(), want.passThrough.end(),
                           [&](const CLayoutPassThrough &p) { return p.drive == drive; });
    }

    // Raid sets of the controller that go (recreated or removed) and those to expand.
    void DecideRaidSets()
    {
        for (const CLayoutRaidSet &set : have.raidSets) {
            const CLayoutRaidSet *wanted = want.FindRaidSet(set.name);
            if (wanted == nullptr) {
                // One drive that the file puts to another use is enough to remove an unnamed raid
                // set, even without --exclusive.
                bool claimed = false;
                for (const CLayoutDrive &drive : set.drives) {
                    claimed = claimed || WantedElsewhere(drive);
                }
                if (options.exclusive || claimed) {
                    removed.insert(set.index);
                    // Not named in the file: removing it is the file's doing only with --exclusive.
                    unnamed.insert(set.index);
                }
                continue;
            }
            if (wanted->drives == set.drives) {
                continue;
            }
            // Both drive lists are sorted, as std::includes requires. It tells whether every
            // current member is kept, for example current 1,2,3 against wanted 1,2,3,4.
            const bool grows =
                std::includes(wanted->drives.begin(), wanted->drives.end(), set.drives.begin(), set.drives.end());
            if (!set.intact) {
                Error("raid set " + Quoted(set.name) + " is degraded or incomplete: its drives (" +
                      DrivesText(set.drives) + ") cannot be changed now");
            } else if (grows && !set.holdsSpan && wanted->drives.size() <= GUI_MAX_MEMBERS) {
                expanded.insert(set.index);
            } else {
                removed.insert(set.index);
            }
        }
    }

    bool OnRemovedSet(const CLayoutVolume &volume) const
    {
        // Names are looked up on the controller, so a set that the file only creates never counts
        // as removed here.
        for (const std::string &name : volume.raidSets) {
            const CLayoutRaidSet *set = have.FindRaidSet(name);
            if (set != nullptr && removed.count(set->index)) {
                return true;
            }
        }
        return false;
    }

    bool SameRaidSets(const CLayoutVolume &a, const CLayoutVolume &b) const
    {
        // Order counts: the same names in another order are a different span.
        if (a.raidSets.size() != b.raidSets.size()) {
            return false;
        }
        for (size_t i = 0; i < a.raidSets.size(); ++i) {
            if (!LayoutSameName(a.raidSets[i], b.raidSets[i])) {
                return false;
            }
        }
        return true;
    }

    // Volume sets of the controller that go: removed, or recreated because
    // they cannot become what the file asks for in place.
    void DecideVolumes()
    {
        // The reasons are tried in order and the first one that holds is used. A volume that
        // passes them all stays, and CreateVolumes later changes it in place through ModifyVolume.
        for (const CLayoutVolume &volume : have.volumes) {
            const CLayoutVolume *wanted = want.FindVolume(volume.name);
            std::string why;
            if (wanted == nullptr) {
                if (options.exclusive) {
                    // With --exclusive, every unnamed volume goes, and its plan line gives no
                    // reason.
                    goneVolumes.emplace_back(&volume, "");
                } else if (OnRemovedSet(volume)) {
                    goneVolumes.emplace_back(&volume, "its raid set is deleted");
                }
                continue;
            }
            // Volumes at levels 30, 50 and 60 span raid sets and cannot change level, stripe or
            // capacity in place.
            const bool spanning = volume.level >= 30;
            if (OnRemovedSet(volume)) {
                why = "its raid set is recreated";
            } else if (!SameRaidSets(volume, *wanted)) {
                why = "to move it to raid set " + Quoted(wanted->raidSets[0]);
            } else if (wanted->sectors < volume.sectors) {
                // Growing happens in place; only shrinking forces a new volume set.
                why = "to make it smaller";
            } else if (wanted->level != volume.level &&
                       (spanning || !Migrates(volume.level, wanted->level, volume.memberDisks))) {
                why = "to change its level from " + LayoutLevelText(volume.level) + " to " +
                      LayoutLevelText(wanted->level);
            } else if (spanning && ((wanted->stripeKB && *wanted->stripeKB != volume.stripeKB.value_or(0)) ||
                                    wanted->sectors != volume.sectors)) {
                why = "a Raid30/50/60 volume set keeps its stripe size and capacity";
            } else {
                continue;
            }
            goneVolumes.emplace_back(&volume, why);
            // Only volumes that the file names are marked recreated. CreateVolumes makes those
            // anew instead of modifying them.
            recreated.insert(volume.index);
        }
    }

    CLayoutStep Step(CLayoutStepKind kind, char sign, const std::string &object, const std::string &name,
                     const std::string &text)
    {
        CLayoutStep step;
        step.kind = kind;
        step.sign = sign;
        step.object = object;
        step.name = name;
        step.text = text;
        return step;
    }

    void DeleteVolumes()
    {
        for (const auto &[volume, why] : goneVolumes) {
            CLayoutStep step = Step(CLayoutStepKind::DeleteVolume, '-', "volume", volume->name,
                                    "delete volume " + Quoted(volume->name) + (why.empty() ? "" : " (" + why + ")"));
            step.index = volume->index;
            // Deleting a volume always destroys data and needs --allow-destroy. A volume the file
            // does not name also needs --exclusive, even when it goes because its raid set is
            // deleted.
            step.destroysData = true;
            step.needs.push_back(kAllowDestroy);
            if (want.FindVolume(volume->name) == nullptr) {
                step.needs.push_back(kExclusive);
            }
            plan.steps.push_back(step);
        }
    }

    void DeletePassThrough()
    {
        for (const CLayoutPassThrough &disk : have.passThrough) {
            const bool named = std::any_of(want.passThrough.begin(), want.passThrough.end(),
                                           [&](const CLayoutPassThrough &p) { return p.drive == disk.drive; });
            // A disk the file names is kept and may be modified later. An unnamed disk goes with
            // --exclusive, or when the file wants its drive for something else.
            if (named || !(options.exclusive || WantedElsewhere(disk.drive))) {
                continue;
            }
            CLayoutStep step = Step(CLayoutStepKind::DeletePassThrough, '-', "pass_through", disk.drive.Text(),
                                    "delete pass-through disk " + disk.drive.Text());
            step.drives = {disk.drive};
            step.destroysData = true;
            step.needs.push_back(kAllowDestroy);
            // A disk whose drive the file reuses is removed by the file itself. Only a disk
            // removed purely by --exclusive needs that flag.
            if (!WantedElsewhere(disk.drive)) {
                step.needs.push_back(kExclusive);
            }
            plan.steps.push_back(step);
        }
    }

    void DeleteHotSpares()
    {
        for (const CLayoutDrive &drive : *have.hotSpares) {
            // With a [hotspares] section, its list decides. Without one, spares are kept unless
            // --exclusive is given.
            const bool kept = want.hotSpares ? Contains(*want.hotSpares, drive) : !options.exclusive;
            // A listed spare is never deleted. An unlisted spare, with no section and no
            // --exclusive, still goes if the file uses its drive elsewhere: for example, a spare
            // on drive 4 while a raid set wants 1~4.
            if ((want.hotSpares && Contains(*want.hotSpares, drive)) || (kept && !WantedElsewhere(drive))) {
                continue;
            }
            CLayoutStep step = Step(CLayoutStepKind::DeleteHotSpare, '-', "hot_spare", drive.Text(),
                                    "delete hot spare " + drive.Text());
            // Deleting a hot spare needs no flag and is not marked as destroying data.
            step.drives = {drive};
            plan.steps.push_back(step);
        }
    }

    void DeleteRaidSets()
    {
        for (const CLayoutRaidSet &set : have.raidSets) {
            if (!removed.count(set.index)) {
                continue;
            }
            // again tells a set that is recreated with other drives from one that is simply
            // dropped.
            const bool again = want.FindRaidSet(set.name) != nullptr;
            CLayoutStep step = Step(
                CLayoutStepKind::DeleteRaidSet, '-', "raid_set", set.name,
                "delete raid set " + Quoted(set.name) +
                    (again ? " (to create it again with drives " + DrivesText(want.FindRaidSet(set.name)->drives) + ")"
                           : ""));
            step.index = set.index;
            step.drives = set.drives;
            // A raid set that holds volume sets, including parts of spanning ones, loses data when
            // deleted. An empty set is deleted without --allow-destroy.
            const bool holdsVolumes =
                set.holdsSpan || std::any_of(have.volumes.begin(), have.volumes.end(), [&](const CLayoutVolume &v) {
                    return std::any_of(v.raidSets.begin(), v.raidSets.end(),
                                       [&](const std::string &n) { return LayoutSameName(n, set.name); });
                });
            if (holdsVolumes) {
                step.destroysData = true;
                step.needs.push_back(kAllowDestroy);
            }
            // Sets the file does not name need --exclusive, even when they are removed because the
            // file claims their drives.
            if (unnamed.count(set.index)) {
                step.needs.push_back(kExclusive);
            }
            plan.steps.push_back(step);
        }
    }

    void CreateRaidSets()
    {
        for (const CLayoutRaidSet &set : want.raidSets) {
            const CLayoutRaidSet *there = have.FindRaidSet(set.name);
            if (there != nullptr && expanded.count(there->index)) {
                CLayoutStep step = Step(CLayoutStepKind::ExpandRaidSet, '~', "raid_set", set.name,
                                        "expand raid set " + Quoted(set.name) + ": drives " +
                                            DrivesText(there->drives) + " -> " + DrivesText(set.drives));
                step.index = there->index;
                // The step carries only the added drives, while the drv field shows the whole list
                // before and after.
                for (const CLayoutDrive &drive : set.drives) {
                    if (!Contains(there->drives, drive)) {
                        step.drives.push_back(drive);
                    }
                }
                step.fields.push_back({"drv", LayoutDriveListText(there->drives), LayoutDriveListText(set.drives)});
                step.longRunning = "expansion";
                plan.steps.push_back(step);
                continue;
            }
            // A set that is kept unchanged gets no step. New sets and removed ones fall through to
            // creation.
            if (there != nullptr && !removed.count(there->index)) {
                continue;
            }
            CLayoutStep step = Step(CLayoutStepKind::CreateRaidSet, '+', "raid_set", set.name,
                                    "create raid set " + Quoted(set.name) + ": drives " + DrivesText(set.drives));
            step.drives = set.drives;
            plan.steps.push_back(step);
        }
    }

    void CreateHotSpares()
    {
        if (!want.hotSpares) {
            return;
        }
        for (const CLayoutDrive &drive : *want.hotSpares) {
            // Drives that are already spares are left alone. These steps follow the deletions, so
            // a drive freed from a raid set or pass-through disk can become a spare.
            if (Contains(*have.hotSpares, drive)) {
                continue;
            }
            CLayoutStep step = Step(CLayoutStepKind::CreateHotSpare, '+', "hot_spare", drive.Text(),
                                    "create hot spare " + drive.Text());
            step.drives = {drive};
            plan.steps.push_back(step);
        }
    }

    std::string OnText(const CLayoutVolume &volume) const
    {
        if (volume.raidSets.size() == 1) {
            return "on raid set " + Quoted(volume.raidSets[0]);
        }
        std::string names;
        for (const std::string &set : volume.raidSets) {
            names += names.empty() ? "" : ", ";
            names += Quoted(set);
        }
        return "on raid sets " + names;
    }

    void CreateVolumes()
    {
        for (const CLayoutVolume &volume : want.volumes) {
            const CLayoutVolume *there = have.FindVolume(volume.name);
            // An existing volume that is not marked recreated is brought to the file's values in
            // place. A volume that was deleted is created again below.
            if (there != nullptr && !recreated.count(there->index)) {
                ModifyVolume(volume, *there);
                continue;
            }
            std::string text = "create volume " + Quoted(volume.name) + " " + OnText(volume) + ": " +
                               LayoutLevelText(volume.level) + ", " + CapacityText(volume) + " GB";
            // Raid3 and Raid30 lines show no stripe size. Other levels show the file's stripe, or
            // 64 KB when the file gives none.
            if (volume.level != 3 && volume.level != 30) {
                text += ", stripe " + std::to_string(volume.stripeKB.value_or(64)) + " KB";
            }
            if (volume.cache) {
                text += ", cache " + OnOff(*volume.cache);
            }
            if (volume.tag) {
                text += ", tag " + OnOff(*volume.tag);
            }
            // Any one of channel, id or lun is enough to print the address, with 0 for the parts
            // the file leaves out.
            if (volume.channel || volume.id || volume.lun) {
                text +=
                    ", ch/id/lun " + Address(volume.channel.value_or(0), volume.id.value_or(0), volume.lun.value_or(0));
            }
            CLayoutStep step = Step(CLayoutStepKind::CreateVolume, '+', "volume", volume.name, text);
            // The whole wanted record goes with the step; text serves only the plan line.
            step.volume = volume;
            step.longRunning = "initialization";
            plan.steps.push_back(step);
        }
    }

    void ModifyVolume(const CLayoutVolume &wanted, const CLayoutVolume &there)
    {
        CLayoutStep step = Step(CLayoutStepKind::ModifyVolume, '~', "volume", there.name, "");
        step.index = there.index;
        // step.volume always carries the name and the level. Other fields are set only when they
        // change, so an unchanged field stays at its default.
        step.volume.name = there.name;
        step.volume.level = there.level;
        auto field = [&](const std::string &name, const std::string &from, const std::string &to) {
            step.fields.push_back({name, from, to});
        };
        if (wanted.level != there.level) {
            field("level", LayoutLevelText(there.level), LayoutLevelText(wanted.level));
            step.volume.level = wanted.level;
            // Level, stripe and capacity changes are marked as a migration; cache, tag and address
            // changes are not.
            step.longRunning = "migration";
        }
        if (wanted.stripeKB && *wanted.stripeKB != there.stripeKB.value_or(0)) {
            field("stripe", std::to_string(there.stripeKB.value_or(0)) + " KB",
                  std::to_string(*wanted.stripeKB) + " KB");
            step.volume.stripeKB = wanted.stripeKB;
            step.longRunning = "migration";
        }
        if (wanted.sectors != there.sectors) {
            field("capacity", LayoutCapacityText(there.sectors) + " GB", CapacityText(wanted) + " GB");
            step.volume.sectors = wanted.sectors;
            step.longRunning = "migration";
        }
        // A cache or tag value that the controller leaves absent counts as off.
        if (wanted.cache && *wanted.cache != there.cache.value_or(false)) {
            field("cache", OnOff(there.cache.value_or(false)), OnOff(*wanted.cache));
            step.volume.cache = wanted.cache;
        }
        if (wanted.tag && *wanted.tag != there.tag.value_or(false)) {
            field("tag", OnOff(there.tag.value_or(false)), OnOff(*wanted.tag));
            step.volume.tag = wanted.tag;
        }
        // Any part of the address that the file leaves out takes the current value, so only a part
        // the file names can change it.
        const int ch = wanted.channel.value_or(*there.channel), id = wanted.id.value_or(*there.id),
                  lun = wanted.lun.value_or(*there.lun);
        if (ch != *there.channel || id != *there.id || lun != *there.lun) {
            field("ch/id/lun", Address(*there.channel, *there.id, *there.lun), Address(ch, id, lun));
            step.volume.channel = ch;
            step.volume.id = id;
            step.volume.lun = lun;
        }
        // When nothing differs, no step is added.
        if (step.fields.empty()) {
            return;
        }
        step.text = "modify volume " + Quoted(there.name) + ":";
        for (size_t i = 0; i < step.fields.size(); ++i) {
            // This gives, for example, "modify volume "v": level Raid5 -> Raid6, cache off -> on".
            step.text += std::string(i ? ", " : " ") + step.fields[i].field + " " + step.fields[i].from + " -> " +
                         step.fields[i].to;
        }
        plan.steps.push_back(step);
    }

    void CreatePassThrough()
    {
        for (const CLayoutPassThrough &disk : want.passThrough) {
            const CLayoutPassThrough *there = nullptr;
            // Disks are matched by drive position; if several match, the last one wins.
            for (const CLayoutPassThrough &p : have.passThrough) {
                if (p.drive == disk.drive) {
                    there = &p;
                }
            }
            if (there == nullptr) {
                std::string text = "create pass-through disk " + disk.drive.Text();
                std::string details;
                if (disk.channel || disk.id || disk.lun) {
                    details +=
                        ", ch/id/lun " + Address(disk.channel.value_or(0), disk.id.value_or(0), disk.lun.value_or(0));
                }
                if (disk.cache) {
                    details += ", cache " + OnOff(*disk.cache);
                }
                if (disk.tag) {
                    details += ", tag " + OnOff(*disk.tag);
                }
                if (!details.empty()) {
                    // substr(1) drops the first comma, so ", cache on" makes "create pass-through
                    // disk 3: cache on".
                    text += ":" + details.substr(1);
                }
                CLayoutStep step =
                    Step(CLayoutStepKind::CreatePassThrough, '+', "pass_through", disk.drive.Text(), text);
                step.pass = disk;
                step.drives = {disk.drive};
                plan.steps.push_back(step);
                continue;
            }
            CLayoutStep step = Step(CLayoutStepKind::ModifyPassThrough, '~', "pass_through", disk.drive.Text(), "");
            // As in ModifyVolume, step.pass gets only the values that change, besides the drive.
            step.pass.drive = disk.drive;
            step.drives = {disk.drive};
            const int ch = disk.channel.value_or(*there->channel), id = disk.id.value_or(*there->id),
                      lun = disk.lun.value_or(*there->lun);
            if (ch != *there->channel || id != *there->id || lun != *there->lun) {
                step.fields.push_back(
                    {"ch/id/lun", Address(*there->channel, *there->id, *there->lun), Address(ch, id, lun)});
                step.pass.channel = ch;
                step.pass.id = id;
                step.pass.lun = lun;
            }
            // Unlike for volume sets, the current cache and tag values are read directly, with no
            // fallback to off.
            if (disk.cache && *disk.cache != *there->cache) {
                step.fields.push_back({"cache", OnOff(*there->cache), OnOff(*disk.cache)});
                step.pass.cache = disk.cache;
            }
            if (disk.tag && *disk.tag != *there->tag) {
                step.fields.push_back({"tag", OnOff(*there->tag), OnOff(*disk.tag)});
                step.pass.tag = disk.tag;
            }
            if (step.fields.empty()) {
                continue;
            }
            step.text = "modify pass-through disk " + disk.drive.Text() + ":";
            for (size_t i = 0; i < step.fields.size(); ++i) {
                step.text += std::string(i ? ", " : " ") + step.fields[i].field + " " + step.fields[i].from + " -> " +
                             step.fields[i].to;
            }
            plan.steps.push_back(step);
        }
    }

    void Settings()
    {
        // Settings follow the table's order, not the file's. Only keys found both in the table and
        // in the file are compared.
        for (const CLayoutSettingInfo &info : LayoutSettingTable()) {
            const auto section = want.settings.find(info.section);
            if (section == want.settings.end()) {
                continue;
            }
            const auto value = section->second.find(info.key);
            if (value == section->second.end()) {
                continue;
            }
            const auto haveSection = have.settings.find(info.section);
            // When the section is missing, this default iterator is never compared, because the
            // test below checks haveSection first.
            const auto now = haveSection == have.settings.end() ? std::map<std::string, std::string>::const_iterator{}
                                                                : haveSection->second.find(info.key);
            // A key the file sets that the controller does not report is an error, added when
            // steps may already exist.
            if (haveSection == have.settings.end() || now == haveSection->second.end()) {
                Error(std::string("[") + info.section + "] " + info.key + ": this controller does not have it");
                continue;
            }
            if (now->second == value->second) {
                continue;
            }
            // Text settings are quoted only in the plan line; step.value and the field keep the
            // raw value.
            const bool text = info.kind == CLayoutSettingInfo::Kind::Text;
            const std::string from = text ? Quoted(now->second) : now->second;
            const std::string to = text ? Quoted(value->second) : value->second;
            const std::string name = std::string(info.section) + "." + info.key;
            CLayoutStep step = Step(CLayoutStepKind::SetSetting, '~', "setting", name,
                                    std::string(info.section) + " " + info.key + ": " + from + " -> " + to);
            step.section = info.section;
            step.key = info.key;
            step.value = value->second;
            step.fields.push_back({info.key, now->second, value->second});
            plan.steps.push_back(step);
        }
    }

    // Largest member count a raid set may reach by expansion.
    static constexpr size_t GUI_MAX_MEMBERS = 32;

    const CLayout &want;
    const CLayout &have;
    const CLayoutPlanOptions &options;
    CLayoutPlan plan;
    // removed, unnamed and expanded hold controller raid set numbers: the sets to delete, those
    // deletions that need --exclusive, and the sets that get drives added. recreated holds volume
    // set numbers to delete and create again.
    std::set<int> removed, unnamed, expanded, recreated;
    // Pointers into have.volumes, each with the reason for deleting that volume set. An empty
    // reason shows no parenthesis in the plan line.
    std::vector<std::pair<const CLayoutVolume *, std::string>> goneVolumes;
};

}  // namespace

std::string LayoutLevelText(int level)
{
    // Level 1 prints as Raid1+0, and any other level as Raid plus its number, so 50 gives
    // "Raid50".
    return level == 1 ? "Raid1+0" : "Raid" + std::to_string(level);
}

std::vector<std::string> CLayoutStep::Missing(const CLayoutPlanOptions &options) const
{
    std::vector<std::string> missing;
    for (const std::string &flag : needs) {
        // Only the two known flags are checked, and a flag the options grant is left out of the
        // result.
        if ((flag == kAllowDestroy && !options.allowDestroy) || (flag == kExclusive && !options.exclusive)) {
            missing.push_back(flag);
        }
    }
    return missing;
}

std::string CLayoutStep::Line(const CLayoutPlanOptions &options) const
{
    // For example, "- delete volume "v" [destroys data] [needs --allow-destroy]" when that flag is
    // not given.
    std::string line = std::string(1, sign) + " " + text;
    if (!longRunning.empty()) {
        line += " [long-running: " + longRunning + "]";
    }
    if (destroysData) {
        line += " [destroys data]";
    }
    for (const std::string &flag : Missing(options)) {
        line += " [needs " + flag + "]";
    }
    return line;
}

bool CLayoutPlan::Blocked(const CLayoutPlanOptions &options) const
{
    // One step with a missing flag blocks the whole plan.
    return std::any_of(steps.begin(), steps.end(),
                       [&](const CLayoutStep &step) { return !step.Missing(options).empty(); });
}

int LayoutPlanStatus(const CLayoutPlan &plan)
{
    // Returns 1 when there are errors, even if steps exist, 0 when there is nothing to do, and 2
    // when there are steps to run.
    return !plan.errors.empty() ? 1 : plan.steps.empty() ? 0 : 2;
}

CLayoutPlan LayoutMakePlan(const CLayout &wanted, const CLayout &current, const CLayoutPlanOptions &options)
{
    return CPlanner(wanted, current, options).Make();
}
