// An administrator's day with raid sets, hot spares and volume sets: orvcli
// run as a process against orvsim on the channel (sata) and the SAS profile,
// whole screens compared, refusals checked with their exit status, and the
// configuration kept across a restart of the controller with --state.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/CliOnSim.h"
#include "tests/support/ScratchDir.h"

namespace {

const std::string kOk = "GuiErrMsg<0x00>: Success.\n";
const std::string kRule79 = std::string(79, '=') + "\n";
const std::string kRule43 = std::string(43, '=') + "\n";
const std::string kVolumeHeader = "  # Name             Raid Name       Level   Capacity Ch/Id/Lun  State         \n";

struct DayProfile {
    const char *name;
    const char *pair;          // drv= of the new raid set
    const char *extra;         // the drive that expands it
    const char *spare;         // the profile's hot spare
    const char *tooLarge;      // a capacity the new raid set cannot hold
    std::string raidHeader;    // the raid-set list header
    std::string firstRaidSet;  // list line of the profile's raid set
    std::string dataPair;      // list line of the new raid set, empty
    std::string dataExpanded;  // list line of the new raid set after the expansion
    std::string dataDetail;    // detail lines of the new raid set, empty
    std::string firstVolume;   // list line of the profile's volume set
};

class ArrayDay : public ::testing::TestWithParam<DayProfile>, protected CliOnSim {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(directory.Path().empty());
        statePath = directory.File("state");
        StartSim();
    }
    void TearDown() override { sim.Stop(); }
    void StartSim()
    {
        ASSERT_TRUE(sim.Start(ORVSIM_PATH, {"--profile", GetParam().name, "--state", statePath})) << sim.Error();
    }

