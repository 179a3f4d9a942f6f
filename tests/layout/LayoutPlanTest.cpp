// Plans between a layout file and a controller's layout: the exact plan
// lines, their marks and the plan's exit status, for each kind of change.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "layout/LayoutFile.h"
#include "layout/LayoutPlan.h"
#include "tests/layout/LayoutTestSupport.h"

namespace {

// The controller of every case: one raid set with two volume sets, a hot
// spare, a pass-through disk and two free drives (6 and 7).
const char kController[] = R"([controller]
model=ORV-7151
[raidset "Main"]
drv=1,2,3,4
[hotspares]
drv=5
[volume "Data"]
raid=Main
level=5
capacity=300
lun=0
[volume "Logs"]
raid=Main
level=5
capacity=50
lun=1
[passthrough 8]
[system]
beeper=2
[snmp]
community=public
)";

// One planning case. edits are applied to kController in order and added is appended; the two
// flags become the plan options. lines are the expected step texts in order, and status is
// LayoutPlanStatus's result: in this table 0 for an empty plan and 2 whenever there is a step.
struct PlanCase {
    const char *name;
    std::vector<std::pair<std::string, std::string>> edits;  // of the controller's text, in order
    std::string added;                                       // sections after it
    bool exclusive;
    bool allowDestroy;
    std::vector<std::string> lines;
    int status;
};

// Replaces only the first occurrence of each "from": "capacity=300" hits "Data", not "Logs". A
// missing "from" records a failure but the remaining edits still apply.
std::string Edited(const PlanCase &c)
{
    std::string text = kController;
    for (const auto &[from, to] : c.edits) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << c.name << ": " << from;
        if (at != std::string::npos) {
            text.replace(at, from.size(), to);
        }
    }
    return text + c.added;
}

