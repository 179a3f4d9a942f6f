// Identify string, system information, raid set, volume set and drive records
// as the engine returns them for the shipped profiles.
#include <gtest/gtest.h>

#include "lib/OrvStatus.h"
#include "tests/sim/SimTestSupport.h"
#include "wire/SystemInfo.h"
#include "wire/records/InfoRecords.h"
#include "wire/records/SetupRecords.h"

namespace {
// Expected system information and identify values for one shipped profile. The fields follow the
// order of each row in kProfiles.
struct sProfileFacts {
    const char *profile;
    const char *model;
    const char *product;
    uint8_t kind, channels, enclosures, board, network, raid6, raid50, maxRaidSets, maxVolumeSets;
    uint32_t eventCount;
};

// For example, the sata row reads kind 2, 16 channels, no enclosures, board 8, network, Raid6 and
// Raid50, 16 raid sets, 16 volume sets and 256 events. The sas row has no channels and 2
// enclosures instead.
const sProfileFacts kProfiles[] = {
    {"sata", "ORV-7151", "Orvan RAID Subsystem", 2, 16, 0, 8, 1, 1, 1, 16, 16, 256},
    {"sas", "ORV-9680", "Orvan RAID Subsystem", 3, 0, 2, 9, 1, 1, 1, 128, 128, 256},
    {"old", "ORV-9220", "Orvan RAID Subsystem", 1, 8, 0, 4, 0, 0, 0, 8, 16, 128},
    {"ext7105", "ORV-7105", "Orvan JBOD Subsystem", 2, 5, 0, 3, 0, 0, 0, 4, 8, 64},
    {"sata-newmon", "ORV-7141", "Orvan RAID Subsystem", 2, 8, 0, 1, 1, 1, 0, 8, 16, 256},
};

class ProfileInfoTest : public ::testing::TestWithParam<sProfileFacts> {};
}  // namespace

TEST_P(ProfileInfoTest, SystemInformationAndIdentifyString)
{
    const sProfileFacts &facts = GetParam();
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile(facts.profile, model));
    CSimEngine engine(model);

    sSYSTEM_INFO info = As<sSYSTEM_INFO>(Ask(engine, ORV_CMD_SYSINFO));
    EXPECT_EQ(Text(info.gsiControllerName, 8), facts.model);
    EXPECT_EQ(+info.gsiControllerType, facts.kind);
    // Unary + promotes byte fields to int, so gtest prints them as numbers rather than characters.
    EXPECT_EQ(+info.gsiIdeChannels, facts.channels);
    EXPECT_EQ(+info.gsiEnclosures, facts.enclosures);
    EXPECT_EQ(+info.gsiBoardType, facts.board);
    EXPECT_EQ(+info.gsiHasNetwork, facts.network);
    EXPECT_EQ(+info.gsiRaid6Support, facts.raid6);
    EXPECT_EQ(+info.gsiRaid50Support, facts.raid50);
    EXPECT_EQ(+info.gsiMaxRaidSets, facts.maxRaidSets);
    EXPECT_EQ(+info.gsiMaxVolumeSets, facts.maxVolumeSets);
    EXPECT_EQ(+info.gsiEventCount, facts.eventCount);
    // Event pages hold 16 entries each, so the event count must be a whole number of pages.
    EXPECT_EQ(info.gsiEventCount % 16, 0u);
    // Setup pages need firmware newer than V1.42.
    EXPECT_GT(Text(info.gsiFirmwareVersion, 5), std::string("V1.42"));

    sIDENTIFY_STRING id = As<sIDENTIFY_STRING>(Ask(engine, ORV_CMD_IDENTIFY));
    // Both product texts fill all 20 bytes, with no padding.
    EXPECT_EQ(std::string(id.idProduct, 20), facts.product);
    EXPECT_EQ(std::string(id.idModel, 8), facts.model);
}

// gtest test names allow only letters, digits and underscores, so '-' is removed; "sata-newmon"
// becomes "satanewmon".
INSTANTIATE_TEST_SUITE_P(Profiles, ProfileInfoTest, ::testing::ValuesIn(kProfiles), [](const auto &info) {
    std::string name = info.param.profile;
    std::erase(name, '-');
    return name;
});

