// vsf against a modelled controller: creation checks and requests, the
// modification rules, and the volume-set screens.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/ModelTransport.h"

namespace {

using Bytes = std::vector<unsigned char>;

const std::string kOk = "GuiErrMsg<0x00>: Success.\n";
const std::string kUsage = "ErrMsg: Invalid Parameter. Use \"vsf -h\" For Details.\n";

// Raid set 0 on channels 0 to 2 holds volume set 0 (Raid5, 10 GB, at 0/0/0);
// raid set 1 has two members and no volume set.
class VsfTest : public ::testing::Test {
protected:
    // vol=N and raid=N count from 1, so vol=1 is volume set 0 and raid=2 is the two-member raid
    // set 1.
    VsfTest()
    {
        cli.RaidSet(0, "Raid Set # 000", {0, 1, 2}, {0});
        cli.RaidSet(1, "Pair", {3, 4}, {});
        cli.Volume(0, "Volume Set # 000", 0, GUI_LEVEL_RAID5, 3);
    }

    // Clears the action log first so a test sees only this command's requests; result starts at
    // -99 so a command that never sets it fails. The result is checked here and the printed text
    // is returned for the caller to compare.
    std::string Run(const char *line, int expectedResult)
    {
        cli.model->actions.clear();
        int result = -99;
        std::string output = cli.Run(line, &result);
        EXPECT_EQ(result, expectedResult) << line;
        return output;
    }

