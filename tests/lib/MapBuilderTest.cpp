// Device, raid set and volume set maps: the walks, their order, the SAS bit
// maps, and the 128-entry bound.
#include <gtest/gtest.h>

#include <memory>

#include "tests/lib/InfoReplies.h"

namespace {

using namespace info_test;

// Memory channel request for a bit map: code length, "PeLvOrUn", sub-function, zeros.
Bytes BitMapRequest(unsigned char function, unsigned char checksum)
{
    // The frame is 525 parameter bytes plus 7 frame bytes; past the copied head everything is
    // zero. The checksum is supplied by each caller rather than computed, so a change to this
    // layout needs new checksums in the tests.
    Bytes frame(525 + 7, 0);
    const Bytes head{0x5E, 0x01, 0x61, 0x0E, 0x02, 0x1F, 0x08, 'P', 'e', 'L', 'v', 'O', 'r', 'U', 'n', function};
    std::copy(head.begin(), head.end(), frame.begin());
    frame.back() = checksum;
    return frame;
}

// Expected requests are built with OrvBuildRequest itself, which adds 7 bytes around the
// parameters.
Bytes Frame(unsigned char cmd, Bytes params)
{
    Bytes frame(params.size() + 7);
    OrvBuildRequest(frame.data(), cmd, params.data(), static_cast<int>(params.size()));
    return frame;
}

// An enclosure property body with the type at offset 28 and the slot count at offset 30. In these
// tests types 1 to 3 make the builder walk the slots, and type 0 makes it skip them.
Bytes PropertyOfType(uint8_t type, uint8_t slots)
{
    Bytes body(64, 0);
    body[28] = type;
    body[30] = slots;
    return body;
}

template <typename Map> std::unique_ptr<Map> NewMap()
{
    auto map = std::make_unique<Map>();
    // Filling the map with 0xAA shows which entries the builder cleared or wrote, and which it
    // left alone.
    std::memset(map.get(), 0xAA, sizeof(Map));
    return map;
}

TEST(MapBuilderTest, ChannelDeviceMapListsEmptyChannels)
{
    Controller ctrl(Shape{2, 4, 0, 16, 16});
    ctrl.Script({FakeTransport::Reply(DriveBody("Disk A", GUI_DRV_FREE)), FakeTransport::Reply(DriveBody("", 0)),
                 FakeTransport::Reply(DriveBody("Disk C", GUI_DRV_RAID_MEMBER)),
                 FakeTransport::Reply(DriveBody("", 0))});
    auto map = NewMap<_DRV_MAP>();
    ASSERT_EQ(ctrl.lib.OrvHelpBuildDeviceMap(map.get()), ORV_SUCCESS);
    ASSERT_EQ(Val(map->dmCount), 4u);
    for (unsigned c = 0; c < 4; ++c) {
        // Each slot is read with request 0x22, slot c and 0. An empty drive reply still gets an
        // entry, with flags 0.
        EXPECT_EQ(ctrl.Request(c), Frame(0x22, {static_cast<unsigned char>(c), 0}));
        EXPECT_EQ(map->dmEntries[c].dmeEnclosure, 0);
        EXPECT_EQ(map->dmEntries[c].dmeSlot, c);
    }
    EXPECT_EQ(std::string(map->dmEntries[2].dmeDrive.gpdModelName), "Disk C");
    EXPECT_EQ(Val(map->dmEntries[1].dmeDrive.gpdFlags), 0);
    // Entries past dmCount are zero and not 0xAA, so the builder clears the whole map before the
    // walk.
    EXPECT_EQ(map->dmEntries[4].dmeSlot, 0);  // the whole map was cleared
    EXPECT_EQ(Val(map->dmEntries[127].dmeDrive.gpdCapacity), 0u);

    // A failure other than an empty channel ends the walk.
    ctrl.Script({FakeTransport::Reply(DriveBody("Disk A", GUI_DRV_FREE)), FakeTransport::Result(IF_REPLY_TIMEOUT)});
    EXPECT_EQ(ctrl.lib.OrvHelpBuildDeviceMap(map.get()), ORV_REPLY_TIMEOUT);
    EXPECT_EQ(Val(map->dmCount), 1u);
}

TEST(MapBuilderTest, SasDeviceMapWalksTheEnclosures)
{
    Controller ctrl(Shape{3, 0, 3, 16, 16});
    // The walk here is: enclosure 0 of type 2 with 3 slots, then slot 0, a refused slot 1 and an
    // empty slot 2, then enclosure 1 of type 0, then enclosure 2 of type 3 with one slot. That
    // makes 7 requests and 4 entries.
    ctrl.Script({FakeTransport::Reply(PropertyOfType(2, 3)), FakeTransport::Reply(DriveBody("SAS 0", GUI_DRV_FREE)),
                 Status(0x46),                                // refused: listed, zeroed
                 FakeTransport::Reply(DriveBody("", 0)),      // empty slot, listed
                 FakeTransport::Reply(PropertyOfType(0, 8)),  // no drive slots
                 FakeTransport::Reply(PropertyOfType(3, 1)),
                 FakeTransport::Reply(DriveBody("SAS 2", GUI_DRV_HOTSPARE))});
    auto map = NewMap<_DRV_MAP>();
    ASSERT_EQ(ctrl.lib.OrvHelpBuildDeviceMap(map.get()), ORV_SUCCESS);
    EXPECT_EQ(ctrl.Request(0), Frame(0x1B, {0, 0}));
    // The drive request's parameters are slot then enclosure, so {0, 2} is slot 0 of enclosure 2.
    EXPECT_EQ(ctrl.Request(2), Frame(0x22, {1, 0}));  // slot, then enclosure
    EXPECT_EQ(ctrl.Request(4), Frame(0x1B, {1, 0}));
    EXPECT_EQ(ctrl.Request(6), Frame(0x22, {0, 2}));
    EXPECT_EQ(ctrl.RequestCount(), 7u);
    // Every slot keeps its place, so the drive numbers stay those of the slots.
    ASSERT_EQ(Val(map->dmCount), 4u);
    for (unsigned s = 0; s < 3; ++s) {
        EXPECT_EQ(map->dmEntries[s].dmeSlot, s);
    }
    EXPECT_EQ(Val(map->dmEntries[1].dmeDrive.gpdFlags), 0);
    EXPECT_EQ(Val(map->dmEntries[2].dmeDrive.gpdFlags), 0);
    EXPECT_EQ(map->dmEntries[3].dmeEnclosure, 2);
    EXPECT_EQ(std::string(map->dmEntries[3].dmeDrive.gpdModelName), "SAS 2");

    // A slot whose reply did not come, or came broken, ends the walk with its
    // status: leaving it out would move every later drive number onto another disk.
    for (int failure : {IF_REPLY_TIMEOUT, IF_RECV_FAILED}) {
        ctrl.Script({FakeTransport::Reply(PropertyOfType(2, 3)), FakeTransport::Reply(DriveBody("SAS 0", GUI_DRV_FREE)),
                     FakeTransport::Result(failure), FakeTransport::Reply(DriveBody("SAS 2", GUI_DRV_FREE))});
        // Either failure on slot 1 ends the walk with a non-success status. The count keeps only
        // slot 0.
        EXPECT_NE(ctrl.lib.OrvHelpBuildDeviceMap(map.get()), ORV_SUCCESS) << failure;
        EXPECT_EQ(Val(map->dmCount), 1u) << failure;
        ctrl.lib.OrvClearTimedOut();
    }
    ctrl.Script({FakeTransport::Reply(PropertyOfType(2, 3)), FakeTransport::Reply(DriveBody("SAS 0", GUI_DRV_FREE)),
                 FakeTransport::Bytes({0x5E, 0x01, 0x61, 0x01, 0x00, 0x41, 0x00})});  // wrong checksum
    EXPECT_EQ(ctrl.lib.OrvHelpBuildDeviceMap(map.get()), ORV_INVALID_DATA);
    EXPECT_EQ(Val(map->dmCount), 1u);

    // A property that cannot be read ends the walk with its status.
    ctrl.Script({Status(0x4F)});
    // The refused property comes back as the status, and no entry is made.
    EXPECT_EQ(ctrl.lib.OrvHelpBuildDeviceMap(map.get()), GUI_INTERNAL_ERROR);
    EXPECT_EQ(Val(map->dmCount), 0u);
}

TEST(MapBuilderTest, ChannelRaidSetMapSkipsAbsentRaidSets)
{
    Controller ctrl(Shape{2, 8, 0, 4, 16});
    ctrl.Script({FakeTransport::Reply(RaidSetBody("R0", 2, {})), FakeTransport::Reply(RaidSetBody("", 0, {})),
                 FakeTransport::Reply(RaidSetBody("R2", 3, {})), FakeTransport::Reply(RaidSetBody("", 0, {}))});
    auto map = NewMap<_RAID_MAP>();
    ASSERT_EQ(ctrl.lib.OrvHelpBuildRaidSetMap(map.get()), ORV_SUCCESS);
    for (unsigned r = 0; r < 4; ++r) {
        // Every raid set from 0 to 3 is asked for with request 0x20, but the absent ones get no
        // entry. rmeRaidSet keeps the raid-set number, not the entry's index.
        EXPECT_EQ(ctrl.Request(r), Frame(0x20, {static_cast<unsigned char>(r)}));
    }
    ASSERT_EQ(Val(map->rmCount), 2u);
    EXPECT_EQ(Val(map->rmEntries[0].rmeRaidSet), 0u);
    EXPECT_EQ(Val(map->rmEntries[1].rmeRaidSet), 2u);
    EXPECT_EQ(std::string(map->rmEntries[1].rmeRecord.grsName), "R2");

    // No raid set at all: an empty map and success.
    ctrl.Script({FakeTransport::Reply(RaidSetBody("", 0, {}))});
    // repeatLast makes the transport answer every request with the last answer, so every raid set
    // reads as absent.
    ctrl.transport->repeatLast = true;
    EXPECT_EQ(ctrl.lib.OrvHelpBuildRaidSetMap(map.get()), ORV_SUCCESS);
    EXPECT_EQ(Val(map->rmCount), 0u);

    ctrl.transport->repeatLast = false;
    // The refusal on raid set 1 ends the walk with its status, and raid set 0 stays counted.
    ctrl.Script({FakeTransport::Reply(RaidSetBody("R0", 2, {})), Status(0x4C)});
    EXPECT_EQ(ctrl.lib.OrvHelpBuildRaidSetMap(map.get()), GUI_CHECKSUM_ERROR);
    EXPECT_EQ(Val(map->rmCount), 1u);
}

TEST(MapBuilderTest, SasRaidSetMapReadsOnlyTheRaidSetsOfItsBitMap)
{
    Controller ctrl(Shape{3, 0, 1, 12, 16});
    // Bits 1 and 9, and bit 13 beyond the controller's raid-set count.
    ctrl.Script({FakeTransport::Reply({0x02, 0x22}), FakeTransport::Reply(RaidSetBody("R1", 2, {})),
                 FakeTransport::Reply(RaidSetBody("R9", 2, {}))});
    auto map = NewMap<_RAID_MAP>();
    ASSERT_EQ(ctrl.lib.OrvHelpBuildRaidSetMap(map.get()), ORV_SUCCESS);
    EXPECT_EQ(ctrl.Request(0), BitMapRequest(0x04, 0x36));
    EXPECT_EQ(ctrl.Request(1), Frame(0x20, {1}));
    EXPECT_EQ(ctrl.Request(2), Frame(0x20, {9}));
    EXPECT_EQ(ctrl.RequestCount(), 3u);
    ASSERT_EQ(Val(map->rmCount), 2u);
    EXPECT_EQ(Val(map->rmEntries[1].rmeRaidSet), 9u);

    ctrl.Script({Status(0x48)});
    // A refused bit map ends the walk before any raid set is read.
    EXPECT_EQ(ctrl.lib.OrvHelpBuildRaidSetMap(map.get()), GUI_UNSUPPORTED_COMMAND);
    EXPECT_EQ(Val(map->rmCount), 0u);

    // A bit map shorter than the raid-set count lists nothing beyond its end.
    Controller wide(Shape{3, 0, 1, 255, 16});
    // Reply byte 0x80 gives raid set 7 only. Nothing is read past the map's single byte, although
    // the shape allows 255.
    wide.Script({FakeTransport::Reply({0x80}), FakeTransport::Reply(RaidSetBody("R7", 2, {}))});
    ASSERT_EQ(wide.lib.OrvHelpBuildRaidSetMap(map.get()), ORV_SUCCESS);
    EXPECT_EQ(Val(map->rmCount), 1u);
    EXPECT_EQ(wide.RequestCount(), 2u);
}

TEST(MapBuilderTest, ChannelVolumeMapIsGroupedByRaidSet)
{
    Bytes many(17);
    for (int k = 0; k < 16; ++k) {
        many[k] = static_cast<unsigned char>(20 + k);
    }
    many[16] = 40;  // the 17th volume set, from offset 128 of the record
    Controller ctrl(Shape{2, 8, 0, 3, 64});
    // Raid set 0 lists volume sets 5 and 1, and the map keeps that order rather than sorting. Raid
    // set 1 is absent, and raid set 2 lists the 17 from the many vector.
    std::deque<FakeTransport::Answer> answers{
        FakeTransport::Reply(RaidSetBody("R0", 2, {5, 1})), FakeTransport::Reply(VolumeBody("V5", 100)),
        FakeTransport::Reply(VolumeBody("V1", 100)), FakeTransport::Reply(RaidSetBody("", 0, {})),
        FakeTransport::Reply(RaidSetBody("R2", 3, many))};
    for (int k = 0; k < 17; ++k) {
        // An absent volume set among them is skipped.
        answers.push_back(FakeTransport::Reply(VolumeBody("V", k == 3 ? 0 : 100)));
    }
    ctrl.transport->answers = answers;
    auto map = NewMap<_VOL_MAP>();
    ASSERT_EQ(ctrl.lib.OrvHelpBuildVolumeSetMap(map.get()), ORV_SUCCESS);
    EXPECT_EQ(ctrl.Request(0), Frame(0x20, {0}));
    EXPECT_EQ(ctrl.Request(1), Frame(0x21, {5}));
    EXPECT_EQ(ctrl.Request(2), Frame(0x21, {1}));
    EXPECT_EQ(ctrl.Request(3), Frame(0x20, {1}));
    EXPECT_EQ(ctrl.Request(4), Frame(0x20, {2}));
    EXPECT_EQ(ctrl.Request(5), Frame(0x21, {20}));
    EXPECT_EQ(ctrl.Request(21), Frame(0x21, {40}));
    // 3 raid-set requests, 2 volume-set requests for raid set 0 and 17 for raid set 2 make 22.
    EXPECT_EQ(ctrl.RequestCount(), 22u);
    ASSERT_EQ(Val(map->vmCount), 2u + 16u);
    EXPECT_EQ(Val(map->vmEntries[0].vmeVolumeSet), 5u);
    EXPECT_EQ(Val(map->vmEntries[1].vmeVolumeSet), 1u);
    EXPECT_EQ(Val(map->vmEntries[2].vmeVolumeSet), 20u);
    EXPECT_EQ(Val(map->vmEntries[5].vmeVolumeSet), 24u);  // 23 was absent
    EXPECT_EQ(Val(map->vmEntries[17].vmeVolumeSet), 40u);

    ctrl.Script({FakeTransport::Reply(RaidSetBody("R0", 2, {5, 1})), FakeTransport::Result(IF_RECV_FAILED)});
    // A receive failure on volume set 5 comes back as ORV_READ_FAILED. No entry is kept, since the
    // count is still 0.
    EXPECT_EQ(ctrl.lib.OrvHelpBuildVolumeSetMap(map.get()), ORV_READ_FAILED);
    EXPECT_EQ(Val(map->vmCount), 0u);
}

TEST(MapBuilderTest, SasVolumeMapListsTheFirstBitMapFirstAndEachVolumeOnce)
{
    Controller ctrl(Shape{3, 0, 1, 16, 16});
    // Byte 0x24 has bits 2 and 5, and byte 0xA0 has bits 5 and 7. Volume set 5 appears in both
    // maps but is read once, so only 7 is read after the second map.
    ctrl.Script({FakeTransport::Reply({0x24}),  // map A: 2 and 5
                 FakeTransport::Reply(VolumeBody("V2", 10)), FakeTransport::Reply(VolumeBody("V5", 10)),
                 FakeTransport::Reply({0xA0}),  // map B: 5 and 7
                 FakeTransport::Reply(VolumeBody("V7", 10))});
    auto map = NewMap<_VOL_MAP>();
    ASSERT_EQ(ctrl.lib.OrvHelpBuildVolumeSetMap(map.get()), ORV_SUCCESS);
    EXPECT_EQ(ctrl.Request(0), BitMapRequest(0x06, 0x38));
    EXPECT_EQ(ctrl.Request(3), BitMapRequest(0x05, 0x37));
    EXPECT_EQ(ctrl.Request(4), Frame(0x21, {7}));
    EXPECT_EQ(ctrl.RequestCount(), 5u);
    ASSERT_EQ(Val(map->vmCount), 3u);
    EXPECT_EQ(Val(map->vmEntries[0].vmeVolumeSet), 2u);
    EXPECT_EQ(Val(map->vmEntries[1].vmeVolumeSet), 5u);
    EXPECT_EQ(Val(map->vmEntries[2].vmeVolumeSet), 7u);
    EXPECT_EQ(std::string(map->vmEntries[2].vmeRecord.gvsName), "V7");
}

// Every map stops at 128 entries on a controller that reports more.
TEST(MapBuilderTest, MapsHoldAtMost128Entries)
{
    {
        Controller ctrl(Shape{2, 255, 0, 16, 16});
        ctrl.Script({FakeTransport::Reply(DriveBody("D", GUI_DRV_FREE))});
        // A shape with 255 slots stops after 128 requests, so the cap also limits what is asked
        // and not just what is stored.
        ctrl.transport->repeatLast = true;
        auto map = NewMap<_DRV_MAP>();
        EXPECT_EQ(ctrl.lib.OrvHelpBuildDeviceMap(map.get()), ORV_SUCCESS);
        EXPECT_EQ(Val(map->dmCount), 128u);
        EXPECT_EQ(ctrl.RequestCount(), 128u);
        EXPECT_EQ(map->dmEntries[127].dmeSlot, 127);
    }
    {
        // 100 slots of enclosure 0 plus 28 of enclosure 1 make 128, which ends on enclosure 1,
        // slot 27.
        Controller ctrl(Shape{3, 0, 2, 16, 16});
        std::deque<FakeTransport::Answer> answers{FakeTransport::Reply(PropertyOfType(1, 100))};
        for (int s = 0; s < 100; ++s) {
            answers.push_back(FakeTransport::Reply(DriveBody("D", GUI_DRV_FREE)));
        }
        answers.push_back(FakeTransport::Reply(PropertyOfType(1, 100)));
        answers.push_back(FakeTransport::Reply(DriveBody("D", GUI_DRV_FREE)));
        ctrl.transport->answers = answers;
        ctrl.transport->repeatLast = true;
        auto map = NewMap<_DRV_MAP>();
        EXPECT_EQ(ctrl.lib.OrvHelpBuildDeviceMap(map.get()), ORV_SUCCESS);
        EXPECT_EQ(Val(map->dmCount), 128u);
        EXPECT_EQ(map->dmEntries[127].dmeEnclosure, 1);
        EXPECT_EQ(map->dmEntries[127].dmeSlot, 27);
    }
    {
        Controller ctrl(Shape{2, 8, 0, 255, 255});
        ctrl.Script({FakeTransport::Reply(RaidSetBody("R", 2, {}))});
        ctrl.transport->repeatLast = true;
        auto map = NewMap<_RAID_MAP>();
        EXPECT_EQ(ctrl.lib.OrvHelpBuildRaidSetMap(map.get()), ORV_SUCCESS);
        EXPECT_EQ(Val(map->rmCount), 128u);
        EXPECT_EQ(Val(map->rmEntries[127].rmeRaidSet), 127u);
    }
    {
        Controller ctrl(Shape{3, 0, 1, 255, 255});
        // 32 bytes of 0xFF set 256 bits. The walk stops at 128 entries regardless.
        ctrl.Script({FakeTransport::Reply(Bytes(32, 0xFF)), FakeTransport::Reply(VolumeBody("V", 1))});
        ctrl.transport->repeatLast = true;
        auto map = NewMap<_VOL_MAP>();
        EXPECT_EQ(ctrl.lib.OrvHelpBuildVolumeSetMap(map.get()), ORV_SUCCESS);
        EXPECT_EQ(Val(map->vmCount), 128u);
    }
    {
        // A raid set claiming 255 volume sets, each of which answers.
        Controller ctrl(Shape{2, 8, 0, 1, 255});
        Bytes volumes(160);
        for (size_t k = 0; k < volumes.size(); ++k) {
            volumes[k] = static_cast<unsigned char>(k);
        }
        Bytes raidSet = RaidSetBody("R", 2, volumes);
        // Byte 63 of the record is raised to 255, the claim described above, while the list holds
        // the 160 numbers 0 to 159. With the cap, entry 127 is volume set 127.
        raidSet[63] = 255;
        ctrl.Script({FakeTransport::Reply(raidSet), FakeTransport::Reply(VolumeBody("V", 1))});
        ctrl.transport->repeatLast = true;
        auto map = NewMap<_VOL_MAP>();
        EXPECT_EQ(ctrl.lib.OrvHelpBuildVolumeSetMap(map.get()), ORV_SUCCESS);
        EXPECT_EQ(Val(map->vmCount), 128u);
        EXPECT_EQ(Val(map->vmEntries[127].vmeVolumeSet), 127u);
    }
}

TEST(MapBuilderTest, MissingMapIsAParameterError)
{
    Controller ctrl;
    // A null map is refused before any request, as the count of 0 confirms.
    EXPECT_EQ(ctrl.lib.OrvHelpBuildDeviceMap(nullptr), ORV_PARAMETER_ERROR);
    EXPECT_EQ(ctrl.lib.OrvHelpBuildRaidSetMap(nullptr), ORV_PARAMETER_ERROR);
    EXPECT_EQ(ctrl.lib.OrvHelpBuildVolumeSetMap(nullptr), ORV_PARAMETER_ERROR);
    EXPECT_EQ(ctrl.RequestCount(), 0u);
}

}  // namespace