TEST(InfoRecordsTest, SystemInformationCarriesIdentityAndNetwork)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    CSimEngine engine(model);
    sSYSTEM_INFO info = As<sSYSTEM_INFO>(Ask(engine, ORV_CMD_SYSINFO));
    EXPECT_EQ(Text(info.gsiSerialNumber, 16), "ORS7151X00000231");
    EXPECT_EQ(Text(info.gsiFirmwareVersion, 16), "V1.49 2010-12-02");
    EXPECT_EQ(std::vector<uint8_t>(info.gsiIpAddress, info.gsiIpAddress + 4),
              (std::vector<uint8_t>{192, 168, 10, 151}));
    EXPECT_EQ(std::vector<uint8_t>(info.gsiMacAddress, info.gsiMacAddress + 6),
              (std::vector<uint8_t>{0x06, 0xA0, 0xD5, 0x71, 0x51, 0x23}));
    EXPECT_EQ(+info.gsiMemorySize, 256u);
    EXPECT_EQ(+info.gsiMaxSataMode, 3);
}

TEST(InfoRecordsTest, RaidSetRecord)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    CSimEngine engine(model);
    sGUI_RAIDSET raid = As<sGUI_RAIDSET>(Ask(engine, ORV_CMD_RAIDSET_INFO, {0}));
    EXPECT_EQ(Text(raid.grsName, 16), "Raid Set # 000  ");
    // The smallest member size equals a member drive's capacity of 976773168 sectors.
    EXPECT_EQ(+raid.grsMinDiskSize, 976773168u);
    EXPECT_EQ(+raid.grsDegraded, 0u);
    EXPECT_EQ(+raid.grsMemberCount, 4);
    EXPECT_EQ(+raid.grsCurMemberCount, 4);
    EXPECT_EQ(std::vector<uint8_t>(raid.grsMembers, raid.grsMembers + 4), (std::vector<uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(+raid.grsState, GUI_RAIDSET_COMPLETE);
    EXPECT_EQ(+raid.grsVolumeCount, 1);
    EXPECT_EQ(+raid.grsVolumes[0], 0);
    // 300 GB of Raid5 over four members: 195312500 sectors each, rounded up to
    // 381470 units of 512 sectors, out of 1907760 units.
    EXPECT_EQ(+raid.grsFreeSegmentCount, 1);
    // 1907760 - 381470 = 1526290 units are free after the only volume.
    EXPECT_EQ(+raid.grsFreeSegments[0], 1907760u - 381470u);

    // Raid set numbers without a raid set read as zero records; numbers past
    // the controller's limit are refused.
    sGUI_RAIDSET none = As<sGUI_RAIDSET>(Ask(engine, ORV_CMD_RAIDSET_INFO, {1}));
    EXPECT_EQ(+none.grsMemberCount, 0);
    EXPECT_EQ(Ask(engine, ORV_CMD_RAIDSET_INFO, {16}).status, GUI_INVALID_PARAMETER);
    // A request with no raid set number byte is refused as well.
    EXPECT_EQ(Ask(engine, ORV_CMD_RAIDSET_INFO).status, GUI_INVALID_PARAMETER);
}

TEST(InfoRecordsTest, FreeSegmentsAroundVolumes)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    // Moving the volume to sector 1024 * 512 leaves 1024 free units in front of it.
    model.volumes[0].memberStart = 1024 * 512;
    CSimEngine engine(model);
    sGUI_RAIDSET raid = As<sGUI_RAIDSET>(Ask(engine, ORV_CMD_RAIDSET_INFO, {0}));
    // The free space is now split into two segments: 1024 units before the volume and 1907760 -
    // 381470 - 1024 = 1525266 after it.
    ASSERT_EQ(raid.grsFreeSegmentCount, 2);
    EXPECT_EQ(+raid.grsFreeSegments[0], 1024u);
    EXPECT_EQ(+raid.grsFreeSegments[1], 1907760u - 381470u - 1024u);
}

