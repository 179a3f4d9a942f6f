// The simulated controller's array configuration: what it refuses and with
// which status, how an accepted request changes the model and its event log,
// and background work on a clock that moves only when the test says so.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/OrvStatus.h"
#include "sim/engine/SimArray.h"
#include "sim/model/SimRecords.h"
#include "sim/store/SimState.h"
#include "tests/sim/SimTestSupport.h"
#include "wire/records/ArrayRecords.h"

namespace {

using Params = std::vector<uint8_t>;

// Copies the raw bytes of a request record, so the record's in-memory layout is exactly what the
// engine receives as parameters.
template <typename T> Params Bytes(const T &record)
{
    const auto *p = reinterpret_cast<const uint8_t *>(&record);
    return Params(p, p + sizeof record);
}

Params MaskParams(uint32_t mask, const char *name = nullptr)
{
    // Each set bit in crrDriveMask picks one channel: 0xE0 is bits 5, 6 and 7, the three free
    // drives of the sata profile.
    _CREATE_RAIDSET_REQ req{};
    req.crrDriveMask = mask;
    // The name field is 16 bytes padded with spaces and has no terminator. "Data" is copied over
    // the first four bytes, so the controller reports "Data            ", as the create test
    // expects.
    memset(req.crrName, ' ', 16);
    if (name != nullptr) {
        memcpy(req.crrName, name, strlen(name));
    } else {
        // A zero first byte stands for no name. The create test shows the controller then supplies
        // "Raid Set # 001".
        req.crrName[0] = 0;
    }
    return Bytes(req);
}

_CREATE_VOLSET_REQ VolumeRequest(uint8_t raidSet, double gigabytes, uint8_t level, uint8_t id)
{
    // Builds a request that passes every check, so each refusal case changes one argument. Level,
    // ID and capacity vary, and the other settings stay fixed.
    _CREATE_VOLSET_REQ req{};
    req.cvrRaidSet = raidSet;
    // Exactly 16 bytes, space padded like the raid set name, with no terminator.
    memcpy(req.cvrName, "Work            ", 16);
    req.cvrSectors = OrvCapacityToSectors(gigabytes);
    // Only the first entry (the raid level) and the fourth (the ID) are varied by callers. The
    // ModifyVolume test uses the same list with ID 1.
    req.cvrSettings = {level, 4, 0, id, 0, 1, 1, 4};
    req.cvrFlags = 1;
    return req;
}

// The sata profile: raid set 0 on channels 0 to 3 with a 300 GB Raid5 volume
// set 0 at 0/0/0; channel 4 a hot spare; channels 5 to 7 free; 8 to 15 empty.
class ArrayCommandsTest : public ::testing::Test {
protected:
    // Every test starts from the sata profile described above.
    void SetUp() override { LoadProfile("sata", model); }

    // Sends one framed request through the engine and keeps only the status, which is all the
    // refusal tables compare.
    uint8_t Status(uint8_t cmd, const Params &params) { return Ask(engine, cmd, params).status; }
    // Channels are addressed on enclosure 0.
    uint16_t Flags(uint8_t channel) { return SimDriveRecord(model, {0, channel}).gpdFlags; }
    const sEVET_DATA &LastEvent() { return model.events.Newest(0); }
    // Moving the manual clock alone changes nothing. Background work is applied when the next
    // request arrives, so a system information read follows each step. The saved-state test
    // depends on the same rule.
    void Seconds(double seconds)
    {
        clock.Advance(uint64_t(seconds * 1e6));
        Ask(engine, ORV_CMD_SYSINFO);
    }
    // Raid set 1 on channels 5 to 7 with a 10 GB Raid5 volume set 1, initialised.
    void DataRaidSet()
    {
        // ASSERT inside a void helper only returns from the helper. Callers go on even if it
        // fails, and later checks then fail too.
        ASSERT_EQ(Status(ORV_CMD_CREATE_RAIDSET, MaskParams(0xE0, "Data")), GUI_OK);
        ASSERT_EQ(Status(ORV_CMD_CREATE_VOLSET, Bytes(VolumeRequest(1, 10, GUI_LEVEL_RAID5, 1))), GUI_OK);
        // A 10 GB volume initialises at 2 GB a second in 5 s, so 6 s is enough to reach state 0.
        Seconds(6);
        ASSERT_EQ(model.volumes[1].state, 0u);
    }

