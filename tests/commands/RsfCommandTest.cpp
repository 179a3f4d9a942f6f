// rsf against a modelled controller: what is refused before any request,
// the requests sent, the migration rules and the raid-set screens.
#include <gtest/gtest.h>

#include "tests/support/ModelTransport.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Joins the byte groups in order into one request, so an expected request can be written as a
// fixed header followed by a text field.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Copies the characters as they are, with no terminator or padding; callers pad names to the field
// width themselves.
Bytes Text(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

// Channels 0 and 1 form raid set 0 (with a Raid0 volume set 0); channels 2
// to 5 are free; channel 6 is a hot spare; channel 7 is empty.
class RsfTest : public ::testing::Test {
protected:
    // Drive numbers on the command line count from 1, so drv=1 is channel 0, drv=3 is channel 2
    // and drv=8 is the empty channel 7.
    RsfTest()
    {
        cli.Drive(0, GUI_DRV_RAID_MEMBER | GUI_DRV_ASSIGNED, 0);
        cli.Drive(1, GUI_DRV_RAID_MEMBER | GUI_DRV_ASSIGNED, 0);
        for (int ch = 2; ch <= 5; ++ch) {
            cli.Drive(ch, GUI_DRV_FREE);
        }
        cli.Drive(6, GUI_DRV_HOTSPARE);
        cli.RaidSet(0, "Raid Set # 000", {0, 1}, {0});
        cli.Volume(0, "Volume Set # 000", 0, GUI_LEVEL_RAID0, 2);
    }

    // One command line with the exact text printed, every request the modelled controller receives
    // in order, and the result code; an empty actions list means the command was refused before
    // anything was sent.
    struct Case {
        const char *line;
        std::string output;
        std::vector<Bytes> actions;
        int result;
    };
    // The action log is cleared before each line so a case sees only its own requests; result
    // starts at -99 so a command that never sets it fails the comparison.
    void Check(const std::vector<Case> &cases)
    {
        for (const Case &test : cases) {
            SCOPED_TRACE(test.line);
            cli.model->actions.clear();
            int result = -99;
            EXPECT_EQ(cli.Run(test.line, &result), test.output);
            EXPECT_EQ(cli.model->actions, test.actions);
            EXPECT_EQ(result, test.result);
        }
    }

    CliUnderTest cli;
};

const std::string kOk = "GuiErrMsg<0x00>: Success.\n";
const std::string kUsage = "ErrMsg: Invalid Parameter. Use \"rsf -h\" For Details.\n";

TEST_F(RsfTest, CreateAndHotSpares)
{
    // Expected fill of the name field when create gets no name=; compare it with the space-padded
    // ab case.
    const Bytes spaces15(15, ' ');
    // Names longer than 16 characters are cut to 16, shorter ones are padded with spaces to 16,
    // and a repeated drive (3,3) is accepted. drv=all is refused at drive 1, the first drive that
    // is a raid member; 0, 8 (the empty channel) and 200 are all refused too. deletehs checks
    // every listed drive and names drive 3 because it is free rather than a hot spare.
    Check({
        {"rsf create drv=3~5 name=ABCDEFGHIJKLMNOPQRS",
         kOk,
         {Concat({{0x50, 0x1C, 0, 0, 0}, Text("ABCDEFGHIJKLMNOP")})},
         0},
        {"rsf create drv=3,4,5 name=ab", kOk, {Concat({{0x50, 0x1C, 0, 0, 0}, Text("ab              ")})}, 0},
        {"rsf create drv=3,3", kOk, {Concat({{0x50, 0x04, 0, 0, 0, 0}, spaces15})}, 0},
        {"rsf create drv=all", "ErrMsg: Drive 1 Is Not Available\n", {}, 1},
        {"rsf create drv=3,0", "ErrMsg: Drive 0 Is Not Available\n", {}, 1},
        {"rsf create drv=3,8", "ErrMsg: Drive 8 Is Not Available\n", {}, 1},
        {"rsf create drv=3,200", "ErrMsg: Drive 200 Is Not Available\n", {}, 1},
        {"rsf create drv=3,x", "ErrMsg: Invalid Parameter\n", {}, 1},
        {"rsf create name=x", "ErrMsg: Drive# Is Missing\n", {}, 1},
        {"rsf create", kUsage, {}, 1},
        {"rsf", kUsage, {}, 1},
        {"rsf -h extra", "ErrMsg: Invalid command.\n", {}, 1},
        {"rsf createhs drv=4,5", kOk, {{0x54, 0x18, 0, 0, 0}}, 0},
        {"rsf createhs drv=7", "ErrMsg: Drive 7 Is Not Available\n", {}, 1},
        {"rsf deletehs drv=7", kOk, {{0x55, 0x40, 0, 0, 0}}, 0},
        {"rsf deletehs drv=7,3", "ErrMsg: Drive 3 Is Not A HotSpare Disk\n", {}, 1},
    });
    // A free drive still naming a raid set is not free.
    cli.Drive(2, GUI_DRV_FREE, 1);
    // Channel 2 is drive 3 on the command line, which is why the message names drive 3.
    Check({{"rsf create drv=3", "ErrMsg: Drive 3 Is Not Free\n", {}, 1}});
    // The controller's refusal is reported as its status.
    cli.model->actionStatus = GUI_NO_PHYSICAL_DRIVE;
    // The request is still sent; the controller's status 0x46 becomes both the printed GuiErrMsg
    // and the result code.
    Check({{"rsf createhs drv=4", "GuiErrMsg<0x46>: No Physical Drive.\n", {{0x54, 0x08, 0, 0, 0}}, 0x46}});
}

TEST_F(RsfTest, RaidSetLookUpAndStateTests)
{
    // raid= picks the Nth existing raid set in index order, not the index itself: with sets 0, 3,
    // 4 and 6 present, raid=2 is the pass-through set 3, raid=3 is set 4 holding a span part,
    // raid=4 is set 6, and raid=5 matches nothing.
    cli.RaidSet(3, "Pass", {5}, {}).grsState |= GUI_RAIDSET_PASSTHROUGH;
    cli.RaidSet(4, "Spans", {2, 3, 4}, {1});
    cli.Volume(1, "Part", 4, GUI_LEVEL_RAID5, 3).gvsFlags = GUI_VOL_SPAN_PART;
    // A zeroed state leaves set 6 inactive, so activate and offline send its index 6, while set 0
    // as the fixture builds it is reported as already active.
    cli.RaidSet(6, "Waiting", {6}, {}).grsState = 0;
    // raid=0 is reported as a missing set with status 18, but raid=x as a missing number; delete
    // refuses a pass-through set and a set holding a span part before sending anything.
    Check({
        {"rsf delete raid=0", "GuiErrMsg<0x12>: No Such Device.\n", {}, 18},
        {"rsf delete raid=5", "GuiErrMsg<0x12>: No Such Device.\n", {}, 18},
        {"rsf delete raid=x", "ErrMsg: RaidSet# Is Missing\n", {}, 1},
        {"rsf delete raid=2", "ErrMsg: RaidSet Type Is PassThrough Disk, Use \"disk delete\" Command Instead\n", {}, 1},
        {"rsf delete raid=3", "ErrMsg: Please Delete Raid30/50/60 Volume First\n", {}, 1},
        {"rsf delete raid=1", kOk, {{0x51, 0}}, 0},
        {"rsf activate raid=1", "ErrMsg: RaidSet Is Already Active\n", {}, 1},
        {"rsf activate raid=4", kOk, {{0x53, 6}}, 0},
        {"rsf offline raid=4", kOk, {{0x56, 6}}, 0},
        {"rsf offline", kUsage, {}, 1},
    });
}

TEST_F(RsfTest, ExpandWithMigration)
{
    // Trailing zero bytes that every expand request here carries after its fixed header.
    const Bytes noSlots(3 * 16 + 1, 0);
    // Only raid set 0 exists, so raid=1 names it and raid=2 matches nothing. A Raid0 to Raid1 move
    // is sent as GUI_LEVEL_RAID10 with the new member count 4 (2 present + 2 added), and an expand
    // without vol= sends zeros in the volume, level and count positions. A refused migration
    // prints the rule and the shortfall together.
    Check({
        {"rsf expand raid=1", kUsage, {}, 1},
        {"rsf expand raid=1 vol=1", "ErrMsg: Drive# Is Missing\n", {}, 1},
        {"rsf expand drv=3 vol=1", "ErrMsg: RaidSet# Is Missing\n", {}, 1},
        {"rsf expand raid=2 drv=3", "GuiErrMsg<0x12>: No Such Device.\n", {}, 18},
        // Raid0 on two disks to Raid1 needs twice the members.
        {"rsf expand raid=1 drv=3 vol=1 newlevel=1",
         "ErrMsg: Not Allow From Raid0 To Raid1\n"
         "ErrMsg: Drives Were Insufficient For Expanding, At Least 2 Additional Drives Needed.\n",
         {},
         1},
        {"rsf expand raid=1 drv=3,4 vol=1 newlevel=1",
         kOk,
         {Concat({{0x52, 0, 0x0C, 0, 0, 0, 1, GUI_LEVEL_RAID10, 4}, noSlots})},
         0},
        {"rsf expand raid=1 drv=3 vol=1 newlevel=5 newstripe=16",
         kOk,
         {Concat({{0x52, 0, 0x04, 0, 0, 0, 1, GUI_LEVEL_RAID5, 2}, noSlots})},
         0},
        {"rsf expand raid=1 drv=3", kOk, {Concat({{0x52, 0, 0x04, 0, 0, 0, 0, 0, 0}, noSlots})}, 0},
        {"rsf expand raid=1 drv=3 vol=1 newlevel=3 newstripe=64",
         "ErrMsg: RAID3 Is Not Allowed To Modify Stripe Size. Use Default.\n",
         {},
         1},
        {"rsf expand raid=1 drv=3 vol=1 newlevel=2", "ErrMsg: Unsupported Raid Level 2\n", {}, 1},
        {"rsf expand raid=1 drv=3 vol=1 newstripe=12", "ErrMsg: Unsupported Stripe Size\n", {}, 1},
        {"rsf expand raid=1 drv=3 vol=1 newlevel=x", "ErrMsg: Invalid Parameter\n", {}, 1},
        {"rsf expand raid=1 drv=3 vol=2", "ErrMsg: No Such Device [VolumeSet#2]\n\n", {}, 1},
        {"rsf expand raid=1 drv=1", "ErrMsg: Drive 1 Is Not Available\n", {}, 1},
    });
}

TEST_F(RsfTest, MigrationRulesOfTheOtherLevels)
{
    // output holds the exact printed refusal; for those rules result must be 1 and nothing may be
    // sent.
    struct Rule {
        uint8_t level;
        int members;
        const char *line;
        std::string output;  // empty: passed to the controller
    };
    const std::vector<Rule> rules = {
        {GUI_LEVEL_RAID0, 1, "rsf expand raid=1 drv=3 vol=1 newlevel=5",
         "ErrMsg: Not Allow From Raid0 To (Raid3 & Raid5).\n"
         "ErrMsg: Drives Were Insufficient For Expanding, At Least 2 Additional Drives Needed.\n"},
        {GUI_LEVEL_RAID0, 2, "rsf expand raid=1 drv=3 vol=1 newlevel=6",
         "ErrMsg: Not Allow From Raid0 To Raid6.\n"
         "ErrMsg: Drives Were Insufficient For Expanding, At Least 2 Additional Drives Needed.\n"},
        {GUI_LEVEL_RAID0, 2, "rsf expand raid=1 drv=3,4 vol=1 newlevel=6", ""},
        {GUI_LEVEL_RAID10, 2, "rsf expand raid=1 drv=3 vol=1 newlevel=6",
         "ErrMsg: Not Allow From Raid1 To Raid6.\n"
         "ErrMsg: Drives Were Insufficient For Expanding, At Least 2 Additional Drives Needed.\n"},
        {GUI_LEVEL_RAID5, 4, "rsf expand raid=1 drv=3 vol=1 newlevel=1",
         "ErrMsg: Not Allow From (Raid3 & Raid5) To Raid1\n"
         "ErrMsg: Drives Were Insufficient For Expanding, At Least 2 Additional Drives Needed.\n"},
        {GUI_LEVEL_RAID3, 3, "rsf expand raid=1 drv=3 vol=1 newlevel=1", ""},
        {GUI_LEVEL_RAID6, 6, "rsf expand raid=1 drv=3 vol=1 newlevel=1",
         "ErrMsg: Not Allow From Raid6 To Raid1\n"
         "ErrMsg: Drives Were Insufficient For Expanding, At Least 2 Additional Drives Needed.\n"},
        {GUI_LEVEL_RAID6, 6, "rsf expand raid=1 drv=3,4,5 vol=1 newlevel=1", ""},
    };
    // Each rule rebuilds raid set 0 and volume 0 in place with members on channels 10 upward,
    // which the fixture never defines, so only the member count and level matter. Worked: Raid0 on
    // 2 members to Raid6 is refused with one added drive and sent with two; Raid6 on 6 members to
    // Raid1 is refused with one and sent with three, while Raid3 on 3 members passes with one.
    for (const Rule &rule : rules) {
        SCOPED_TRACE(rule.line);
        std::vector<uint8_t> members;
        for (int i = 0; i < rule.members; ++i) {
            members.push_back(static_cast<uint8_t>(10 + i));
        }
        cli.RaidSet(0, "R", members, {0});
        cli.Volume(0, "V", 0, rule.level, static_cast<uint8_t>(rule.members));
        cli.model->actions.clear();
        // result starts at 0 so a refusal must set it to 1 to pass.
        int result = 0;
        const std::string output = cli.Run(rule.line, &result);
        if (rule.output.empty()) {
            EXPECT_EQ(output, kOk);
            EXPECT_EQ(cli.model->actions.size(), 1u);
        } else {
            EXPECT_EQ(output, rule.output);
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(cli.model->actions.empty());
        }
    }
}

TEST_F(RsfTest, ExpandRefusesARaidSetHoldingARaid50Part)
{
    // Marks the fixture's only volume set as a span part, so raid set 0 counts as holding one.
    cli.model->volumes[0].gvsFlags = GUI_VOL_SPAN_PART;
    Check({{"rsf expand raid=1 drv=3", "ErrMsg: Cannot Expand RaidSet Conatins Raid30/50/60 Volume\n", {}, 1}});
}

const std::string kListHeader = " #  Name             Disks TotalCap  FreeCap DiskChannels       State          \n";
const std::string kRule79(79, '=');
const std::string kRule43(43, '=');

TEST_F(RsfTest, InfoScreens)
{
    // Members print one character each as channel plus one, and 0xFF as x, so channels 9, 10 and 8
    // show as A, B and 9. Capacity here is 500.1 GB per member: three members give 1500.3 GB and
    // the four of raid set 2 give 2000.4 GB.
    cli.RaidSet(0, "Raid Set # 000", {0, 1, 2}, {0});
    cli.RaidSet(2, "Second", {0xFF, 9, 10, 8}, {}).grsDegraded = 1;
    // raid=0 is an invalid parameter for info, unlike delete where it reports No Such Device; a
    // repeated raid= is a usage error.
    Check({
        {"rsf info",
         kListHeader + kRule79 + "\n" +
             " 1  Raid Set # 000       3 1500.3GB 1500.3GB 123                Normal\n"
             " 2  Second               4 2000.4GB 2000.4GB xAB9               Degraded\n" +
             kRule79 + "\n" + kOk,
         {},
         0},
        {"rsf info raid=2",
         "Raid Set Information \n" + kRule43 + "\n" +
             "Raid Set Name        : Second          \n"
             "Member Disks         : 4\n"
             "Total Raw Capacity   : 2000.4GB\n"
             "Free Raw Capacity    : 2000.4GB\n"
             "Min Member Disk Size : 500.1GB\n"
             "Raid Set State       : Degraded\n" +
             kRule43 + "\n" + kOk,
         {},
         0},
        {"rsf info raid=3", "GuiErrMsg<0x12>: No Such Device.\n", {}, 18},
        {"rsf info raid=0", "ErrMsg: Invalid Parameter.\n", {}, 1},
        {"rsf info raid=1 raid=2", kUsage, {}, 1},
    });
    // With no raid sets the list is only the header and two rules, and the command still succeeds.
    cli.model->raidSets.clear();
    Check({{"rsf info", kListHeader + kRule79 + "\n" + kRule79 + "\n" + kOk, {}, 0}});
}

TEST_F(RsfTest, InfoStateOfARaidSet)
{
    struct StateCase {
        uint8_t raidState;
        uint32_t degraded;
        std::vector<uint32_t> volumeStates;
        const char *text;
    };
    const std::vector<StateCase> cases = {
        {0, 0, {0}, "Incompleted"},
        {GUI_RAIDSET_COMPLETE, 1, {GUI_VOL_FAILED, GUI_VOL_FAILED}, "Failed"},
        {GUI_RAIDSET_COMPLETE, 1, {GUI_VOL_FAILED, 0}, "Degraded"},
        {GUI_RAIDSET_COMPLETE, 0, {}, "Normal"},
        {GUI_RAIDSET_COMPLETE, 0, {GUI_VOL_NEED_INIT}, "Initializing"},
        {GUI_RAIDSET_COMPLETE, 0, {0, GUI_VOL_NEED_MIGRATE}, "Migrating"},
        {GUI_RAIDSET_COMPLETE, 0, {GUI_VOL_REBUILDING | GUI_VOL_CHECKING}, "Rebuilding"},
        {GUI_RAIDSET_COMPLETE, 0, {GUI_VOL_CHECKING}, "Checking"},
        {GUI_RAIDSET_COMPLETE, 0, {GUI_VOL_NEED_REBUILD}, "Degraded"},
    };
    // Each case reuses raid set 0 with only this case's volumes listed. A degraded set prints
    // Failed when both its volumes have failed and Degraded when one still works; Rebuilding wins
    // over Checking when both bits are set, and a volume needing rebuild shows as Degraded.
    for (const StateCase &test : cases) {
        SCOPED_TRACE(test.text);
        std::vector<uint8_t> volumes;
        for (size_t v = 0; v < test.volumeStates.size(); ++v) {
            volumes.push_back(static_cast<uint8_t>(v));
            cli.Volume(static_cast<int>(v), "V", 0, GUI_LEVEL_RAID5, 3).gvsState = test.volumeStates[v];
        }
        sGUI_RAIDSET &raidSet = cli.RaidSet(0, "R", {0, 1, 2}, volumes);
        raidSet.grsState = test.raidState;
        raidSet.grsDegraded = test.degraded;
        const std::string screen = cli.Run("rsf info raid=1");
        EXPECT_NE(screen.find(std::string("Raid Set State       : ") + test.text + "\n"), std::string::npos) << screen;
    }
}

TEST_F(RsfTest, InfoStaysInsideARecordWithOversizedCounts)
{
    // The three real members fill the first channel slots and the 29 after them print as 1, giving
    // a 32-character channel list; the stored 200 is printed as the disk count and drives the
    // total capacity.
    sGUI_RAIDSET &raidSet = cli.RaidSet(0, "Odd", {0, 1, 2}, {0});
    raidSet.grsMemberCount = 200;
    raidSet.grsVolumeCount = 200;
    raidSet.grsFreeSegmentCount = 200;
    // The last of the eight slots is the largest, so it alone sets the free capacity.
    raidSet.grsFreeSegments[7] = 0xFFFFFFFF;
    int result = -1;
    const std::string screen = cli.Run("rsf info", &result);
    EXPECT_EQ(result, 0);
    // Free space comes from the largest of the 8 segments the record holds,
    // and the channel list from the 32 members it holds.
    EXPECT_NE(
        screen.find(" 1  Odd                200 100021.6GB 225179981.3GB 12311111111111111111111111111111 Normal\n"),
        std::string::npos)
        << screen;
}

}  // namespace