TEST(InfoRecordsTest, VolumeListBeyondSixteenContinuesAtOffset128)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sas", model));
    // The sas profile allows 128 volume sets. Volumes 1 to 17 join raid set 0 next to volume 0,
    // making 18.
    for (int v = 1; v <= 17; v++) {
        CSimVolume &vol = model.volumes[v];
        vol.exists = true;
        vol.raidSet = 0;
        vol.capacity = 2048;
        vol.memberSectors = 512;
        vol.memberStart = 500000000 + uint64_t(v) * 512;
        model.raidSets[0].volumes.push_back(v);
    }
    CSimEngine engine(model);
    sReply reply = Ask(engine, ORV_CMD_RAIDSET_INFO, {0});
    sGUI_RAIDSET raid = As<sGUI_RAIDSET>(reply);
    EXPECT_EQ(+raid.grsVolumeCount, 18);
    EXPECT_EQ(+raid.grsVolumes[15], 15);
    // grsVolumes holds the first 16 volume numbers. The 17th and 18th continue in the reply body
    // at offset 112 + 16 = 128.
    EXPECT_EQ(reply.body[112 + 16], 16);
    EXPECT_EQ(reply.body[112 + 17], 17);
    // RaidSetVolumeAt is expected to return the 18th volume from that continuation.
    EXPECT_EQ(RaidSetVolumeAt(raid, 17), 17);
}

TEST(InfoRecordsTest, VolumeSetRecord)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    CSimEngine engine(model);
    sGUI_VOLUMESET vol = As<sGUI_VOLUMESET>(Ask(engine, ORV_CMD_VOLSET_INFO, {0}));
    EXPECT_EQ(Text(vol.gvsName, 16), "Volume Set # 000");
    // 585937500 sectors of 512 bytes equal 300 GB.
    EXPECT_EQ(+vol.gvsCapacity, 585937500u);
    EXPECT_EQ(+vol.gvsStripeSize, 128u);
    EXPECT_EQ(+vol.gvsState, 0u);
    EXPECT_EQ(+vol.gvsDegraded, 0u);
    EXPECT_EQ(+vol.gvsChannel, 0);
    EXPECT_EQ(+vol.gvsId, 0);
    EXPECT_EQ(+vol.gvsLun, 0);
    EXPECT_EQ(+vol.gvsTagQueuing, 1);
    EXPECT_EQ(+vol.gvsCacheMode, 1);
    EXPECT_EQ(+vol.gvsSpeed, 3);
    EXPECT_EQ(+vol.gvsMemberDisks, 4);
    EXPECT_EQ(+vol.gvsRaidLevel, GUI_LEVEL_RAID5);
    EXPECT_EQ(+vol.gvsRaidSet, 0);
    EXPECT_EQ(+vol.gvsFlags, 0u);

    // A volume set number with no volume reads as a zero record. The sata limit of 16 makes 16 the
    // first number refused.
    EXPECT_EQ(As<sGUI_VOLUMESET>(Ask(engine, ORV_CMD_VOLSET_INFO, {1})).gvsCapacity, 0u);
    EXPECT_EQ(Ask(engine, ORV_CMD_VOLSET_INFO, {16}).status, GUI_INVALID_PARAMETER);
}

TEST(InfoRecordsTest, ChannelDriveRecords)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    CSimEngine engine(model);
    // For a channel controller the request carries the channel and then a byte that must be 0. A
    // second byte of 1, channel 16, or a missing byte are all refused.
    sGUI_PHY_DRV member = As<sGUI_PHY_DRV>(Ask(engine, ORV_CMD_DRIVE_INFO, {0, 0}));
    // The model name is 40 bytes, padded with spaces.
    EXPECT_EQ(Text(member.gpdModelName, 40), std::string("ORVD-500-SATA-A") + std::string(25, ' '));
    EXPECT_EQ(Text(member.gpdSerialNumber, 20).substr(0, 14), "OD000000030014");
    EXPECT_EQ(Text(member.gpdFirmwareRev, 8), "ORF5A7EA");
    EXPECT_EQ(+member.gpdCapacity, 976773168u);
    EXPECT_EQ(+member.gpdFlags, GUI_DRV_RAID_MEMBER | GUI_DRV_ASSIGNED);
    EXPECT_EQ(+member.gpdRaidSet, 0);
    EXPECT_EQ(+member.gpdSasAddress, 0u);
    EXPECT_EQ(+member.gpdAta.adTemperature, 34);
    EXPECT_EQ(+member.gpdAta.adSmart[0].dsaValue, 100);
    EXPECT_EQ(+member.gpdAta.adCalRetriesValue, 255);

    // Channel 4 is a hot spare and belongs to no raid set; channel 6 is a free drive.
    sGUI_PHY_DRV spare = As<sGUI_PHY_DRV>(Ask(engine, ORV_CMD_DRIVE_INFO, {4, 0}));
    EXPECT_EQ(+spare.gpdFlags, GUI_DRV_HOTSPARE);
    EXPECT_EQ(+spare.gpdRaidSet, GUI_NO_RAIDSET_INDEX);
    sGUI_PHY_DRV free = As<sGUI_PHY_DRV>(Ask(engine, ORV_CMD_DRIVE_INFO, {6, 0}));
    EXPECT_EQ(+free.gpdFlags, GUI_DRV_FREE);
    EXPECT_EQ(+free.gpdAta.adSmart[1].dsaValue, 97);
    EXPECT_EQ(+free.gpdAta.adSmart[3].dsaValue, 78);
    EXPECT_EQ(+free.gpdAta.adSmart[3].dsaThreshold, 30);

    // An empty channel reads with the low flag byte and the capacity both zero.
    sGUI_PHY_DRV empty = As<sGUI_PHY_DRV>(Ask(engine, ORV_CMD_DRIVE_INFO, {8, 0}));
    EXPECT_EQ(empty.gpdFlags & 0xFF, 0);
    EXPECT_EQ(+empty.gpdCapacity, 0u);
    EXPECT_EQ(Ask(engine, ORV_CMD_DRIVE_INFO, {16, 0}).status, GUI_INVALID_PARAMETER);
    EXPECT_EQ(Ask(engine, ORV_CMD_DRIVE_INFO, {0, 1}).status, GUI_INVALID_PARAMETER);
    EXPECT_EQ(Ask(engine, ORV_CMD_DRIVE_INFO, {0}).status, GUI_INVALID_PARAMETER);
}

