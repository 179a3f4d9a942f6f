// The volume placement helpers: free and taken SCSI addresses, volume
// numbering over the raid sets, raw capacities.
#include <gtest/gtest.h>

#include "tests/support/ModelTransport.h"

namespace {

// A SCSI channel, ID and LUN triple.
struct Address {
    unsigned char ch, id, lun;
};

struct FreeAddressCase {
    const char *what;
    // Volume v of the model gets the address at index v.
    std::vector<Address> taken;  // volumes 0, 1, ... at these addresses
    Address wanted;
    Address expected;
};

TEST(PlacementTest, FindsTheFirstFreeAddressFromTheWantedOne)
{
    // LUNs 2 to 7 on channel 0, ID 3 are all taken, so a search from (0, 3, 2) moves to ID 4. It
    // starts again at LUN 2, not 0.
    std::vector<Address> fullFromId3Lun2;
    for (unsigned char lun = 2; lun < 8; ++lun) {
        fullFromId3Lun2.push_back({0, 3, lun});
    }
    // A wanted field of 0xFF is searched from 0. A volume on channel 2 takes its address on both
    // channels. Wanted channel 2 returns (2, 0, 0) unchanged, even though that address is taken.
    // When nothing is free, the wanted address is kept. Addresses outside the table are ignored.
    const std::vector<FreeAddressCase> cases = {
        {"no volume sets", {}, {0xFF, 0xFF, 0xFF}, {0, 0, 0}},
        {"a volume on both channels takes the address on each", {{2, 0, 0}}, {0xFF, 0xFF, 0xFF}, {0, 0, 1}},
        {"inner loops restart at the wanted ID and LUN", fullFromId3Lun2, {0, 3, 2}, {0, 4, 2}},
        {"channel 1 wanted", {{1, 0, 0}}, {1, 0xFF, 0xFF}, {1, 0, 1}},
        {"channel 2 skips the search", {{2, 0, 0}}, {2, 0xFF, 0xFF}, {2, 0, 0}},
        {"nothing free keeps the wanted address", {{1, 15, 7}}, {1, 15, 7}, {1, 15, 7}},
        {"an address outside the table is ignored", {{0, 40, 9}, {5, 0, 0}}, {0xFF, 0xFF, 0xFF}, {0, 0, 0}},
    };
    for (const FreeAddressCase &test : cases) {
        SCOPED_TRACE(test.what);
        CliUnderTest cli;
        for (size_t v = 0; v < test.taken.size(); ++v) {
            sGUI_VOLUMESET &volume = cli.Volume(static_cast<int>(v), "V", 0, GUI_LEVEL_RAID5, 3);
            volume.gvsChannel = test.taken[v].ch;
            volume.gvsId = test.taken[v].id;
            volume.gvsLun = test.taken[v].lun;
        }
        Address got = test.wanted;
        // The search reads the wanted address from the three fields and writes its result back
        // into them.
        cli.GetFreeChIdLun(&got.ch, &got.id, &got.lun);
        EXPECT_EQ(got.ch, test.expected.ch);
        EXPECT_EQ(got.id, test.expected.id);
        EXPECT_EQ(got.lun, test.expected.lun);
    }
}

TEST(PlacementTest, FindsAddressesTaken)
{
    CliUnderTest cli;
    sGUI_VOLUMESET &both = cli.Volume(0, "Both", 0, GUI_LEVEL_RAID5, 3);
    both.gvsChannel = 2;
    sGUI_VOLUMESET &zero = cli.Volume(3, "Zero", 0, GUI_LEVEL_RAID5, 3);
    zero.gvsChannel = 0;
    zero.gvsId = 4;
    // The volume on channel 2 takes (1, 0, 0) as well as (0, 0, 0).
    EXPECT_TRUE(cli.CheckDuplicateOfChIdLun(1, 0, 0));
    EXPECT_TRUE(cli.CheckDuplicateOfChIdLun(0, 4, 0));
    EXPECT_FALSE(cli.CheckDuplicateOfChIdLun(1, 4, 0));
    EXPECT_FALSE(cli.CheckDuplicateOfChIdLun(2, 4, 0));
    // A volume set moving from both channels to one is not its own duplicate.
    EXPECT_FALSE(cli.CheckDuplicateOfChIdLun(0, 0, 0, 0));
    // A record whose in-use byte is clear does not take its address.
    cli.model->volumes[3].gvsReserved56[0] = 0;
    EXPECT_FALSE(cli.CheckDuplicateOfChIdLun(0, 4, 0));
}

TEST(PlacementTest, NumbersVolumeSetsOverTheRaidSets)
{
    CliUnderTest cli;
    // Volume numbers run from 1 across the raid sets in order: raid set 2 names 4 and 7, then raid
    // set 5 names 5. So 1 gives 4, 2 gives 7, 3 gives 5, and any number past the named volumes
    // gives -1.
    cli.RaidSet(2, "A", {0, 1, 2}, {4, 7});
    cli.RaidSet(5, "B", {3, 4, 5}, {5});
    EXPECT_EQ(cli.GetVolumeSetPhysicalLocation(1), 4);
    EXPECT_EQ(cli.GetVolumeSetPhysicalLocation(2), 7);
    EXPECT_EQ(cli.GetVolumeSetPhysicalLocation(3), 5);
    EXPECT_EQ(cli.GetVolumeSetPhysicalLocation(4), -1);
    EXPECT_EQ(cli.GetVolumeSetPhysicalLocation(0), -1);
    EXPECT_EQ(cli.GetVolumeSetPhysicalLocation(17), -1);  // above gsiMaxVolumeSets
}

TEST(PlacementTest, VolumeNumberingStaysInsideTheRaidSetRecord)
{
    CliUnderTest cli;
    cli.model->sys.gsiMaxVolumeSets = 255;
    sSYSTEM_INFO info{};
    // Refreshes the CLI's copy of the system information, so the raised volume limit of 255
    // applies.
    cli.OrvGetSysInfo(&info);
    sGUI_RAIDSET &raidSet = cli.RaidSet(0, "Big", {0, 1, 2}, {});
    raidSet.grsVolumeCount = 255;  // more than the record holds
    raidSet.grsVolumes2[143] = 9;  // the last volume the record can name
    // 160 is the last number the record can name, and it reads grsVolumes2[143]. 161 gives -1 even
    // though grsVolumeCount claims 255.
    EXPECT_EQ(cli.GetVolumeSetPhysicalLocation(160), 9);
    EXPECT_EQ(cli.GetVolumeSetPhysicalLocation(161), -1);
}

TEST(PlacementTest, RawCapacity)
{
    // With parity the raw size is capacity × members ÷ data members. RAID5 with 5 members gives
    // 1000 × 5 ÷ 4 = 1250, and RAID6 with 6 gives 1000 × 6 ÷ 4 = 1500. RAID10 doubles the
    // capacity. RAID0, pass-through and level 9 give 0.
    const struct {
        unsigned long long capacity;
        int level;
        int members;
        unsigned long long raw;
    } cases[] = {
        {1000, GUI_LEVEL_RAID5, 5, 1250},
        {1000, GUI_LEVEL_RAID6, 6, 1500},
        {1000, GUI_LEVEL_RAID10, 2, 2000},
        {1000, GUI_LEVEL_RAID3, 3, 1500},
        {1000, GUI_LEVEL_RAID0, 3, 0},
        {1000, GUI_LEVEL_PASSTHROUGH, 1, 0},
        // Too few members for the level: no division by zero or by a negative count.
        {1000, GUI_LEVEL_RAID5, 1, 0},
        {1000, GUI_LEVEL_RAID5, 0, 0},
        {1000, GUI_LEVEL_RAID6, 2, 0},
        {1000, GUI_LEVEL_RAID6, -1, 0},
        {1000, 9, 4, 0},
    };
    CliUnderTest cli;
    for (const auto &test : cases) {
        EXPECT_EQ(cli.CalculateRawCapacity(test.capacity, test.level, test.members), test.raw)
            << test.level << " with " << test.members;
    }
}

}  // namespace