    // Members are built in declaration order: the model takes the clock and the engine takes the
    // model. Reordering these fields would hand over objects not yet constructed.
    CManualClock clock;
    CSimController model{clock};
    CSimEngine engine{model};
};

TEST_F(ArrayCommandsTest, CreateRaidSetTakesFreeDrivesOnly)
{
    const struct {
        const char *what;
        Params params;
        uint8_t status;
    } refusals[] = {
        {"a raid set member", MaskParams(0x21), GUI_INVALID_PARAMETER},
        {"the hot spare", MaskParams(0x30), GUI_INVALID_PARAMETER},
        {"an empty channel", MaskParams(0x120), GUI_NO_PHYSICAL_DRIVE},
        {"a channel the controller lacks", MaskParams(0x10020), GUI_INVALID_PARAMETER},
        {"no drive at all", MaskParams(0), GUI_INVALID_PARAMETER},
        {"a short request", Params(19, 0xE0), GUI_INVALID_PARAMETER},
    };
    // The event total is taken before the refusals, so any refused request that logged an event
    // would show up as a changed total.
    const uint64_t events = model.events.Total();
    for (const auto &test : refusals) {
        // The masks are worked as follows. 0x21 adds channel 0, a raid set member. 0x30 adds
        // channel 4, the spare. 0x120 adds channel 8, which is empty. 0x10020 adds channel 16,
        // beyond the 16 channels. 0 selects no drive at all. The 19-byte vector is shorter than a
        // full request.
        EXPECT_EQ(Status(ORV_CMD_CREATE_RAIDSET, test.params), test.status) << test.what;
    }
    EXPECT_FALSE(model.raidSets[1].exists);
    EXPECT_EQ(model.events.Total(), events);

    EXPECT_EQ(Status(ORV_CMD_CREATE_RAIDSET, MaskParams(0xE0, "Data")), GUI_OK);
    sGUI_RAIDSET record = SimRaidSetRecord(model, 1);
    EXPECT_EQ(Text(record.grsName, 16), "Data            ");
    EXPECT_EQ(record.grsMemberCount, 3);
    // The members are listed by channel in ascending order, matching the mask bits 5, 6 and 7.
    EXPECT_EQ(Params(record.grsMembers, record.grsMembers + 3), (Params{5, 6, 7}));
    EXPECT_EQ(record.grsState, GUI_RAIDSET_COMPLETE);
    EXPECT_EQ(Flags(5), GUI_DRV_RAID_MEMBER | GUI_DRV_ASSIGNED);
    EXPECT_EQ(SimDriveRecord(model, {0, 5}).gpdRaidSet, 1);
    EXPECT_EQ(LastEvent().evCategory, EVT_RAIDSET);
    EXPECT_EQ(LastEvent().evCode, SIM_EVT_CREATE_RAIDSET);
    EXPECT_EQ(Text(LastEvent().evSource, 16), "Data            ");
    // Without a name the controller gives its own.
    EXPECT_EQ(Status(ORV_CMD_DELETE_RAIDSET, {1}), GUI_OK);
    // Raid set 1 was just deleted, so the recreated set lands at index 1 again, and the default
    // name carries that number.
    EXPECT_EQ(Status(ORV_CMD_CREATE_RAIDSET, MaskParams(0xE0)), GUI_OK);
    EXPECT_EQ(model.raidSets[1].name, "Raid Set # 001");
}

TEST_F(ArrayCommandsTest, CreateVolumeChecksLevelSpaceAndAddress)
{
    ASSERT_EQ(Status(ORV_CMD_CREATE_RAIDSET, MaskParams(0xE0, "Data")), GUI_OK);
    const struct {
        const char *what;
        _CREATE_VOLSET_REQ req;
        uint8_t status;
    } refusals[] = {
        {"no such raid set", VolumeRequest(5, 10, GUI_LEVEL_RAID5, 1), GUI_NO_RAIDSET},
        {"Raid6 on three drives", VolumeRequest(1, 10, GUI_LEVEL_RAID6, 1), GUI_INVALID_PARAMETER},
        {"an unknown level", VolumeRequest(1, 10, 7, 1), GUI_INVALID_PARAMETER},
        {"more than the free space", VolumeRequest(1, 1500.5, GUI_LEVEL_RAID5, 1), GUI_NO_DISK_SPACE},
        {"no capacity", VolumeRequest(1, 0, GUI_LEVEL_RAID5, 1), GUI_INVALID_PARAMETER},
        {"the address of volume set 0", VolumeRequest(1, 10, GUI_LEVEL_RAID5, 0), GUI_INVALID_PARAMETER},
        {"an ID beyond 15", VolumeRequest(1, 10, GUI_LEVEL_RAID5, 16), GUI_INVALID_PARAMETER},
    };
    // On three drives, Raid5 offers 1500 GB (two drives' worth of 750 GB). 1500.5 GB therefore
    // exceeds the space by half a gigabyte.
    for (const auto &test : refusals) {
        EXPECT_EQ(Status(ORV_CMD_CREATE_VOLSET, Bytes(test.req)), test.status) << test.what;
    }
    // ID 0 alone is already refused above. Setting vstChannel to 2 does not get that address
    // through: the request is still refused and volume set 1 is never created.
    _CREATE_VOLSET_REQ bothChannels = VolumeRequest(1, 10, GUI_LEVEL_RAID5, 0);
    bothChannels.cvrSettings.vstChannel = 2;
    EXPECT_EQ(Status(ORV_CMD_CREATE_VOLSET, Bytes(bothChannels)), GUI_INVALID_PARAMETER);
    EXPECT_FALSE(model.volumes[1].exists);

    // Raid5 over three 750 GB drives: 1500 GB fit, the check ignores nothing.
    EXPECT_EQ(Status(ORV_CMD_CREATE_VOLSET, Bytes(VolumeRequest(1, 1500, GUI_LEVEL_RAID5, 1))), GUI_OK);
    sGUI_VOLUMESET record = SimVolumeRecord(model, 1);
    // 2929687500 equals 1500 × 10^9 / 512.
    EXPECT_EQ(record.gvsCapacity, 2929687500u);
    EXPECT_EQ(record.gvsState, GUI_VOL_INITIALIZING);
    EXPECT_EQ(record.gvsRaidSet, 1);
    EXPECT_EQ(record.gvsId, 1);
    EXPECT_EQ(record.gvsReserved56[0], 1);
    EXPECT_EQ(SimRaidSetRecord(model, 1).grsVolumeCount, 1);
    // The newest event is the start of initialisation, and the creation event is logged just
    // before it.
    EXPECT_EQ(LastEvent().evCode, SIM_EVT_START_INIT);
    EXPECT_EQ(model.events.Newest(1).evCode, SIM_EVT_CREATE_VOLUME);
    // The first volume took all of the space, so even 1 GB more is refused.
    EXPECT_EQ(Status(ORV_CMD_CREATE_VOLSET, Bytes(VolumeRequest(1, 1, GUI_LEVEL_RAID5, 2))), GUI_NO_DISK_SPACE);
}

TEST_F(ArrayCommandsTest, InitialisationProgressesWithTimeAndFinishes)
{
    ASSERT_EQ(Status(ORV_CMD_CREATE_RAIDSET, MaskParams(0xE0, "Data")), GUI_OK);
    ASSERT_EQ(Status(ORV_CMD_CREATE_VOLSET, Bytes(VolumeRequest(1, 10, GUI_LEVEL_RAID5, 1))), GUI_OK);
    // 10 GB at 2 GB a second: 20 % a second, in tenths of a percent.
    Seconds(1);
    // Progress is counted in tenths of a percent. At 2 GB a second, 1 s covers 2 of 10 GB, which
    // is 20 %, stored as 200.
    EXPECT_EQ(SimVolumeRecord(model, 1).gvsProgress, 200u);
    // Thirty steps of 0.01 s add 0.3 s, which is 6 % or 60 tenths. Small clock steps are not lost
    // to rounding, so the total reaches 260.
    for (int i = 0; i < 30; i++) {
        Seconds(0.01);
    }
    EXPECT_EQ(SimVolumeRecord(model, 1).gvsProgress, 260u);
    EXPECT_EQ(SimVolumeRecord(model, 1).gvsState, GUI_VOL_INITIALIZING);
    // With 1.3 s already done, 4 more seconds passes the 5 s total. The state returns to 0 and
    // progress is reset to 0.
    Seconds(4);
    EXPECT_EQ(SimVolumeRecord(model, 1).gvsState, 0u);
    EXPECT_EQ(SimVolumeRecord(model, 1).gvsProgress, 0u);
    EXPECT_EQ(LastEvent().evCode, SIM_EVT_COMPLETE_INIT);
}

TEST_F(ArrayCommandsTest, ConsistencyCheckRunsOneAtATime)
{
    ASSERT_EQ(Status(ORV_CMD_CREATE_RAIDSET, MaskParams(0xE0, "Data")), GUI_OK);
    ASSERT_EQ(Status(ORV_CMD_CREATE_VOLSET, Bytes(VolumeRequest(1, 10, GUI_LEVEL_RAID0, 1))), GUI_OK);
    ASSERT_EQ(Status(ORV_CMD_CREATE_VOLSET, Bytes(VolumeRequest(1, 10, GUI_LEVEL_RAID5, 2))), GUI_OK);
    // A volume set that is still initialising cannot be checked.
    EXPECT_EQ(Status(ORV_CMD_START_CHECK, {2}), GUI_VOLUMESET_NOT_NORMAL);
    Seconds(6);
    EXPECT_EQ(Status(ORV_CMD_START_CHECK, {1}), GUI_INVALID_PARAMETER);  // Raid0
    EXPECT_EQ(Status(ORV_CMD_START_CHECK, {9}), GUI_NO_VOLUMESET);
    EXPECT_EQ(Status(ORV_CMD_START_CHECK, {2}), GUI_OK);
    // Volume set 0 is Raid5 in the profile, yet it is refused because volume set 2's check is
    // already running.
    EXPECT_EQ(Status(ORV_CMD_START_CHECK, {0}), GUI_INVALID_PARAMETER);  // another check runs
    Seconds(1);
    EXPECT_EQ(SimVolumeRecord(model, 2).gvsState, GUI_VOL_CHECKING);
    EXPECT_EQ(SimVolumeRecord(model, 2).gvsProgress, 200u);
    EXPECT_EQ(Status(ORV_CMD_STOP_CHECK, {}), GUI_OK);
    EXPECT_EQ(SimVolumeRecord(model, 2).gvsState, 0u);
    EXPECT_EQ(LastEvent().evCode, SIM_EVT_STOP_CHECK);
    EXPECT_EQ(Status(ORV_CMD_START_CHECK, {2}), GUI_OK);
    // A restarted check begins again from zero, so it needs the full 5 s, and 5.1 s completes it.
    Seconds(5.1);
    EXPECT_EQ(SimVolumeRecord(model, 2).gvsState, 0u);
    EXPECT_EQ(LastEvent().evCode, SIM_EVT_COMPLETE_CHECK);
}

// Each change is written into the slot indexed by its vmVolumeSet, so volume sets without a change
// keep a zeroed entry. A changed entry is marked with 1, followed by the new level and stripe
// code.
Params ExpandParams(uint8_t raidSet, uint32_t mask, std::initializer_list<_VOL_MOD> changes)
{
    _EXPAND_RAIDSET_REQ req{};
    req.errRaidSet = raidSet;
    req.errDriveMask = mask;
    for (const _VOL_MOD &change : changes) {
        // The second field of each _VOL_MOD literal is the volume set. The refusal "a volume set
        // of another raid set" names volume set 0, which belongs to raid set 0.
        req.errVolumes[change.vmVolumeSet] = {1, change.vmRaidLevel, change.vmStripe};
    }
    return Bytes(req);
}

TEST_F(ArrayCommandsTest, ExpandMigratesTheVolumeSets)
{
    // Two drives, so adding channel 7 (mask 0x80) makes three, enough for Raid5 but not for Raid6.
    ASSERT_EQ(Status(ORV_CMD_CREATE_RAIDSET, MaskParams(0x60, "Data")), GUI_OK);  // channels 5, 6
    ASSERT_EQ(Status(ORV_CMD_CREATE_VOLSET, Bytes(VolumeRequest(1, 10, GUI_LEVEL_RAID0, 1))), GUI_OK);
    // Expansion is refused while a volume set of the raid set is still initialising.
    EXPECT_EQ(Status(ORV_CMD_EXPAND_RAIDSET, ExpandParams(1, 0x80, {})), GUI_VOLUMESET_NOT_NORMAL);
    Seconds(6);
    const struct {
        const char *what;
        Params params;
        uint8_t status;
    } refusals[] = {
        {"no such raid set", ExpandParams(4, 0x80, {}), GUI_NO_RAIDSET},
        {"no drive", ExpandParams(1, 0, {}), GUI_INVALID_PARAMETER},
        {"a member of another raid set", ExpandParams(1, 0x01, {}), GUI_INVALID_PARAMETER},
        {"Raid6 on three drives", ExpandParams(1, 0x80, {{0, 1, GUI_LEVEL_RAID6, 4}}), GUI_INVALID_PARAMETER},
        {"a volume set of another raid set", ExpandParams(1, 0x80, {{0, 0, GUI_LEVEL_RAID5, 4}}),
         GUI_INVALID_PARAMETER},
        {"a stripe code beyond 128K", ExpandParams(1, 0x80, {{0, 1, GUI_LEVEL_RAID5, 6}}), GUI_INVALID_PARAMETER},
    };
    for (const auto &test : refusals) {
        EXPECT_EQ(Status(ORV_CMD_EXPAND_RAIDSET, test.params), test.status) << test.what;
    }
    // After all the refusals the raid set still has two members, which shows a refused expansion
    // changes nothing.
    EXPECT_EQ(model.raidSets[1].members.size(), 2u);

    // Turns the Raid0 volume set 1 into Raid5 with stripe code 2. The record below then reports a
    // stripe size of 32.
    EXPECT_EQ(Status(ORV_CMD_EXPAND_RAIDSET, ExpandParams(1, 0x80, {{0, 1, GUI_LEVEL_RAID5, 2}})), GUI_OK);
    sGUI_RAIDSET raidSet = SimRaidSetRecord(model, 1);
    EXPECT_EQ(raidSet.grsMemberCount, 3);
    EXPECT_EQ(raidSet.grsMembers[2], 7);
    sGUI_VOLUMESET volume = SimVolumeRecord(model, 1);
    EXPECT_EQ(volume.gvsRaidLevel, GUI_LEVEL_RAID5);
    EXPECT_EQ(volume.gvsStripeSize, 32u);
    EXPECT_EQ(volume.gvsState, GUI_VOL_MIGRATING);
    // Migration keeps the capacity: the new level only changes how the same 10 GB is laid out.
    EXPECT_EQ(volume.gvsCapacity, OrvCapacityToSectors(10));
    EXPECT_EQ(LastEvent().evCode, SIM_EVT_START_MIGRATE);
    EXPECT_EQ(model.events.Newest(1).evCategory, EVT_RAIDSET);
    // The raid set expansion is logged before the volume migration starts.
    EXPECT_EQ(model.events.Newest(1).evCode, SIM_EVT_EXPAND_RAIDSET);
    Seconds(6);
    EXPECT_EQ(SimVolumeRecord(model, 1).gvsState, 0u);
    EXPECT_EQ(LastEvent().evCode, SIM_EVT_COMPLETE_MIGRATE);
}

TEST_F(ArrayCommandsTest, ModifyVolume)
{
    DataRaidSet();
    // The base request repeats the settings DataRaidSet gave volume set 1, so each lambda changes
    // one field. mvrSectors stays 0 unless set, and the rename case shows 0 is accepted without a
    // migration.
    auto modify = [&](auto change) {
        _MODIFY_VOLSET_REQ req{};
        req.mvrVolumeSet = 1;
        req.mvrSettings = {GUI_LEVEL_RAID5, 4, 0, 1, 0, 1, 1, 4};
        change(req);
        return Status(ORV_CMD_MODIFY_VOLSET, Bytes(req));
    };
    EXPECT_EQ(modify([](auto &r) { r.mvrVolumeSet = 7; }), GUI_NO_VOLUMESET);
    // Shrinking from 10 GB to 5 GB is refused as a parameter error, while growing past the free
    // space gets the space status instead.
    EXPECT_EQ(modify([](auto &r) { r.mvrSectors = OrvCapacityToSectors(5); }), GUI_INVALID_PARAMETER);
    EXPECT_EQ(modify([](auto &r) { r.mvrSectors = OrvCapacityToSectors(1501); }), GUI_NO_DISK_SPACE);
    EXPECT_EQ(modify([](auto &r) { r.mvrSettings.vstId = 0; }), GUI_INVALID_PARAMETER);  // volume set 0's
    EXPECT_EQ(modify([](auto &r) { r.mvrSettings.vstRaidLevel = GUI_LEVEL_RAID6; }), GUI_INVALID_PARAMETER);
    // Stripe codes past the table, up to ones that would shift past 32 bits.
    for (uint8_t stripe : {uint8_t{6}, uint8_t{32}, uint8_t{174}, uint8_t{255}}) {
        // Unary plus prints the code as a number rather than as a character.
        EXPECT_EQ(modify([stripe](auto &r) { r.mvrSettings.vstStripe = stripe; }), GUI_INVALID_PARAMETER) << +stripe;
    }
    // The newest event is still the end of initialisation, so none of the refused changes logged
    // anything.
    EXPECT_EQ(model.events.Newest(0).evCode, SIM_EVT_COMPLETE_INIT);

    // Same settings, a new name: no migration.
    EXPECT_EQ(modify([](auto &r) { memcpy(r.mvrName, "Renamed", 7); }), GUI_OK);
    EXPECT_EQ(model.volumes[1].name, "Renamed");
    EXPECT_EQ(model.volumes[1].state, 0u);
    EXPECT_EQ(LastEvent().evCode, SIM_EVT_MODIFY_VOLUME);
    // A larger capacity migrates, and blocks further changes until done.
    EXPECT_EQ(modify([](auto &r) { r.mvrSectors = OrvCapacityToSectors(20); }), GUI_OK);
    EXPECT_EQ(model.volumes[1].capacity, OrvCapacityToSectors(20));
    EXPECT_EQ(model.volumes[1].state, GUI_VOL_MIGRATING);
    // Even an unchanged request is refused while the volume set is migrating.
    EXPECT_EQ(modify([](auto &) {}), GUI_VOLUMESET_NOT_NORMAL);
}

TEST_F(ArrayCommandsTest, DeleteOfflineAndActivate)
{
    DataRaidSet();
    EXPECT_EQ(Status(ORV_CMD_OFFLINE_RAIDSET, {1}), GUI_OK);
    // An offline raid set reports state 0, and its volume sets report failed.
    EXPECT_EQ(SimRaidSetRecord(model, 1).grsState, 0);
    EXPECT_EQ(SimVolumeRecord(model, 1).gvsState, GUI_VOL_FAILED);
    EXPECT_EQ(Status(ORV_CMD_OFFLINE_RAIDSET, {1}), GUI_INVALID_PARAMETER);
    // A raid set that is offline accepts no new volume set.
    EXPECT_EQ(Status(ORV_CMD_CREATE_VOLSET, Bytes(VolumeRequest(1, 10, GUI_LEVEL_RAID5, 2))), GUI_RAIDSET_NOT_NORMAL);
    EXPECT_EQ(Status(ORV_CMD_ACTIVATE_RAIDSET, {1}), GUI_OK);
    EXPECT_EQ(SimRaidSetRecord(model, 1).grsState, GUI_RAIDSET_COMPLETE);
    EXPECT_EQ(SimVolumeRecord(model, 1).gvsState, 0u);
    EXPECT_EQ(Status(ORV_CMD_ACTIVATE_RAIDSET, {1}), GUI_INVALID_PARAMETER);
    EXPECT_EQ(Status(ORV_CMD_ACTIVATE_RAIDSET, {9}), GUI_NO_RAIDSET);

    EXPECT_EQ(Status(ORV_CMD_DELETE_VOLSET, {1}), GUI_OK);
    EXPECT_FALSE(model.volumes[1].exists);
    EXPECT_EQ(SimRaidSetRecord(model, 1).grsVolumeCount, 0);
    EXPECT_EQ(Status(ORV_CMD_DELETE_VOLSET, {1}), GUI_NO_VOLUMESET);
    // Deleting a raid set deletes its volume sets and frees its drives.
    ASSERT_EQ(Status(ORV_CMD_CREATE_VOLSET, Bytes(VolumeRequest(1, 10, GUI_LEVEL_RAID5, 1))), GUI_OK);
    EXPECT_EQ(Status(ORV_CMD_DELETE_RAIDSET, {1}), GUI_OK);
    EXPECT_FALSE(model.raidSets[1].exists);
    EXPECT_FALSE(model.volumes[1].exists);
    EXPECT_EQ(Flags(5), GUI_DRV_FREE);
    EXPECT_EQ(LastEvent().evCode, SIM_EVT_DELETE_RAIDSET);
    // The volume set's deletion is logged before the raid set's.
    EXPECT_EQ(model.events.Newest(1).evCategory, EVT_VOLUMESET);
    EXPECT_EQ(model.events.Newest(1).evCode, SIM_EVT_DELETE_VOLUME);
    EXPECT_EQ(Status(ORV_CMD_DELETE_RAIDSET, {1}), GUI_NO_RAIDSET);
}

TEST_F(ArrayCommandsTest, HotSpareRebuildsARaidSetThatLostAMember)
{
    // The four bytes form a drive mask, lowest byte first. 0x01 in the second byte is channel 8,
    // which is empty in the sata profile.
    EXPECT_EQ(Status(ORV_CMD_CREATE_HOTSPARE, {0x01, 0, 0, 0}), GUI_INVALID_PARAMETER);  // a member
    EXPECT_EQ(Status(ORV_CMD_CREATE_HOTSPARE, {0x00, 0x01, 0, 0}), GUI_NO_PHYSICAL_DRIVE);
    EXPECT_EQ(Status(ORV_CMD_DELETE_HOTSPARE, {0x20, 0, 0, 0}), GUI_INVALID_PARAMETER);  // not a spare
    EXPECT_EQ(Status(ORV_CMD_DELETE_HOTSPARE, {0x10, 0, 0, 0}), GUI_OK);
    EXPECT_EQ(Flags(4), GUI_DRV_FREE);
    EXPECT_EQ(LastEvent().evCode, SIM_EVT_REMOVED);

    // Channel 2 is lost: the raid set waits, degraded, for a spare.
    model.raidSets[0].members[2].missing = true;
    model.raidSets[0].degraded = true;
    Seconds(1);
    EXPECT_NE(SimRaidSetRecord(model, 0).grsDegraded, 0u);
    // Channel 5 becomes a spare and at once replaces the missing member in the same slot, so no
    // further time step is needed to see the rebuild start.
    EXPECT_EQ(Status(ORV_CMD_CREATE_HOTSPARE, {0x20, 0, 0, 0}), GUI_OK);
    EXPECT_EQ(SimRaidSetRecord(model, 0).grsMembers[2], 5);
    EXPECT_EQ(SimRaidSetRecord(model, 0).grsDegraded, 0u);
    EXPECT_EQ(SimVolumeRecord(model, 0).gvsState, GUI_VOL_REBUILDING);
    EXPECT_EQ(Flags(5), GUI_DRV_RAID_MEMBER | GUI_DRV_ASSIGNED);
    Seconds(200);
    EXPECT_EQ(SimVolumeRecord(model, 0).gvsState, 0u);
    EXPECT_EQ(LastEvent().evCode, SIM_EVT_COMPLETE_REBUILD);
}

TEST_F(ArrayCommandsTest, Raid50SpansRaidSets)
{
    ASSERT_EQ(Status(ORV_CMD_CREATE_RAIDSET, MaskParams(0xE0, "Data")), GUI_OK);
    // 200 s is ample for any background work on volume set 0 to end.
    Seconds(200);  // volume set 0 is normal
    _CREATE_VOLSET_R5060_REQ req{};
    req.crvRaidSetCount = 2;
    req.crvRaidSets[0] = 0;
    req.crvRaidSets[1] = 1;
    memcpy(req.crvName, "Span            ", 16);
    req.crvSectors = OrvCapacityToSectors(100);
    req.crvSettings = {GUI_LEVEL_RAID5, 4, 0, 3, 0, 1, 1, 4};
    EXPECT_EQ(Status(ORV_CMD_CREATE_VOLSET_R5060, Bytes(req)), GUI_OK);
    const CSimVolume &span = model.volumes[1];
    // The Raid50 volume set 1 is made of part volume sets 2 and 3, one per raid set. The 100 GB is
    // split evenly, 50 GB per part.
    ASSERT_EQ(span.spanParts, (std::vector<int>{2, 3}));
    EXPECT_EQ(SimVolumeRecord(model, 1).gvsFlags, GUI_VOL_SPANNING);
    EXPECT_EQ(SimVolumeRecord(model, 1).gvsRaidSetCount, 2);
    EXPECT_EQ(SimVolumeRecord(model, 2).gvsFlags, GUI_VOL_SPAN_PART);
    EXPECT_EQ(SimVolumeRecord(model, 2).gvsReserved56[0], 0);
    EXPECT_EQ(model.volumes[3].raidSet, 1);
    EXPECT_EQ(model.volumes[3].capacity, OrvCapacityToSectors(50));
    // Parts go with their Raid50 volume set, and so does the raid set.
    EXPECT_EQ(Status(ORV_CMD_DELETE_VOLSET, {2}), GUI_INVALID_PARAMETER);
    EXPECT_EQ(Status(ORV_CMD_DELETE_RAIDSET, {1}), GUI_INVALID_PARAMETER);
    EXPECT_EQ(Status(ORV_CMD_DELETE_VOLSET, {1}), GUI_OK);
    EXPECT_FALSE(model.volumes[2].exists || model.volumes[3].exists);
    EXPECT_EQ(model.raidSets[1].volumes.size(), 0u);
    req.crvRaidSets[1] = 0;
    // The same raid set named twice is refused.
    EXPECT_EQ(Status(ORV_CMD_CREATE_VOLSET_R5060, Bytes(req)), GUI_INVALID_PARAMETER);
    model.identity.raid50 = 0;
    // The same invalid request now gets the unsupported status, so the controller's support flag
    // is checked before the request's contents.
    EXPECT_EQ(Status(ORV_CMD_CREATE_VOLSET_R5060, Bytes(req)), GUI_UNSUPPORTED_COMMAND);
}

TEST(ArrayCommandsSasTest, DevicesAreNamedByEnclosureAndSlot)
{
    CManualClock clock;
    CSimController model{clock};
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sas", model));
    CSimEngine engine{model};
    // Enclosure 1 slots 6 and 7 are free in the sas profile; slot 1 is a member.
    Params create = {2, 0, 0, 0};
    const char name[16] = {'S', 'a', 's'};
    create.insert(create.end(), name, name + 16);
    create.push_back(0);
    Params member = create;
    create.insert(create.end(), {0, 5, 0, 6});
    // The second device of this request is {0, 0}, a member.
    member.insert(member.end(), {0, 5, 0, 0});
    EXPECT_EQ(Ask(engine, ORV_CMD_CREATE_RAIDSET, member).status, GUI_INVALID_PARAMETER);
    // The refused request left nothing behind, since {0, 5} is accepted here.
    EXPECT_EQ(Ask(engine, ORV_CMD_CREATE_RAIDSET, create).status, GUI_OK);
    // The new raid set is found by name because its index is not given by the request.
    const auto set = std::find_if(model.raidSets.begin(), model.raidSets.end(),
                                  [](const CSimRaidSet &s) { return s.exists && s.name == "Sas"; });
    ASSERT_NE(set, model.raidSets.end());
    EXPECT_EQ(set->members[1].addr, (CSimDriveAddr{0, 6}));
    // Hot spares: four 0xFF bytes, then the device.
    EXPECT_EQ(Ask(engine, ORV_CMD_CREATE_HOTSPARE, {0, 0, 0, 0, 0, 7}).status, GUI_INVALID_PARAMETER);
    // The spare request takes four 0xFF bytes before the device address, and zeros there are
    // refused.
    EXPECT_EQ(Ask(engine, ORV_CMD_CREATE_HOTSPARE, {0xFF, 0xFF, 0xFF, 0xFF, 0, 7}).status, GUI_OK);
    EXPECT_TRUE(model.FindDrive({0, 7})->hotSpare);
}

}  // namespace