TEST(InfoRecordsTest, SasDriveRecordsByEnclosureAndSlot)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sas", model));
    CSimEngine engine(model);
    // Request bytes: slot, then enclosure.
    sGUI_PHY_DRV sas = As<sGUI_PHY_DRV>(Ask(engine, ORV_CMD_DRIVE_INFO, {0, 0}));
    EXPECT_EQ(+sas.gpdFlags, GUI_DRV_RAID_MEMBER | GUI_DRV_ASSIGNED);
    EXPECT_EQ(+sas.gpdSasAddress, 0x506A0D5001A3F101u);
    EXPECT_EQ(+sas.gpdSas.sdRotationSpeed, 15000);
    EXPECT_EQ(+sas.gpdSas.sdTemperature, 38);

    // Slot 6 of enclosure 0 holds a SATA drive on the SAS controller.
    sGUI_PHY_DRV sata = As<sGUI_PHY_DRV>(Ask(engine, ORV_CMD_DRIVE_INFO, {6, 0}));
    EXPECT_EQ(+sata.gpdFlags, GUI_DRV_FREE | GUI_DRV_SATA_ON_SAS);
    EXPECT_EQ(+sata.gpdAta.adTemperature, 33);
    EXPECT_EQ(+sata.gpdCapacity, 1953525168u);

    sGUI_PHY_DRV second = As<sGUI_PHY_DRV>(Ask(engine, ORV_CMD_DRIVE_INFO, {2, 1}));
    EXPECT_EQ(Text(second.gpdSerialNumber, 16), "OD00000000009016");
    EXPECT_EQ(+second.gpdMediaErrors, 2u);
    EXPECT_EQ(+second.gpdFlags, GUI_DRV_FREE);

    // Enclosure 0 answers up to slot 11 and refuses slot 12. Enclosure 1 already refuses slot 8,
    // and enclosure 2 is past the two enclosures.
    EXPECT_EQ(As<sGUI_PHY_DRV>(Ask(engine, ORV_CMD_DRIVE_INFO, {11, 0})).gpdFlags, 0);
    EXPECT_EQ(Ask(engine, ORV_CMD_DRIVE_INFO, {12, 0}).status, GUI_INVALID_PARAMETER);
    EXPECT_EQ(Ask(engine, ORV_CMD_DRIVE_INFO, {8, 1}).status, GUI_INVALID_PARAMETER);
    EXPECT_EQ(Ask(engine, ORV_CMD_DRIVE_INFO, {0, 2}).status, GUI_INVALID_PARAMETER);

    // Raid set members are numbered over the enclosures in order.
    EXPECT_EQ(model.DeviceIndex({1, 2}), 14);
    sGUI_RAIDSET raid = As<sGUI_RAIDSET>(Ask(engine, ORV_CMD_RAIDSET_INFO, {0}));
    EXPECT_EQ(std::vector<uint8_t>(raid.grsMembers, raid.grsMembers + 4), (std::vector<uint8_t>{0, 1, 2, 3}));
}