// A volume set left out of the file is kept unless exclusive is set. Without allow-destroy the
// delete is still listed, marked as needing it. Growing capacity is a modify, while shrinking it,
// or going from Raid5 to Raid6, deletes and creates again. Losing a drive deletes the volume sets,
// then the raid set, and creates them in the reverse order. A freed hot spare is deleted before
// the raid set that takes its drive, and settings come last. ch/id/lun appears on a create only
// when the volume's section gives a lun.
const std::vector<PlanCase> kCases = {
    {"nothing to do", {}, "", false, false, {}, 0},
    {"a new raid set and volume set",
     {},
     "[raidset \"Fast\"]\ndrv=6,7\n[volume \"Scratch\"]\nraid=Fast\nlevel=0\ncapacity=100\ncache=N\n",
     false,
     false,
     {"+ create raid set \"Fast\": drives 6,7",
      "+ create volume \"Scratch\" on raid set \"Fast\": Raid0, 100 GB, stripe 64 KB, cache off "
      "[long-running: initialization]"},
     2},
    {"an unnamed volume set is left alone",
     {{"[volume \"Logs\"]\nraid=Main\nlevel=5\ncapacity=50\nlun=1\n", ""}},
     "",
     false,
     false,
     {},
     0},
    {"--exclusive deletes it, with --allow-destroy only",
     {{"[volume \"Logs\"]\nraid=Main\nlevel=5\ncapacity=50\nlun=1\n", ""}},
     "",
     true,
     false,
     {"- delete volume \"Logs\" [destroys data] [needs --allow-destroy]"},
     2},
    {"--exclusive --allow-destroy",
     {{"[volume \"Logs\"]\nraid=Main\nlevel=5\ncapacity=50\nlun=1\n", ""}},
     "",
     true,
     true,
     {"- delete volume \"Logs\" [destroys data]"},
     2},
    {"--exclusive without hot spares or pass-through disks in the file",
     {{"[hotspares]\ndrv=5\n", ""}, {"[passthrough 8]\n", ""}},
     "",
     true,
     false,
     {"- delete pass-through disk 8 [destroys data] [needs --allow-destroy]", "- delete hot spare 5"},
     2},
    {"modify each field of a volume set",
     {{"level=5\ncapacity=300\nlun=0", "level=0\ncapacity=400\nlun=2\nid=3\nch=1\ncache=N\ntag=N\nstripe=128"}},
     "",
     false,
     false,
     {"~ modify volume \"Data\": level Raid5 -> Raid0, stripe 64 KB -> 128 KB, capacity 300 GB -> 400 GB, cache on "
      "-> off, tag on -> off, ch/id/lun 0/0/0 -> 1/3/2 [long-running: migration]"},
     2},
    {"a smaller volume set is made again",
     {{"capacity=300", "capacity=200.5"}},
     "",
     false,
     false,
     {"- delete volume \"Data\" (to make it smaller) [destroys data] [needs --allow-destroy]",
      "+ create volume \"Data\" on raid set \"Main\": Raid5, 200.5 GB, stripe 64 KB, ch/id/lun 0/0/0 "
      "[long-running: initialization]"},
     2},
    {"a level the volume set cannot migrate to",
     {{"level=5\ncapacity=300", "level=6\ncapacity=300"}},
     "",
     false,
     true,
     {"- delete volume \"Data\" (to change its level from Raid5 to Raid6) [destroys data]",
      "+ create volume \"Data\" on raid set \"Main\": Raid6, 300 GB, stripe 64 KB, ch/id/lun 0/0/0 "
      "[long-running: initialization]"},
     2},
    {"expansion",
     {{"drv=1,2,3,4", "drv=1~4,6"}},
     "",
     false,
     false,
     {"~ expand raid set \"Main\": drives 1,2,3,4 -> 1,2,3,4,6 [long-running: expansion]"},
     2},
    {"a raid set that loses a drive is made again with its volume sets",
     {{"drv=1,2,3,4", "drv=1,2,3"}},
     "",
     false,
     true,
     {"- delete volume \"Data\" (its raid set is recreated) [destroys data]",
      "- delete volume \"Logs\" (its raid set is recreated) [destroys data]",
      "- delete raid set \"Main\" (to create it again with drives 1,2,3) [destroys data]",
      "+ create raid set \"Main\": drives 1,2,3",
      "+ create volume \"Data\" on raid set \"Main\": Raid5, 300 GB, stripe 64 KB, ch/id/lun 0/0/0 "
      "[long-running: initialization]",
      "+ create volume \"Logs\" on raid set \"Main\": Raid5, 50 GB, stripe 64 KB, ch/id/lun 0/0/1 "
      "[long-running: initialization]"},
     2},
    {"a hot spare moved",
     {{"[hotspares]\ndrv=5", "[hotspares]\ndrv=6"}},
     "",
     false,
     false,
     {"- delete hot spare 5", "+ create hot spare 6"},
     2},
    {"a hot spare taken into a raid set frees it first",
     {{"[hotspares]\ndrv=5\n", ""}},
     "[raidset \"Fast\"]\ndrv=5,6\n",
     false,
     false,
     {"- delete hot spare 5", "+ create raid set \"Fast\": drives 5,6"},
     2},
    {"a pass-through disk changed and one made",
     {{"[passthrough 8]\n", "[passthrough 8]\ncache=N\nlun=4\n"}},
     "[passthrough 7]\nid=2\n",
     false,
     false,
     {"~ modify pass-through disk 8: ch/id/lun 0/1/0 -> 0/1/4, cache on -> off",
      "+ create pass-through disk 7: ch/id/lun 0/2/0"},
     2},
    {"settings",
     {{"beeper=2", "beeper=1"}, {"community=public", "community=ops"}},
     "",
     false,
     false,
     {"~ system beeper: 2 -> 1", "~ snmp community: \"public\" -> \"ops\""},
     2},
    {"the safe order over every kind",
     {{"beeper=2", "beeper=1"}, {"[hotspares]\ndrv=5", "[hotspares]\ndrv=7"}},
     "[raidset \"Fast\"]\ndrv=6\n[volume \"One\"]\nraid=Fast\nlevel=0\ncapacity=10\n",
     false,
     false,
     {"- delete hot spare 5", "+ create raid set \"Fast\": drives 6", "+ create hot spare 7",
      "+ create volume \"One\" on raid set \"Fast\": Raid0, 10 GB, stripe 64 KB [long-running: initialization]",
      "~ system beeper: 2 -> 1"},
     2},
};

