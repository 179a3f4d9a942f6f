// The plan: what must change on a controller to bring it to a wanted layout,
// as an ordered list of steps that apply carries out one at a time. The order
// is the safe one: what is in the way is freed first (volume sets, pass-through
// disks, hot spares, raid sets), then raid sets are created or expanded, then
// hot spares, volume sets and pass-through disks, then settings.
#pragma once

#include <string>
#include <vector>

#include "layout/LayoutModel.h"

enum class CLayoutStepKind {
    DeleteVolume,
    DeletePassThrough,
    DeleteHotSpare,
    DeleteRaidSet,
    CreateRaidSet,
    ExpandRaidSet,
    CreateHotSpare,
    CreateVolume,
    ModifyVolume,
    CreatePassThrough,
    ModifyPassThrough,
    SetSetting,
};

struct CLayoutField {
    std::string field;
    std::string from;
    std::string to;
};

struct CLayoutStep {
    CLayoutStepKind kind = CLayoutStepKind::SetSetting;
    char sign = '~';     // '+', '-' or '~'
    std::string text;    // the line without its sign and marks
    std::string object;  // "raid_set", "hot_spare", "volume", "pass_through", "setting"
    std::string name;    // the object's name, drive, or "section.key"
    bool destroysData = false;
    std::string longRunning;         // "", "initialization", "migration" or "expansion"
    std::vector<std::string> needs;  // the options it needs: --allow-destroy, --exclusive
    std::vector<CLayoutField> fields;

    // What apply needs to carry it out.
    int index = -1;  // the controller's raid set or volume set number
    std::vector<CLayoutDrive> drives;
    CLayoutVolume volume;     // create: the wanted volume; modify: only the fields to change
    CLayoutPassThrough pass;  // likewise
    std::string section, key, value;

    // The plan line: sign, text and marks.
    std::string Line(const struct CLayoutPlanOptions &options) const;
    // The options it needs that were not given.
    std::vector<std::string> Missing(const struct CLayoutPlanOptions &options) const;
};

struct CLayoutPlanOptions {
    bool exclusive = false;
    bool allowDestroy = false;
};

struct CLayoutPlan {
    std::vector<CLayoutStep> steps;
    std::vector<std::string> errors;  // the plan cannot be made or carried out
    bool Blocked(const CLayoutPlanOptions &options) const;
};

// plan's exit status: 1 when it cannot be made, 0 when there is nothing to
// do, 2 when there are changes.
int LayoutPlanStatus(const CLayoutPlan &plan);

CLayoutPlan LayoutMakePlan(const CLayout &wanted, const CLayout &current, const CLayoutPlanOptions &options);

// "Raid5", "Raid1+0", "Raid50".
std::string LayoutLevelText(int level);