namespace {

// Work goes on by the calendar while the controller's state lies saved: a
// model restored 10 seconds later has 10 seconds more progress at its first
// request, as a controller that kept running would.
TEST_F(ArrayCommandsTest, WorkGoesOnWhileTheStateLiesSaved)
{
    ASSERT_EQ(Status(ORV_CMD_CREATE_RAIDSET, MaskParams(0xE0, "Data")), GUI_OK);
    ASSERT_EQ(Status(ORV_CMD_CREATE_VOLSET, Bytes(VolumeRequest(1, 40, GUI_LEVEL_RAID5, 1))), GUI_OK);
    // 40 GB at 2 GB a second is 5 % a second, or 50 tenths. After 5 s that is 250.
    Seconds(5);  // 40 GB at 2 GB a second: a quarter
    ASSERT_EQ(model.volumes[1].progress, 250u);
    // A snapshot of the whole model, taken when the manual clock read clock.WallTime().
    const std::string saved = SimStateBytes(model);

    // A gap of 0 checks that restoring alone adds no progress. A gap of 10 s should add 10 × 50 =
    // 500, for 750 in all.
    for (const int later : {0, 10}) {
        CManualClock restartClock;
        restartClock.wall = clock.WallTime() + later;
        CSimController restored(restartClock);
        std::string error;
        ASSERT_TRUE(SimStateFromBytes(saved, restored, error)) << error;
        CSimEngine restoredEngine(restored);
        // As with Seconds, elapsed time is applied only when a request arrives, so one read is
        // needed before progress is compared.
        Ask(restoredEngine, ORV_CMD_SYSINFO);
        EXPECT_EQ(restored.volumes[1].progress, 250u + 50u * static_cast<uint32_t>(later)) << later;
    }
}

}  // namespace