// No files are touched, so a plain parameterized test is enough without the scratch-folder
// fixture.
class PlanTable : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanTable, LinesAndStatus)
{
    const PlanCase &c = GetParam();
    // Current comes from the unedited text and wanted from the edited one, so the only differences
    // between them are the case's edits.
    const CLayout current = CurrentOf(kController);
    CLayout wanted;
    std::string error;
    ASSERT_TRUE(LayoutParse(Edited(c), wanted, error)) << error;
    // The same options go to the planner and to Line(), because a step's text depends on them:
    // "[needs --allow-destroy]" appears only while allowDestroy is false.
    const CLayoutPlanOptions options{c.exclusive, c.allowDestroy};
    const CLayoutPlan plan = LayoutMakePlan(wanted, current, options);
    std::vector<std::string> lines;
    for (const CLayoutStep &step : plan.steps) {
        lines.push_back(step.Line(options));
    }
    EXPECT_EQ(lines, c.lines);
    // The message is evaluated only when the check fails, so errors[0] is read only when it
    // exists.
    EXPECT_TRUE(plan.errors.empty()) << plan.errors[0];
    EXPECT_EQ(LayoutPlanStatus(plan), c.status);
}

// gtest names allow only letters, digits and underscores, so every other character becomes '_';
// "--exclusive --allow-destroy" becomes "__exclusive___allow_destroy".
INSTANTIATE_TEST_SUITE_P(Cases, PlanTable, ::testing::ValuesIn(kCases), [](const auto &info) {
    std::string name;
    for (const char ch : std::string(info.param.name)) {
        // isalnum needs a value representable as unsigned char, hence the cast.
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name;
});

// What cannot be planned ends the plan with status 1 and a message.
TEST(PlanErrors, SayWhatCannotBeMatched)
{
    // Each row is the controller's text, the file and the first error expected.
    const struct {
        std::string controller;
        std::string file;
        std::string error;
    } cases[] = {
        {kController, "[raidset \"Big\"]\ndrv=9\n", "drive 9: no drive there"},
        {kController, "[raidset \"Big\"]\ndrv=1:6\n",
         "this controller addresses drives by slot; the file gives ENCLOSURE:SLOT"},
        {kController, "[volume \"V\"]\nraid=Nowhere\nlevel=0\ncapacity=1\n",
         "volume \"V\": no raid set \"Nowhere\" in the file or on the controller"},
        {kController, "[volume \"Data\"]\nraid=Main\nlevel=5\ncapacity=300\n",
         "the controller holds two volume sets named \"Data\"; rename or delete one first"},
    };
    for (const auto &c : cases) {
        CLayout current = CurrentOf(c.controller), wanted;
        // A controller may hold two volume sets of one name; a file may not.
        current.volumes.push_back(current.volumes[0]);
        // The copy differs from "Data" only in letter case, so the last row's file matches both.
        // In the other rows the duplicate is present too, yet their own error must come first.
        current.volumes.back().name = "data";
        std::string error;
        ASSERT_TRUE(LayoutParse(c.file, wanted, error)) << error;
        const CLayoutPlan plan = LayoutMakePlan(wanted, current, {});
        ASSERT_FALSE(plan.errors.empty()) << c.file;
        EXPECT_EQ(plan.errors[0], c.error);
        // Every row that ends with an error gives status 1, whatever steps were planned.
        EXPECT_EQ(LayoutPlanStatus(plan), 1);
    }
}

// A degraded raid set keeps its drives: a file that names others is not
// taken as a reason to delete it.
TEST(PlanErrors, DegradedRaidSetIsNotRecreated)
{
    CLayout current = CurrentOf(kController), wanted;
    // Clearing intact marks the raid set as degraded for the planner.
    current.raidSets[0].intact = false;
    std::string error;
    ASSERT_TRUE(LayoutParse("[raidset \"Main\"]\ndrv=1,2,3\n", wanted, error)) << error;
    // Even with both exclusive and allow-destroy on, the changed drive list gives an error instead
    // of a delete and create.
    const CLayoutPlan plan = LayoutMakePlan(wanted, current, {true, true});
    // Exactly one error, and it names the current drives (1,2,3,4), not the file's list.
    ASSERT_EQ(plan.errors.size(), 1u);
    EXPECT_EQ(plan.errors[0],
              "raid set \"Main\" is degraded or incomplete: its drives (1,2,3,4) cannot be changed now");
}

}  // namespace