    CliUnderTest cli;
};

// message is the text between the "ErrMsg: " prefix and the newline.
struct RefusalCase {
    const char *line;
    const char *message;
};

TEST_F(VsfTest, CreateRefusals)
{
    // Level rules use the member count of the chosen raid set: raid=2 has two disks so Raid3 and
    // Raid5 fail, raid=1 has three so Raid6 fails. 0.05 GB and nan are refused as capacities,
    // 1500.4 GB exceeds raid set 0's free space, and the address checks stop at ch=3, id=16 and
    // lun=8. Y/N options refuse longer words such as yes and an empty value; raid=1~9 names nine
    // raid sets, one past the limit.
    const std::vector<RefusalCase> cases = {
        {"vsf create raid=1 capacity=1", "Invalid Parameter. Use \"vsf -h\" For Details."},
        {"vsf create capacity=1 level=5 name=x", "RaidSet# Is Missing."},
        {"vsf create raid=1 capacity=10,5 level=5", "Capacity Is Missing."},
        {"vsf create raid=1 capacity=1 level=x", "Raidlevel Is Missing."},
        {"vsf create raid=2 capacity=1 level=5", "Raid5 Must Have At Least 3 Disks."},
        {"vsf create raid=2 capacity=1 level=3", "Raid3 Must Have At Least 3 Disks."},
        {"vsf create raid=1 capacity=1 level=6", "Raid6 Must Have At Least 4 Disks."},
        {"vsf create raid=1 capacity=1 level=2", "Unsupported Raid Level"},
        {"vsf create raid=1 capacity=0.05 level=5", "Invalid Capacity"},
        {"vsf create raid=1 capacity=nan level=5", "Invalid Capacity"},
        {"vsf create raid=1 capacity=1500.4 level=5", "No Enough Free Space To Create VolumeSet"},
        {"vsf create raid=1 capacity=1 level=5 ch=3", "Unsupported SCSI Channel"},
        {"vsf create raid=1 capacity=1 level=5 id=16", "Unsupported SCSI ID"},
        {"vsf create raid=1 capacity=1 level=5 lun=8", "Unsupported SCSI LUN"},
        {"vsf create raid=1 capacity=1 level=5 stripe=12", "Unsupported Stripe Size"},
        {"vsf create raid=1 capacity=1 level=5 tag=yes", "tag value should be \"Y\" or \"N\""},
        {"vsf create raid=1 capacity=1 level=5 cache=1", "cache value should be \"Y\" or \"N\""},
        {"vsf create raid=1 capacity=1 level=5 fginit=", "fginit value should be \"Y\" or \"N\""},
        {"vsf create raid=1 capacity=1 level=5 gt2tb=32BIT", "gt2tb value should be \"64BIT\" or \"WIN\""},
        {"vsf create5060 raid=1~9 capacity=1 level=50", "Maximum Eight RaidSet Supported For Raid30/50/60."},
        {"vsf create5060 raid=1,2 capacity=1 level=5", "Unsupported Raid Level"},
        {"vsf create5060 raid=x capacity=1 level=50", "RaidSet# Is Missing."},
    };
    // Every refusal must leave the action log empty.
    for (const RefusalCase &test : cases) {
        EXPECT_EQ(Run(test.line, 1), std::string("ErrMsg: ") + test.message + "\n");
        EXPECT_TRUE(cli.model->actions.empty()) << test.line;
    }
    // A third raid set does not exist, which is a controller status (18) rather than a usage
    // error.
    EXPECT_EQ(Run("vsf create raid=3 capacity=1 level=5", 18), "GuiErrMsg<0x12>: No Such Device.\n");
    // With Raid6 support off, raid set 1 gets four members so the refusal can come only from the
    // missing support, not from too few disks.
    cli.model->sys.gsiRaid6Support = 0;
    cli.RaidSet(1, "Four", {3, 4, 5, 6}, {});
    EXPECT_EQ(Run("vsf create raid=2 capacity=1 level=6", 1), "ErrMsg: Unsupported Raid Level\n");
}

// Builds the expected create request: the 0x60 command byte, the raid set index (1 here; callers
// overwrite it), the name zero-padded or cut to 16 bytes, the size as 8 little-endian bytes, the
// settings bytes, and a last flags byte. Its length is 2 + 16 + 8 + settings + 1, so eight
// settings give 35 bytes.
Bytes CreateRequest(const std::string &name, uint64_t sectors, const Bytes &settings, uint8_t flags)
{
    Bytes request(2 + 16 + 8 + settings.size() + 1, 0);
    request[0] = 0x60;
    request[1] = 1;
    for (size_t i = 0; i < name.size() && i < 16; ++i) {
        request[2 + i] = static_cast<unsigned char>(name[i]);
    }
    for (size_t i = 0; i < 8; ++i) {
        request[18 + i] = static_cast<unsigned char>(sectors >> (8 * i));
    }
    for (size_t i = 0; i < settings.size(); ++i) {
        request[26 + i] = settings[i];
    }
    request.back() = flags;
    return request;
}

TEST_F(VsfTest, CreateSendsTheRequest)
{
    // Default placement: the first address after the existing volume's 0/0/0.
    EXPECT_EQ(Run("vsf create raid=2 capacity=1.5 level=1", 0), kOk);
    ASSERT_EQ(cli.model->actions.size(), 1u);
    EXPECT_EQ(cli.model->actions[0], CreateRequest("", 2929687, {1, 4, 0, 0, 1, 1, 1, 4}, 1));
    EXPECT_EQ(cli.model->actions[0][1], 1);

    // The 17-character name is cut to 16, 20 GB becomes 39062500 sectors, and raid=1 makes byte 1
    // zero.
    EXPECT_EQ(Run("vsf create raid=1 capacity=20 level=0 ch=1 id=3 name=ABCDEFGHIJKLMNOPQ stripe=8 tag=n "
                  "cache=N fginit=n gt2tb=win",
                  0),
              kOk);
    ASSERT_EQ(cli.model->actions.size(), 1u);
    Bytes expected = CreateRequest("ABCDEFGHIJKLMNOP", 39062500, {0, 1, 1, 3, 0, 0, 0, 4}, 2);
    expected[1] = 0;
    EXPECT_EQ(cli.model->actions[0], expected);
}

TEST_F(VsfTest, CreateAnsweredWithDataIsNotSuccess)
{
    // A stale data reply arriving in place of the status reply.
    cli.model->actionData = {0x00};
    EXPECT_EQ(Run("vsf create raid=2 capacity=1.5 level=1", 2), "GuiErrMsg<0x02>: Invalid Data Returned From Media.\n");
    EXPECT_EQ(cli.model->actions.size(), 1u);
}

TEST_F(VsfTest, CreateRaid50OverRaidSets)
{
    // Raid set 1 gets a third member so both sets can carry a Raid5 part.
    cli.RaidSet(1, "Pair", {3, 4, 5}, {});
    EXPECT_EQ(Run("vsf create5060 raid=1,2 capacity=2000 level=50", 0), kOk);
    ASSERT_EQ(cli.model->actions.size(), 1u);
    const Bytes &request = cli.model->actions[0];
    ASSERT_EQ(request.size(), 43u);
    EXPECT_EQ(request[0], 0x65);
    // After the 0x65 command byte come the count 2, then the indexes 0 and 1 and zeros up to byte
    // 9; level=50 goes out as GUI_LEVEL_RAID5 at offset 34.
    EXPECT_EQ(Bytes(request.begin() + 1, request.begin() + 10), (Bytes{2, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(request[34], GUI_LEVEL_RAID5);
    // The free space of both raid sets together (2 x 1500.3 GB) is the limit.
    EXPECT_EQ(Run("vsf create5060 raid=1,2 capacity=3001 level=50", 1),
              "ErrMsg: No Enough Free Space To Create VolumeSet\n");
    // A raid set number in the list that is missing, or is zero, is reported as No Such Device
    // with result 18.
    EXPECT_EQ(Run("vsf create5060 raid=1,9 capacity=1 level=50", 18), "GuiErrMsg<0x12>: No Such Device.\n");
    EXPECT_EQ(Run("vsf create5060 raid=1,0 capacity=1 level=50", 18), "GuiErrMsg<0x12>: No Such Device.\n");
    // The library refuses it on a controller without Raid30/50/60 volume sets.
    cli.model->sys.gsiRaid50Support = 0;
    EXPECT_EQ(Run("vsf create5060 raid=1,2 capacity=20 level=50", 6), "GuiErrMsg<0x06>: The Wrong Parameter(s).\n");
    EXPECT_TRUE(cli.model->actions.empty());
}

TEST_F(VsfTest, DeleteAndCheck)
{
    // Volume 0 is rebuilt as Raid0 so check is refused on level, then as Raid6 while initializing
    // so it is refused on state; clearing the state lets the check go out with volume index 0.
    cli.Volume(0, "Volume Set # 000", 0, GUI_LEVEL_RAID0, 3);
    EXPECT_EQ(Run("vsf check vol=1", 1), "ErrMsg: Only Raid3&5&6 Can Be Checked\n");
    cli.Volume(0, "Volume Set # 000", 0, GUI_LEVEL_RAID6, 4).gvsState = GUI_VOL_INITIALIZING;
    EXPECT_EQ(Run("vsf check vol=1", 1), "ErrMsg: Volume Must Be In Normal State For Consistency Check\n");
    cli.model->volumes[0].gvsState = 0;
    EXPECT_EQ(Run("vsf check vol=1", 0), kOk);
    EXPECT_EQ(cli.model->actions, (std::vector<Bytes>{{0x63, 0}}));
    // stopcheck takes no volume; giving one is a usage error.
    EXPECT_EQ(Run("vsf stopcheck", 0), kOk);
    EXPECT_EQ(cli.model->actions, (std::vector<Bytes>{{0x64}}));
    EXPECT_EQ(Run("vsf stopcheck vol=1", 1), kUsage);

    // vol=0 and vol=2 both miss, since only one volume set exists.
    EXPECT_EQ(Run("vsf delete vol=0", 18), "GuiErrMsg<0x12>: No Such Device.\n");
    EXPECT_EQ(Run("vsf delete vol=2", 18), "GuiErrMsg<0x12>: No Such Device.\n");
    EXPECT_EQ(Run("vsf delete", 1), kUsage);
    EXPECT_EQ(Run("vsf delete raid=1", 1), "ErrMsg: VolumeSet# Is Missing.\n");
    // A span part alone is refused, but once it is also marked spanning it is deleted.
    cli.model->volumes[0].gvsFlags = GUI_VOL_SPAN_PART;
    EXPECT_EQ(Run("vsf delete vol=1", 1), "ErrMsg: Please Delete Raid30/50/60 Volume First\n");
    cli.model->volumes[0].gvsFlags = GUI_VOL_SPANNING | GUI_VOL_SPAN_PART;
    EXPECT_EQ(Run("vsf delete vol=1", 0), kOk);
    EXPECT_EQ(cli.model->actions, (std::vector<Bytes>{{0x62, 0}}));
    // A pass-through volume is refused even with flags that otherwise allow deletion.
    cli.model->volumes[0].gvsRaidLevel = GUI_LEVEL_PASSTHROUGH;
    EXPECT_EQ(Run("vsf delete vol=1", 1),
              "ErrMsg: VolumeSet Type Is PassThrough, Use \"disk delete\" Command Instead\n");
}

TEST_F(VsfTest, ModifyRules)
{
    // An empty output means the change must go out as one request with result 0; otherwise the
    // exact refusal is printed, result is 1 and nothing is sent.
    struct ModifyCase {
        uint8_t level;
        uint8_t disks;
        uint32_t flags;
        const char *line;
        std::string output;  // empty: sent to the controller
    };
    // Unknown keys such as colour are ignored, so a line with only those changes nothing. Raid1+0
    // on two disks cannot become Raid5 (3 needed) and on three cannot become Raid6 (4 needed), but
    // three disks to Raid5 is sent. Raid6 to Raid1 passes on four disks and is refused on five.
    // Spanned or span-part volumes may not change level, stripe or capacity. 10 GB equals the
    // present size and is refused; 10.001 is larger and sent.
    const std::vector<ModifyCase> cases = {
        {GUI_LEVEL_RAID5, 3, 0, "vsf modify vol=1", "ErrMsg: Nothing Changed.\n"},
        {GUI_LEVEL_RAID5, 3, 0, "vsf modify vol=1 colour=red", "ErrMsg: Nothing Changed.\n"},
        {GUI_LEVEL_RAID5, 3, 0, "vsf modify name=x", "ErrMsg: VolumeSet# Is Missing.\n"},
        {GUI_LEVEL_RAID0, 2, 0, "vsf modify vol=1 level=5", "ErrMsg: Not Allow From Raid0 To Raid5\n"},
        {GUI_LEVEL_RAID10, 2, 0, "vsf modify vol=1 level=5",
         "ErrMsg: Not Allow From Raid1 To Raid5\nErrMsg: At Least 3 Drives Needed.\n"},
        {GUI_LEVEL_RAID10, 3, 0, "vsf modify vol=1 level=6",
         "ErrMsg: Not Allow From Raid1 To Raid6\nErrMsg: At Least 4 Drives Needed.\n"},
        {GUI_LEVEL_RAID10, 3, 0, "vsf modify vol=1 level=5", ""},
        {GUI_LEVEL_RAID5, 3, 0, "vsf modify vol=1 level=6",
         "ErrMsg: Not Allow From (Raid3 & Raid5) To Raid1 Or Raid6\n"},
        {GUI_LEVEL_RAID6, 4, 0, "vsf modify vol=1 level=1", ""},
        {GUI_LEVEL_RAID6, 5, 0, "vsf modify vol=1 level=1", "ErrMsg: Not Allow From Raid6 To Raid1\n"},
        {GUI_LEVEL_RAID5, 3, 0, "vsf modify vol=1 level=2", "ErrMsg: Unsupported Raid Level\n"},
        {GUI_LEVEL_RAID5, 3, GUI_VOL_SPAN_PART, "vsf modify vol=1 level=6",
         "ErrMsg: Raid30/50/60 Is Not Allowed To Modify Level\n"},
        {GUI_LEVEL_RAID5, 3, GUI_VOL_SPANNING, "vsf modify vol=1 stripe=16",
         "ErrMsg: Raid30/50/60 Is Not Allowed To Modify Stripe Size\n"},
        {GUI_LEVEL_RAID5, 3, GUI_VOL_SPANNING, "vsf modify vol=1 capacity=100",
         "ErrMsg: Raid30/50/60 Is Not Allowed To Modify Capacity\n"},
        {GUI_LEVEL_RAID5, 3, 0, "vsf modify vol=1 level=3 stripe=16",
         "ErrMsg: The Stripe Size Can Not Be Modified In The Raid3\n"},
        {GUI_LEVEL_RAID5, 3, 0, "vsf modify vol=1 stripe=3", "ErrMsg: Unsupported Stripe Size\n"},
        {GUI_LEVEL_RAID5, 3, 0, "vsf modify vol=1 tag=yes", "ErrMsg: \"tag\" Value Should Be \"Y\" Or \"N\"\n"},
        {GUI_LEVEL_RAID5, 3, 0, "vsf modify vol=1 cache=x", "ErrMsg: \"cache\" Value Should Be \"Y\" Or \"N\"\n"},
        {GUI_LEVEL_RAID5, 3, 0, "vsf modify vol=1 id=256", "ErrMsg: Unsupported SCSI ID\n"},
        // The present capacity is 10 GB (19531250 sectors).
        {GUI_LEVEL_RAID5, 3, 0, "vsf modify vol=1 capacity=10",
         "ErrMsg: New Capacity Must Be Greater Than Original Capacity\n"},
        {GUI_LEVEL_RAID5, 3, 0, "vsf modify vol=1 capacity=10.001", ""},
    };
    // Each case rebuilds volume 0 with its own level, disk count and flags before running its
    // line.
    for (const ModifyCase &test : cases) {
        SCOPED_TRACE(test.line);
        sGUI_VOLUMESET &volume = cli.Volume(0, "Volume Set # 000", 0, test.level, test.disks);
        volume.gvsFlags = test.flags;
        const std::string output = Run(test.line, test.output.empty() ? 0 : 1);
        if (test.output.empty()) {
            EXPECT_EQ(output, kOk);
            EXPECT_EQ(cli.model->actions.size(), 1u);
        } else {
            EXPECT_EQ(output, test.output);
            EXPECT_TRUE(cli.model->actions.empty());
        }
    }
    // The loop leaves a plain Raid5 volume; a migrating state alone blocks even a name change.
    cli.model->volumes[0].gvsState = GUI_VOL_MIGRATING;
    EXPECT_EQ(Run("vsf modify vol=1 name=x", 1), "ErrMsg: VolumeSet Must Be In Normal State For Modification\n");
}

TEST_F(VsfTest, ModifySendsTheChangesOverThePresentSettings)
{
    // Unchanged settings come from the volume as it stands: the request is 0x61 with volume index
    // 0, the name padded to 16, 12 GB as 23437500 sectors little-endian, then twelve settings
    // bytes starting with the Raid5 level and with id 5 from the line.
    EXPECT_EQ(Run("vsf modify vol=1 name=Renamed stripe=16 tag=N id=5 capacity=12", 0), kOk);
    ASSERT_EQ(cli.model->actions.size(), 1u);
    Bytes expected = {0x61, 0};
    // Unlike the create request, the name here is padded with spaces, not zeros.
    const char name[] = "Renamed         ";
    expected.insert(expected.end(), name, name + 16);
    const uint64_t sectors = 23437500;  // 12 GB
    for (int i = 0; i < 8; ++i) {
        expected.push_back(static_cast<unsigned char>(sectors >> (8 * i)));
    }
    const Bytes settings = {GUI_LEVEL_RAID5, 2, 0, 5, 0, 0, 1, 4, 0, 0, 0, 0};
    expected.insert(expected.end(), settings.begin(), settings.end());
    EXPECT_EQ(cli.model->actions[0], expected);
}

TEST_F(VsfTest, ModifyRefusesATakenAddress)
{
    // Volume 1 on raid set 1 sits at id 1 and is also put in raid set 1's volume list.
    sGUI_VOLUMESET &other = cli.Volume(1, "Other", 1, GUI_LEVEL_RAID0, 2);
    other.gvsId = 1;
    cli.model->raidSets[1].grsVolumeCount = 1;
    cli.model->raidSets[1].grsVolumes[0] = 1;
    EXPECT_EQ(Run("vsf modify vol=1 id=1", 1), "ErrMsg: Duplicate Of Channel/ID/LUN\n");
    // A volume on both channels moving to one of them is no duplicate of itself.
    cli.model->volumes[0].gvsChannel = 2;
    EXPECT_EQ(Run("vsf modify vol=1 ch=0", 0), kOk);
}

const std::string kRule79(79, '=');
const std::string kRule43(43, '=');

TEST_F(VsfTest, InfoScreens)
{
    // Progress is in tenths of a percent: 455 shows as 45.5% and 50 as 5.0%. Cache mode 0 prints
    // Write Through.
    sGUI_VOLUMESET &init = cli.Volume(1, "Second", 1, GUI_LEVEL_RAID10, 2);
    init.gvsState = GUI_VOL_INITIALIZING;
    init.gvsProgress = 455;
    init.gvsId = 1;
    init.gvsCacheMode = 0;
    cli.model->raidSets[1].grsVolumeCount = 1;
    cli.model->raidSets[1].grsVolumes[0] = 1;
    sGUI_VOLUMESET &span = cli.Volume(2, "Span", 0, GUI_LEVEL_RAID5, 3);
    span.gvsFlags = GUI_VOL_SPANNING;
    span.gvsRaidSetCount = 2;
    span.gvsState = GUI_VOL_CHECKING;
    span.gvsProgress = 50;
    span.gvsLun = 2;
    // Volume 2 is listed under raid set 0 after volume 0, so the listing shows it as row 2 and
    // volume 1 as row 3; vol=N follows that listing order, so vol=3 is Second and vol=4 matches
    // nothing.
    cli.model->raidSets[0].grsVolumeCount = 2;
    cli.model->raidSets[0].grsVolumes[1] = 2;

    // A spanning Raid5 volume prints as Raid50 with an empty raid name, and its member count shows
    // as raid set count times disks, 2*3.
    EXPECT_EQ(Run("vsf info", 0),
              "  # Name             Raid Name       Level   Capacity Ch/Id/Lun  State         \n" + kRule79 + "\n" +
                  "  1 Volume Set # 000 Raid Set # 000  Raid5     10.0GB 00/00/00   Normal\n"
                  "  2 Span                             Raid50    10.0GB 00/00/02   Checking(5.0%)\n"
                  "  3 Second           Pair            Raid1+0   10.0GB 00/01/00   Initializing(45.5%)\n" +
                  kRule79 + "\n" + kOk);
    EXPECT_EQ(Run("vsf info vol=3", 0), "Volume Set Information \n" + kRule43 + "\n" +
                                            "Volume Set Name : Second          \n"
                                            "Raid Set Name   : Pair            \n"
                                            "Volume Capacity : 10.0GB\n"
                                            "SCSI Ch/Id/Lun  : 00/01/00\n"
                                            "Raid Level      : Raid1+0\n"
                                            "Stripe Size     : 64K\n"
                                            "Member Disks    : 2\n"
                                            "Cache Mode      : Write Through\n"
                                            "Tagged Queuing  : Enabled\n"
                                            "Volume State    : Initializing(45.5%)\n" +
                                            kRule43 + "\n" + kOk);
    const std::string spanDetail = Run("vsf info vol=2", 0);
    EXPECT_EQ(spanDetail.find("Raid Set Name"), std::string::npos);
    EXPECT_NE(spanDetail.find("Member Disks    : 2*3\n"), std::string::npos);
    EXPECT_EQ(Run("vsf info vol=4", 18), "GuiErrMsg<0x12>: No Such Device.\n");
    EXPECT_EQ(Run("vsf info vol=x", 1), "ErrMsg: Invalid Parameter.\n");
    // In JBOD mode the level column shows JBOD instead of the raid level.
    cli.model->sys.gsiJbodMode = 1;
    EXPECT_NE(Run("vsf info", 0).find("Volume Set # 000 Raid Set # 000  JBOD "), std::string::npos);
}

TEST_F(VsfTest, InfoStateTexts)
{
    const struct {
        uint32_t state;
        uint32_t degraded;
        uint32_t progress;
        const char *text;
    } cases[] = {
        {0, 1, 0, "Degraded"},
        {GUI_VOL_FAILED | GUI_VOL_REBUILDING, 0, 0, "Failed"},
        {GUI_VOL_REBUILDING, 0, 1000, "Rebuilding(100.0%)"},
        {GUI_VOL_MIGRATING, 0, 1, "Migrating(0.1%)"},
        {GUI_VOL_NEED_INIT, 0, 0, "Need Init"},
        {GUI_VOL_NEED_MIGRATE, 0, 0, "Need Migrate"},
        {GUI_VOL_NEED_REBUILD, 0, 0, "Need Rebuild"},
        {GUI_VOL_NEED_CHECK, 0, 0, "Need Check"},
        {0x40, 1, 0, "Degrade"},
        {0x40, 0, 0, "Unknown"},
    };
    // Every case writes all three fields of volume 0, so nothing carries over between cases.
    // Failed wins over Rebuilding when both bits are set, and 1000 prints as 100.0%. The unlisted
    // state 0x40 prints Degrade when degraded and Unknown otherwise, while state 0 with the
    // degraded count set prints Degraded.
    for (const auto &test : cases) {
        sGUI_VOLUMESET &volume = cli.model->volumes[0];
        volume.gvsState = test.state;
        volume.gvsDegraded = test.degraded;
        volume.gvsProgress = test.progress;
        EXPECT_NE(Run("vsf info vol=1", 0).find(std::string("Volume State    : ") + test.text + "\n"),
                  std::string::npos)
            << test.text;
    }
}

}  // namespace