    // Waits for volume set number `vol` to reach the normal state.
    bool WaitNormal(const std::string &vol)
    {
        for (int i = 0; i < 300; i++) {
            if (Cli({"vsf", "info", "vol=" + vol}).output.find("Volume State    : Normal\n") != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    std::string RaidList(const std::vector<std::string> &lines)
    {
        std::string screen = GetParam().raidHeader + kRule79;
        for (const std::string &line : lines) {
            screen += line;
        }
        return screen + kRule79 + kOk;
    }
    std::string VolumeList(const std::vector<std::string> &lines)
    {
        std::string screen = kVolumeHeader + kRule79;
        for (const std::string &line : lines) {
            screen += line;
        }
        return screen + kRule79 + kOk;
    }
    static std::string VolumeDetail(const std::string &name, const std::string &capacity, const std::string &level,
                                    const std::string &stripe, int disks, const std::string &state)
    {
        return "Volume Set Information \n" + kRule43 + "Volume Set Name : " + name +
               std::string(16 - name.size(), ' ') +
               "\nRaid Set Name   : Data            \nVolume Capacity : " + capacity +
               "\nSCSI Ch/Id/Lun  : 00/00/01\nRaid Level      : " + level + "\nStripe Size     : " + stripe +
               "\nMember Disks    : " + std::to_string(disks) +
               "\nCache Mode      : Write Back\nTagged Queuing  : Enabled\nVolume State    : " + state + "\n" +
               kRule43 + kOk;
    }

    ScratchDir directory{"orv-array-day"};
    std::string statePath;
};

TEST_P(ArrayDay, RaidSetsHotSparesAndVolumeSets)
{
    const DayProfile &p = GetParam();
    const std::string spare = p.spare;
    const std::string initialRaid = RaidList({p.firstRaidSet});
    const std::string initialVolumes = VolumeList({p.firstVolume});
    Expect({"rsf", "info"}, initialRaid, 0);
    Expect({"vsf", "info"}, initialVolumes, 0);

    // A raid set of two free drives; members and the hot spare are refused.
    Expect({"rsf", "create", "drv=1", "name=Data"}, "ErrMsg: Drive 1 Is Not Available\n", 1);
    Expect({"rsf", "create", "drv=" + spare}, "ErrMsg: Drive " + spare + " Is Not Available\n", 1);
    Expect({"rsf", "create", std::string("drv=") + p.pair, "name=Data"}, kOk, 0);
    Expect({"rsf", "info"}, RaidList({p.firstRaidSet, p.dataPair}), 0);
    Expect({"rsf", "info", "raid=2"}, "Raid Set Information \n" + kRule43 + p.dataDetail + kRule43 + kOk, 0);

    // A volume set on it, after the refusals of level and capacity.
    Expect({"vsf", "create", "raid=2", "capacity=0.05", "level=1"}, "ErrMsg: Invalid Capacity\n", 1);
    Expect({"vsf", "create", "raid=2", "capacity=5000", "level=1"},
           "ErrMsg: No Enough Free Space To Create VolumeSet\n", 1);
    Expect({"vsf", "create", "raid=2", "capacity=4", "level=2"}, "ErrMsg: Unsupported Raid Level\n", 1);
    Expect({"vsf", "create", "raid=2", "capacity=4", "level=5"}, "ErrMsg: Raid5 Must Have At Least 3 Disks.\n", 1);
    Expect({"vsf", "create", "raid=2", "capacity=4", "level=1", "name=Web"}, kOk, 0);
    ProcessResult initializing = Cli({"vsf", "info"});
    EXPECT_EQ(
        initializing.output.rfind(kVolumeHeader + kRule79 + p.firstVolume +
                                      "  2 Web              Data            Raid1+0    4.0GB 00/00/01   Initializing(",
                                  0),
        0u)
        << initializing.output;
    // The controller refuses to expand a raid set while a volume set initialises.
    Expect({"rsf", "expand", "raid=2", std::string("drv=") + p.extra}, "GuiErrMsg<0x43>: VolumeSet Not Normal.\n", 67);
    ASSERT_TRUE(WaitNormal("2"));
    Expect({"vsf", "info"},
           VolumeList({p.firstVolume, "  2 Web              Data            Raid1+0    4.0GB 00/00/01   Normal\n"}), 0);
    Expect({"vsf", "info", "vol=2"}, VolumeDetail("Web", "4.0GB", "Raid1+0", "64K", 2, "Normal"), 0);

    // The configuration survives a restart of the controller.
    sim.Stop();
    StartSim();
    Expect({"vsf", "info", "vol=2"}, VolumeDetail("Web", "4.0GB", "Raid1+0", "64K", 2, "Normal"), 0);

    // A hot spare removed and added again.
    Expect({"rsf", "deletehs", "drv=" + spare}, kOk, 0);
    Expect({"rsf", "deletehs", "drv=" + spare}, "ErrMsg: Drive " + spare + " Is Not A HotSpare Disk\n", 1);
    Expect({"rsf", "createhs", "drv=" + spare}, kOk, 0);
    Expect({"rsf", "create", "drv=" + spare}, "ErrMsg: Drive " + spare + " Is Not Available\n", 1);

    // Expansion with a level and stripe migration, after the refused ones.
    const std::string extra = std::string("drv=") + p.extra;
    Expect({"rsf", "expand", "raid=2", extra, "vol=2", "newlevel=6"},
           "ErrMsg: Not Allow From Raid1 To Raid6.\n"
           "ErrMsg: Drives Were Insufficient For Expanding, At Least 2 Additional Drives Needed.\n",
           1);
    Expect({"rsf", "expand", "raid=2", extra, "vol=2", "newlevel=4"}, "ErrMsg: Unsupported Raid Level 4\n", 1);
    Expect({"rsf", "expand", "raid=2", extra, "vol=2", "newlevel=3", "newstripe=16"},
           "ErrMsg: RAID3 Is Not Allowed To Modify Stripe Size. Use Default.\n", 1);
    Expect({"rsf", "expand", "raid=2", extra, "vol=2", "newlevel=5", "newstripe=16"}, kOk, 0);
    EXPECT_NE(Cli({"vsf", "info", "vol=2"}).output.find("Volume State    : Migrating("), std::string::npos);
    ASSERT_TRUE(WaitNormal("2"));
    Expect({"vsf", "info", "vol=2"}, VolumeDetail("Web", "4.0GB", "Raid5", "16K", 3, "Normal"), 0);
    Expect({"rsf", "info"}, RaidList({p.firstRaidSet, p.dataExpanded}), 0);

    // Modification: a taken address and a capacity the controller cannot hold
    // are refused; a new name and a larger capacity are taken.
    Expect({"vsf", "modify", "vol=2", "lun=0"}, "ErrMsg: Duplicate Of Channel/ID/LUN\n", 1);
    Expect({"vsf", "modify", "vol=2", "capacity=4"}, "ErrMsg: New Capacity Must Be Greater Than Original Capacity\n",
           1);
    Expect({"vsf", "modify", "vol=2", std::string("capacity=") + p.tooLarge}, "GuiErrMsg<0x4B>: No Disk Space.\n", 75);
    Expect({"vsf", "modify", "vol=2", "name=WebData", "capacity=8"}, kOk, 0);
    Expect({"vsf", "check", "vol=2"}, "ErrMsg: Volume Must Be In Normal State For Consistency Check\n", 1);
    ASSERT_TRUE(WaitNormal("2"));
    Expect({"vsf", "info", "vol=2"}, VolumeDetail("WebData", "8.0GB", "Raid5", "16K", 3, "Normal"), 0);

    // A consistency check started and stopped.
    Expect({"vsf", "check", "vol=2"}, kOk, 0);
    EXPECT_NE(Cli({"vsf", "info", "vol=2"}).output.find("Volume State    : Checking("), std::string::npos);
    Expect({"vsf", "stopcheck"}, kOk, 0);
    Expect({"vsf", "info", "vol=2"}, VolumeDetail("WebData", "8.0GB", "Raid5", "16K", 3, "Normal"), 0);

    // The volume set and the raid set deleted: the day ends as it began.
    Expect({"vsf", "delete", "vol=9"}, "GuiErrMsg<0x12>: No Such Device.\n", 18);
    Expect({"vsf", "delete", "vol=2"}, kOk, 0);
    Expect({"rsf", "delete", "raid=2"}, kOk, 0);
    Expect({"rsf", "info"}, initialRaid, 0);
    Expect({"vsf", "info"}, initialVolumes, 0);
    sim.Stop();
    StartSim();
    Expect({"rsf", "info"}, initialRaid, 0);
}

// A Raid50 volume set striped over two raid sets: listed with its parts,
// protecting both raid sets until it is deleted as a whole.
TEST(ArrayRaid50, StripedOverTwoRaidSets)
{
    CliOnSim session;
    ASSERT_TRUE(session.Start({"--profile", "sata"})) << session.sim.Error();
    auto cli = [&session](const std::vector<std::string> &words) { return session.Cli(words); };
    EXPECT_EQ(cli({"rsf", "create", "drv=6~8", "name=Data"}).output, kOk);
    EXPECT_EQ(cli({"vsf", "create5060", "raid=1~9", "capacity=20", "level=50"}).output,
              "ErrMsg: Maximum Eight RaidSet Supported For Raid30/50/60.\n");
    EXPECT_EQ(cli({"vsf", "create5060", "raid=1,2", "capacity=20", "level=50", "name=Span"}).output, kOk);
    const std::string list = cli({"vsf", "info"}).output;
    EXPECT_EQ(list.rfind(kVolumeHeader + kRule79 +
                             "  1 Volume Set # 000 Raid Set # 000  Raid5    300.0GB 00/00/00   Normal\n"
                             "  2 Span             Raid Set # 000  Raid5     10.0GB 00/00/01   Normal\n"
                             "  3 Span                             Raid50    20.0GB 00/00/01   Initializing(",
                         0),
              0u)
        << list;
    EXPECT_NE(list.find("  4 Span             Data            Raid5     10.0GB 00/00/01   Normal\n"), std::string::npos)
        << list;
    EXPECT_EQ(cli({"rsf", "delete", "raid=2"}).output, "ErrMsg: Please Delete Raid30/50/60 Volume First\n");
    EXPECT_EQ(cli({"rsf", "expand", "raid=1", "drv=5"}).output,
              "ErrMsg: Cannot Expand RaidSet Conatins Raid30/50/60 Volume\n");
    EXPECT_EQ(cli({"vsf", "delete", "vol=2"}).output, "ErrMsg: Please Delete Raid30/50/60 Volume First\n");
    EXPECT_NE(cli({"vsf", "info", "vol=3"}).output.find("Member Disks    : 2*4\n"), std::string::npos);
    EXPECT_EQ(cli({"vsf", "delete", "vol=3"}).output, kOk);
    EXPECT_EQ(cli({"rsf", "delete", "raid=2"}).output, kOk);
    EXPECT_EQ(cli({"vsf", "info"}).output,
              kVolumeHeader + kRule79 + "  1 Volume Set # 000 Raid Set # 000  Raid5    300.0GB 00/00/00   Normal\n" +
                  kRule79 + kOk);
}

const std::string kChannelHeader = " #  Name             Disks TotalCap  FreeCap DiskChannels       State          \n";
const std::string kSasHeader = " #  Name             Disks TotalCap  FreeCap MinDiskCap         State          \n";

INSTANTIATE_TEST_SUITE_P(
    Profiles, ArrayDay,
    ::testing::Values(DayProfile{"sata", "6~7", "8", "5", "1600", kChannelHeader,
                                 " 1  Raid Set # 000       4 2000.4GB 1600.4GB 1234               Normal\n",
                                 " 2  Data                 2 1500.3GB 1500.3GB 67                 Normal\n",
                                 " 2  Data                 3 2250.5GB 2244.5GB 678                Normal\n",
                                 "Raid Set Name        : Data            \n"
                                 "Member Disks         : 2\n"
                                 "Total Raw Capacity   : 1500.3GB\n"
                                 "Free Raw Capacity    : 1500.3GB\n"
                                 "Min Member Disk Size : 750.2GB\n"
                                 "Raid Set State       : Normal\n",
                                 "  1 Volume Set # 000 Raid Set # 000  Raid5    300.0GB 00/00/00   Normal\n"},
                      DayProfile{"sas", "13,14", "15", "5", "300", kSasHeader,
                                 " 1  Raid Set # 000       4 1200.0GB  533.3GB    300.0GB         Normal\n",
                                 " 2  Data                 2  293.6GB  293.6GB    146.8GB         Normal\n",
                                 " 2  Data                 3  440.4GB  434.4GB    146.8GB         Normal\n",
                                 "Raid Set Name        : Data            \n"
                                 "Member Disks         : 2\n"
                                 "Total Raw Capacity   : 293.6GB\n"
                                 "Free Raw Capacity    : 293.6GB\n"
                                 "Min Member Disk Size : 146.8GB\n"
                                 "Raid Set State       : Normal\n",
                                 "  1 Volume Set # 000 Raid Set # 000  Raid5    500.0GB 00/00/00   Normal\n"}),
    [](const ::testing::TestParamInfo<DayProfile> &info) { return std::string(info.param.name); });

}  // namespace
