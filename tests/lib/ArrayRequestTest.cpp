// The exact request bytes of the array configuration operations, and the
// requests they refuse to send.
#include <gtest/gtest.h>

#include <functional>

#include "lib/COrvlibALL.h"
#include "tests/lib/ArrayTestSupport.h"

namespace {

// Builds a channel-form volume record for the expected bytes below to be matched against; each
// case copies it and changes only the field it tests.
_VOLUMESET_CAP VolumeCap()
{
    _VOLUMESET_CAP cap{};
    cap.vscSize = VOLUMESET_CAP_SIZE;
    cap.vscRaidSet = 1;
    // Copies sixteen characters and no terminator, so the name fills the whole field, padded with
    // spaces, as the request carries it.
    std::memcpy(cap.vscName, "MyVolume        ", 16);
    // Capacity is given in GB; the create requests must carry it as kOneAndHalfGB sectors.
    cap.vscCapacity = 1.5;
    cap.vscRaidLevel = GUI_LEVEL_RAID5;
    cap.vscStripe = 4;
    cap.vscChannel = 0;
    cap.vscId = 1;
    cap.vscLun = 2;
    cap.vscTagQueuing = 1;
    cap.vscCacheMode = 0;
    cap.vscSpeed = 4;
    // The last byte of a create request joins bit 0 of this flag with bit 0 of the call's second
    // argument, one place higher. Flag 1 with argument 1 gives 3, flag 0xFE with argument 2 gives
    // 0, and flag 1 with argument 0 gives 1, as the cases below expect.
    cap.vscFgInit = 1;
    return cap;
}

_PASS_DISK_CAP PassCap()
{
    // Size first, then seven bytes that a channel request carries as they stand ({6, 1, 3, 4, 1,
    // 1, 5}). The SAS form drops the first of them (6) and puts its enclosure and slot arguments
    // in front instead.
    return {PASS_DISK_CAP_SIZE, 6, 1, 3, 4, 1, 1, 5};
}

// Copies the changes in the order given, without checking them against the room in vmlChanges. It
// then records their count in the first entry's vmHead, overwriting whatever that entry held
// there.
_VOL_MOD_LIST Changes(std::initializer_list<_VOL_MOD> changes)
{
    _VOL_MOD_LIST list{};
    int i = 0;
    for (const _VOL_MOD &change : changes) {
        list.vmlChanges[i++] = change;
    }
    list.vmlChanges[0].vmHead = static_cast<uint8_t>(changes.size());
    return list;
}

// Appends each address and counts it in dlCount, with no bound check here; the refusal cases that
// need too many devices set dlCount by hand instead.
_DEVICE_LIST Devices(std::initializer_list<_DEVICE_ADDR> devices)
{
    _DEVICE_LIST list{};
    for (const _DEVICE_ADDR &device : devices) {
        list.dlDevices[list.dlCount++] = device;
    }
    return list;
}

// 1.5 GB = 1.5e9 / 512 sectors, truncated.
constexpr uint64_t kOneAndHalfGB = 2929687;

// One call, the controller form it runs on (SAS when true, channel otherwise), and the single
// request it must send: its command byte and the parameter bytes that RequestFrame wraps.
struct RequestCase {
    const char *what;
    bool sas;
    std::function<uint32_t(ArrayController &)> call;
    unsigned char cmd;
    std::vector<unsigned char> params;
};

std::vector<RequestCase> RequestCases()
{
    const std::string spaces16(16, ' ');
    // Channel raid set names are padded with spaces to 16, and a name of exactly 16 is kept. A
    // missing or over-long name becomes a zero byte followed by 15 spaces.
    return {
        {"raid set with a 13-character name", false,
         [](ArrayController &c) { return c.OrvCreateRaidSet(0x7, const_cast<char *>("ABCDEFGHIJKLM")); }, 0x50,
         Bytes().u32(0x7).text("ABCDEFGHIJKLM   ")()},
        {"raid set without a name", false, [](ArrayController &c) { return c.OrvCreateRaidSet(0x80000001, nullptr); },
         0x50, Bytes().u32(0x80000001).u8(0).fill(15, ' ')()},
        {"raid set with a name too long for the field", false,
         [](ArrayController &c) { return c.OrvCreateRaidSet(0x1, const_cast<char *>("ABCDEFGHIJKLMNOPQ")); }, 0x50,
         Bytes().u32(0x1).u8(0).fill(15, ' ')()},
        {"raid set with a name of exactly 16 characters", false,
         [](ArrayController &c) { return c.OrvCreateRaidSet(0x6, const_cast<char *>("ABCDEFGHIJKLMNOP")); }, 0x50,
         Bytes().u32(0x6).text("ABCDEFGHIJKLMNOP")()},
        {"delete raid set 0x90 (a negative char)",
         false,
         [](ArrayController &c) { return c.OrvDelRaidSet(static_cast<char>(0x90)); },
         0x51,
         {0x90}},
        {"expand without volume changes", false,
         [](ArrayController &c) { return c.OrvExpandRaidSet(2, 0x18, nullptr); }, 0x52,
         Bytes().u8(2).u32(0x18).padTo(57)()},
        {"expand migrating volume sets 0 and 16", false,
         [](ArrayController &c) {
             // The expansion request has one 3-byte slot per volume set at offset 5 + 3 × number,
             // placed by volume number, not by list order. Volume set 0 lands at bytes 5 to 7 and
             // volume set 16 at 53 to 55, each as 1, level and the last field. One more byte ends
             // the 57-byte request.
             _VOL_MOD_LIST list = Changes({{0, 16, GUI_LEVEL_RAID6, 5}, {0, 0, GUI_LEVEL_RAID5, 3}});
             return c.OrvExpandRaidSet(1, 0x8, &list);
         },
         0x52, Bytes().u8(1).u32(0x8).u8(1).u8(GUI_LEVEL_RAID5).u8(3).fill(45).u8(1).u8(GUI_LEVEL_RAID6).u8(5).u8(0)()},
        {"activate raid set", false, [](ArrayController &c) { return c.OrvActiveRaidSet(5); }, 0x53, {5}},
        {"take raid set offline", false, [](ArrayController &c) { return c.OrvOfflineRaidSet(1); }, 0x56, {1}},
        {"create hot spares", false, [](ArrayController &c) { return c.OrvCreateHotSpare(0x80000001); }, 0x54,
         Bytes().u32(0x80000001)()},
        {"delete hot spares", false, [](ArrayController &c) { return c.OrvDeleteHotSpare(0x10); }, 0x55,
         Bytes().u32(0x10)()},
        {"create a 1.5 GB volume set, foreground, WIN addressing", false,
         [](ArrayController &c) {
             _VOLUMESET_CAP cap = VolumeCap();
             return c.OrvCreateVolSet(&cap, 1);
         },
         0x60,
         Bytes()
             .u8(1)
             .text("MyVolume        ")
             .u64(kOneAndHalfGB)
             .u8(3)
             .u8(4)
             .u8(0)
             .u8(1)
             .u8(2)
             .u8(1)
             .u8(0)
             .u8(4)
             .u8(3)()},
        {"create flags take only bit 0 of each source", false,
         [](ArrayController &c) {
             // 0xFE and 2 both have bit 0 clear, so the flag byte is 0; a capacity of 0 goes out
             // as 0 sectors.
             _VOLUMESET_CAP cap = VolumeCap();
             cap.vscFgInit = 0xFE;
             cap.vscCapacity = 0;
             return c.OrvCreateVolSet(&cap, 2);
         },
         0x60, Bytes().u8(1).text("MyVolume        ").u64(0).u8(3).u8(4).u8(0).u8(1).u8(2).u8(1).u8(0).u8(4).u8(0)()},
        {"create a Raid50 volume set over raid sets 0 and 3", false,
         [](ArrayController &c) {
             _VOLUMESET_CAP cap = VolumeCap();
             // The raid set numbers follow the count in an area of eight bytes, two used and six
             // filled here, and the same volume fields as the plain create come after it.
             unsigned char raidSets[2] = {0, 3};
             return c.OrvCreateVolSetR5060(2, raidSets, &cap, 0);
         },
         0x65,
         Bytes()
             .u8(2)
             .u8(0)
             .u8(3)
             .fill(6)
             .text("MyVolume        ")
             .u64(kOneAndHalfGB)
             .u8(3)
             .u8(4)
             .u8(0)
             .u8(1)
             .u8(2)
             .u8(1)
             .u8(0)
             .u8(4)
             .u8(1)()},
        {"delete volume set", false, [](ArrayController &c) { return c.OrvDelVolSet(9); }, 0x62, {9}},
        {"start a check", false, [](ArrayController &c) { return c.OrvStartCheckVolume(4); }, 0x63, {4}},
        {"stop the check", false, [](ArrayController &c) { return c.OrvStopCheckVolume(); }, 0x64, {}},
        {"create pass-through disk",
         false,
         [](ArrayController &c) {
             _PASS_DISK_CAP cap = PassCap();
             return c.OrvCreatePassthroughDisk(&cap);
         },
         0x40,
         {6, 1, 3, 4, 1, 1, 5}},
        {"delete pass-through disk", false, [](ArrayController &c) { return c.OrvDelPassthroughDisk(7); }, 0x42, {7}},
        {"identify drives", false, [](ArrayController &c) { return c.OrvIdentifyDisk(0x5); }, 0x43,
         Bytes().u8(0).u32(0x5)()},
        {"SAS raid set", true,
         [](ArrayController &c) {
             // The SAS raid set request starts with the device count and puts the addresses, each
             // as enclosure then slot, after the 16-byte name and one more byte.
             _DEVICE_LIST list = Devices({{1, 2}, {1, 7}});
             return c.OrvSASCreateRaidSet(&list, const_cast<char *>("Data"));
         },
         0x50, Bytes().u8(2).fill(3).text("Data").fill(12).u8(0).u8(1).u8(2).u8(1).u8(7)()},
        {"SAS raid set without a name", true,
         [](ArrayController &c) {
             _DEVICE_LIST list = Devices({{0, 0}});
             return c.OrvSASCreateRaidSet(&list, nullptr);
         },
         0x50, Bytes().u8(1).fill(20).u8(0).u8(0)()},
        // A change names its volume set with one byte, so every change fits
        // the SAS form's slots (0 to 317).
        {"SAS expand with volume set 255 migrated", true,
         [](ArrayController &c) {
             // One byte can name volume set 255 at most. Its slot starts at 69 + 3 × 255 = 834 and
             // ends well inside the 1023-byte request.
             _DEVICE_LIST list = Devices({{2, 5}});
             _VOL_MOD_LIST changes = Changes({{0, 255, GUI_LEVEL_RAID6, 2}});
             return c.OrvSASExpandRaidSet(3, &list, &changes);
         },
         0x52,
         Bytes().u8(3).u8(1).fill(3).u8(2).u8(5).padTo(69 + 3 * 255).u8(1).u8(GUI_LEVEL_RAID6).u8(2).padTo(1023)()},
        {"SAS expand with 32 devices and no changes", true,
         [](ArrayController &c) {
             // Thirty-two devices are accepted here, while 33 are refused below. As pairs right
             // after the 5-byte head, they fill bytes 5 to 68, so the volume slots start at 69, as
             // the case above assumes.
             _DEVICE_LIST list{};
             for (int i = 0; i < 32; ++i) {
                 list.dlDevices[list.dlCount++] = {1, static_cast<uint8_t>(i)};
             }
             return c.OrvSASExpandRaidSet(0, &list, nullptr);
         },
         0x52,
         [] {
             Bytes b;
             b.u8(0).u8(32).fill(3);
             for (int i = 0; i < 32; ++i) {
                 b.u8(1).u8(static_cast<unsigned char>(i));
             }
             return b.padTo(1023)();
         }()},
        {"SAS pass-through disk",
         true,
         [](ArrayController &c) {
             _PASS_DISK_CAP cap = PassCap();
             return c.OrvSASCreatePassthroughDisk(2, 9, &cap);
         },
         0x40,
         {2, 9, 1, 3, 4, 1, 1, 5}},
        {"SAS delete pass-through disk",
         true,
         [](ArrayController &c) { return c.OrvSASDelPassthroughDisk(1, 4); },
         0x42,
         {1, 4}},
    };
}

// Each case runs on a fresh controller of its own form, so the recorded requests hold only what
// that one call sent, and the frame must match byte for byte.
TEST(ArrayRequestTest, SendsExactRequestBytes)
{
    for (const RequestCase &test : RequestCases()) {
        SCOPED_TRACE(test.what);
        ArrayController controller(test.sas);
        // Status 0x41 for the call's one request is what the call reports as ORV_SUCCESS.
        controller.Status(0x41);
        EXPECT_EQ(test.call(controller), ORV_SUCCESS);
        ASSERT_EQ(controller.Requests().size(), 1u);
        EXPECT_EQ(controller.Requests()[0], RequestFrame(test.cmd, test.params));
    }
}

// The status the controller gives for the request is returned by the call unchanged, not turned
// into a library code.
TEST(ArrayRequestTest, ControllerRefusalIsReturned)
{
    ArrayController controller;
    controller.Status(GUI_NO_DISK_SPACE);
    _VOLUMESET_CAP cap = VolumeCap();
    EXPECT_EQ(controller.OrvCreateVolSet(&cap, 0), GUI_NO_DISK_SPACE);
    controller.Status(GUI_RAIDSET_NOT_NORMAL);
    EXPECT_EQ(controller.OrvExpandRaidSet(0, 1, nullptr), GUI_RAIDSET_NOT_NORMAL);
}

struct RefusalCase {
    const char *what;
    bool sas;
    std::function<uint32_t(ArrayController &)> call;
    uint32_t status;
};

// A refused call returns before any exchange, leaving the queued status unused and nothing
// recorded. On a channel controller, the SAS forms of raid set, expansion, hot spare and
// pass-through calls are refused with GUI_UNSUPPORTED_COMMAND, but SAS identify is refused with
// ORV_PARAMETER_ERROR.
TEST(ArrayRequestTest, RefusesWithoutAnyExchange)
{
    const std::vector<RefusalCase> cases = {
        {"volume record of the wrong size", false,
         [](ArrayController &c) {
             _VOLUMESET_CAP cap = VolumeCap();
             cap.vscSize = 37;
             return c.OrvCreateVolSet(&cap, 0);
         },
         ORV_PARAMETER_ERROR},
        {"no volume record", false, [](ArrayController &c) { return c.OrvCreateVolSet(nullptr, 0); },
         ORV_PARAMETER_ERROR},
        {"Raid50 over nine raid sets", false,
         [](ArrayController &c) {
             _VOLUMESET_CAP cap = VolumeCap();
             unsigned char raidSets[9] = {};
             return c.OrvCreateVolSetR5060(9, raidSets, &cap, 0);
         },
         ORV_PARAMETER_ERROR},
        {"Raid50 on a controller without it", false,
         [](ArrayController &c) {
             // Clearing the support flag in the controller's info makes the call refuse before
             // sending, even with a valid two-raid-set list.
             c.Info().gsiRaid50Support = 0;
             _VOLUMESET_CAP cap = VolumeCap();
             unsigned char raidSets[2] = {0, 1};
             return c.OrvCreateVolSetR5060(2, raidSets, &cap, 0);
         },
         ORV_PARAMETER_ERROR},
        {"modification record of the wrong size", false,
         [](ArrayController &c) {
             _NEW_VOLUMESET_CAP cap{};
             cap.vnvSize = 38;
             return c.OrvModifyVolSet(&cap);
         },
         ORV_PARAMETER_ERROR},
        {"expansion migrating volume set 17 (channel slots 0 to 16)", false,
         [](ArrayController &c) {
             // Volume set 3 fits its slot, yet one change past slot 16 refuses the whole
             // expansion.
             _VOL_MOD_LIST changes = Changes({{0, 3, 3, 4}, {0, 17, 3, 4}});
             return c.OrvExpandRaidSet(0, 1, &changes);
         },
         ORV_PARAMETER_ERROR},
        {"SAS expansion with 33 devices", true,
         [](ArrayController &c) {
             _DEVICE_LIST list{};
             list.dlCount = 33;
             return c.OrvSASExpandRaidSet(0, &list, nullptr);
         },
         ORV_PARAMETER_ERROR},
        {"SAS raid set with a count beyond the list", true,
         [](ArrayController &c) {
             _DEVICE_LIST list{};
             // A count past GUI_MAX_DEVICES is refused before any address in the list is used.
             list.dlCount = GUI_MAX_DEVICES + 1;
             return c.OrvSASCreateRaidSet(&list, nullptr);
         },
         ORV_PARAMETER_ERROR},
        {"pass-through record of the wrong size", false,
         [](ArrayController &c) {
             _PASS_DISK_CAP cap = PassCap();
             cap.pdcSize = 10;
             return c.OrvCreatePassthroughDisk(&cap);
         },
         ORV_PARAMETER_ERROR},
        {"pass-through modification record of the wrong size", false,
         [](ArrayController &c) {
             _PASS_DISK_CAP cap = PassCap();
             cap.pdcSize = 12;
             return c.OrvModifyPassthroughDisk(&cap);
         },
         ORV_PARAMETER_ERROR},
        {"SAS raid set on a channel controller", false,
         [](ArrayController &c) {
             _DEVICE_LIST list = Devices({{0, 1}});
             return c.OrvSASCreateRaidSet(&list, nullptr);
         },
         GUI_UNSUPPORTED_COMMAND},
        {"SAS expansion on a channel controller", false,
         [](ArrayController &c) {
             _DEVICE_LIST list = Devices({{0, 1}});
             return c.OrvSASExpandRaidSet(0, &list, nullptr);
         },
         GUI_UNSUPPORTED_COMMAND},
        {"SAS hot spare on a channel controller", false,
         [](ArrayController &c) {
             _DEVICE_LIST list = Devices({{0, 1}});
             return c.OrvSASCreateHotSpare(&list);
         },
         GUI_UNSUPPORTED_COMMAND},
        {"SAS hot spare removal on a channel controller", false,
         [](ArrayController &c) {
             _DEVICE_LIST list = Devices({{0, 1}});
             return c.OrvSASDeleteHotSpare(&list);
         },
         GUI_UNSUPPORTED_COMMAND},
        {"SAS pass-through disk on a channel controller", false,
         [](ArrayController &c) {
             _PASS_DISK_CAP cap = PassCap();
             return c.OrvSASCreatePassthroughDisk(0, 1, &cap);
         },
         GUI_UNSUPPORTED_COMMAND},
        {"SAS pass-through modification on a channel controller", false,
         [](ArrayController &c) {
             _PASS_DISK_CAP cap = PassCap();
             return c.OrvSASModifyPassthroughDisk(0, 1, &cap);
         },
         GUI_UNSUPPORTED_COMMAND},
        {"channel drive read behind pass-through modification on a SAS controller", true,
         [](ArrayController &c) {
             _PASS_DISK_CAP cap = PassCap();
             return c.OrvModifyPassthroughDisk(&cap);
         },
         GUI_UNSUPPORTED_COMMAND},
        {"SAS identify on a channel controller", false,
         [](ArrayController &c) { return c.OrvSASIdentifyDisk(0, 1, 1); }, ORV_PARAMETER_ERROR},
        {"SAS identify of one drive without a slot", true,
         [](ArrayController &c) { return c.OrvSASIdentifyDisk(0, 1, 0xFF); }, ORV_PARAMETER_ERROR},
        {"SAS identify of one drive without an enclosure", true,
         [](ArrayController &c) { return c.OrvSASIdentifyDisk(0, 0xFF, 1); }, ORV_PARAMETER_ERROR},
        {"SAS identify of an enclosure without its number", true,
         [](ArrayController &c) { return c.OrvSASIdentifyDisk(1, 0xFF, 0); }, ORV_PARAMETER_ERROR},
        {"SAS identify in an unknown mode", true, [](ArrayController &c) { return c.OrvSASIdentifyDisk(3, 0, 0); },
         ORV_PARAMETER_ERROR},
    };
    for (const RefusalCase &test : cases) {
        SCOPED_TRACE(test.what);
        ArrayController controller(test.sas);
        controller.Status(0x41);
        EXPECT_EQ(test.call(controller), test.status);
        EXPECT_TRUE(controller.Requests().empty());
    }
}

TEST(ArrayRequestTest, SasHotSparesSendOneRequestPerDeviceAndStopAtTheFirstFailure)
{
    ArrayController controller(true);
    // The second request fails, so the third device is never sent.
    _DEVICE_LIST list = Devices({{1, 2}, {1, 3}, {2, 0}});
    controller.Status(0x41);
    controller.Status(GUI_NO_PHYSICAL_DRIVE);
    controller.Status(0x41);
    // The call's result is the status of the failing request, not the last one queued.
    EXPECT_EQ(controller.OrvSASCreateHotSpare(&list), GUI_NO_PHYSICAL_DRIVE);
    ASSERT_EQ(controller.Requests().size(), 2u);
    // Every request is 4 + 2n bytes long for a list of n devices.
    EXPECT_EQ(controller.Requests()[0], RequestFrame(0x54, Bytes().fill(4, 0xFF).u8(1).u8(2).fill(4)()));
    EXPECT_EQ(controller.Requests()[1], RequestFrame(0x54, Bytes().fill(4, 0xFF).u8(1).u8(3).fill(4)()));

    ArrayController removal(true);
    _DEVICE_LIST one = Devices({{0, 9}});
    removal.Status(0x41);
    EXPECT_EQ(removal.OrvSASDeleteHotSpare(&one), ORV_SUCCESS);
    ASSERT_EQ(removal.Requests().size(), 1u);
    // With one device, the removal request is 4 + 2 × 1 = 6 bytes: four 0xFF bytes, then enclosure
    // 0 and slot 9. The create requests above are 4 + 2 × 3 = 10 bytes for three devices, yet each
    // still names only its own device.
    EXPECT_EQ(removal.Requests()[0], RequestFrame(0x55, {0xFF, 0xFF, 0xFF, 0xFF, 0, 9}));
}

TEST(ArrayRequestTest, SasIdentifyStopsFirst)
{
    // Every identify call here first sends this frame, which has 2 in its second byte and no
    // drive. Mode 2 with no enclosure and no slot is that same frame again, so the first block
    // sees it twice and returns the second request's refusal.
    const auto stop = RequestFrame(0x43, {0, 2, 0, 0});
    {
        ArrayController controller(true);
        controller.Status(0x41);
        controller.Status(GUI_INVALID_PARAMETER);
        EXPECT_EQ(controller.OrvSASIdentifyDisk(2, 0xFF, 0xFF), GUI_INVALID_PARAMETER);
        ASSERT_EQ(controller.Requests().size(), 2u);
        EXPECT_EQ(controller.Requests()[0], stop);
        EXPECT_EQ(controller.Requests()[1], stop);
    }
    {
        ArrayController controller(true);
        controller.Status(0x41);
        controller.Status(0x41);
        // After the stop, mode 0 with enclosure 1 and slot 5 goes out as {0, 0, 1, 5}.
        EXPECT_EQ(controller.OrvSASIdentifyDisk(0, 1, 5), ORV_SUCCESS);
        ASSERT_EQ(controller.Requests().size(), 2u);
        EXPECT_EQ(controller.Requests()[1], RequestFrame(0x43, {0, 0, 1, 5}));
    }
    {
        // A failed stop is simply repeated.
        ArrayController controller(true);
        controller.Status(GUI_INTERNAL_ERROR);
        controller.Status(0x41);
        // The failed first request does not end the call; the status of the second request decides
        // the result.
        EXPECT_EQ(controller.OrvSASIdentifyDisk(1, 2, 0), ORV_SUCCESS);
        ASSERT_EQ(controller.Requests().size(), 2u);
        EXPECT_EQ(controller.Requests()[1], stop);
    }
}

// A volume set that exists, with a nonzero capacity. Its settings are what a modify falls back to
// for any field left at 0xFF.
sGUI_VOLUMESET PresentVolume()
{
    sGUI_VOLUMESET volume{};
    std::memcpy(volume.gvsName, "Present         ", 16);
    volume.gvsCapacity = 1000000;
    volume.gvsStripeSize = 128;  // 64K, code 4
    volume.gvsChannel = 1;
    volume.gvsId = 2;
    volume.gvsLun = 3;
    volume.gvsTagQueuing = 1;
    volume.gvsCacheMode = 1;
    volume.gvsSpeed = 6;
    volume.gvsRaidLevel = GUI_LEVEL_RAID5;
    return volume;
}

// Modify first reads the volume set with 0x21 and its number, then sends 0x61 built from the
// record. Every byte field left at 0xFF keeps the value just read, so channel 1, id 2, lun 3, tag
// 1, cache 1 and speed 6 go out unchanged, and stripe 128 goes out as code 4.
TEST(ArrayRequestTest, ModifyVolumeStartsFromThePresentSettings)
{
    ArrayController controller;
    controller.Reply(PresentVolume());
    controller.Status(0x41);
    // An empty name and a zero capacity go out as sixteen fill bytes and zero sectors; they take
    // nothing from the present volume set.
    _NEW_VOLUMESET_CAP cap{NEW_VOLUMESET_CAP_SIZE, 7, {}, 0.0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(controller.OrvModifyVolSet(&cap), ORV_SUCCESS);
    ASSERT_EQ(controller.Requests().size(), 2u);
    EXPECT_EQ(controller.Requests()[0], RequestFrame(0x21, {7}));
    EXPECT_EQ(
        controller.Requests()[1],
        RequestFrame(0x61, Bytes().u8(7).fill(16).u64(0).u8(3).u8(4).u8(1).u8(2).u8(3).u8(1).u8(1).u8(6).fill(4)()));
}

TEST(ArrayRequestTest, ModifyVolumeSendsTheChanges)
{
    ArrayController controller;
    sGUI_VOLUMESET volume = PresentVolume();
    volume.gvsStripeSize = 12;  // no stripe code of its own: code 0
    controller.Reply(volume);
    controller.Status(0x41);
    // The fields given here replace the present ones: Raid6 level, channel 0, lun 7 and tag 0. Id,
    // cache and speed stay 0xFF and go out as 2, 1 and 6, and 1.5 GB becomes kOneAndHalfGB
    // sectors.
    _NEW_VOLUMESET_CAP cap{NEW_VOLUMESET_CAP_SIZE, 2, {}, 1.5, GUI_LEVEL_RAID6, 0xFF, 0, 0xFF, 7, 0, 0xFF, 0xFF};
    std::memcpy(cap.vnvName, "Renamed         ", 16);
    EXPECT_EQ(controller.OrvModifyVolSet(&cap), ORV_SUCCESS);
    ASSERT_EQ(controller.Requests().size(), 2u);
    EXPECT_EQ(controller.Requests()[1], RequestFrame(0x61, Bytes()
                                                               .u8(2)
                                                               .text("Renamed         ")
                                                               .u64(kOneAndHalfGB)
                                                               .u8(4)
                                                               .u8(0)
                                                               .u8(0)
                                                               .u8(2)
                                                               .u8(7)
                                                               .u8(0)
                                                               .u8(1)
                                                               .u8(6)
                                                               .fill(4)()));
}

// The call stops after its read and returns ORV_NO_SUCH_DEVICE; no status is queued because no
// modify request is sent.
TEST(ArrayRequestTest, ModifyVolumeOfAMissingVolumeSendsNothingMore)
{
    ArrayController controller;
    controller.Reply(sGUI_VOLUMESET{});  // zero capacity: no such volume set
    _NEW_VOLUMESET_CAP cap{NEW_VOLUMESET_CAP_SIZE, 7, {}, 0.0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(controller.OrvModifyVolSet(&cap), ORV_NO_SUCH_DEVICE);
    EXPECT_EQ(controller.Requests().size(), 1u);
}

// Holds the replies for the three reads a pass-through modification makes. They are the drive,
// flagged as an assigned pass-through disk of raid set 4; that raid set, holding the single volume
// set 11; and volume set 11 with PresentVolume's settings at pass-through level.
struct PassDiskScript {
    sGUI_PHY_DRV drive{};
    sGUI_RAIDSET raidSet{};
    sGUI_VOLUMESET volume{};
    PassDiskScript()
    {
        drive.gpdFlags = GUI_DRV_PASSTHROUGH | GUI_DRV_ASSIGNED;
        drive.gpdRaidSet = 4;
        raidSet.grsMemberCount = 1;
        raidSet.grsState = GUI_RAIDSET_PASSTHROUGH | GUI_RAIDSET_COMPLETE;
        raidSet.grsVolumeCount = 1;
        raidSet.grsVolumes[0] = 11;
        volume = PresentVolume();
        volume.gvsRaidLevel = GUI_LEVEL_PASSTHROUGH;
    }
    // Replies are queued in the order the reads are made, and the final status answers the modify
    // request itself.
    void Play(ArrayController &controller) const
    {
        controller.Reply(drive);
        controller.Reply(raidSet);
        controller.Reply(volume);
        controller.Status(0x41);
    }
};

TEST(ArrayRequestTest, ModifyPassthroughDiskReadsItsVolumeAndSendsTheChanges)
{
    {
        ArrayController controller;
        PassDiskScript().Play(controller);
        // Byte fields left at 0xFF take the volume set's values, so channel 1, lun 3, cache 1 and
        // speed 6 join the given id 9 and tag 0.
        _PASS_DISK_CAP cap{PASS_DISK_CAP_SIZE, 6, 0xFF, 9, 0xFF, 0, 0xFF, 0xFF};
        EXPECT_EQ(controller.OrvModifyPassthroughDisk(&cap), ORV_SUCCESS);
        ASSERT_EQ(controller.Requests().size(), 4u);
        EXPECT_EQ(controller.Requests()[0], RequestFrame(0x22, {6, 0}));
        EXPECT_EQ(controller.Requests()[1], RequestFrame(0x20, {4}));
        EXPECT_EQ(controller.Requests()[2], RequestFrame(0x21, {11}));
        EXPECT_EQ(controller.Requests()[3], RequestFrame(0x41, {6, 1, 9, 3, 0, 1, 6}));
    }
    {
        ArrayController controller(true);
        PassDiskScript().Play(controller);
        _PASS_DISK_CAP cap{PASS_DISK_CAP_SIZE, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        EXPECT_EQ(controller.OrvSASModifyPassthroughDisk(2, 8, &cap), ORV_SUCCESS);
        ASSERT_EQ(controller.Requests().size(), 4u);
        // The SAS form reads the drive as slot then enclosure ({8, 2}) but sends the modification
        // as enclosure then slot ({2, 8}). The record's own drive byte is not used, and every
        // other field, all 0xFF, comes from the volume set.
        EXPECT_EQ(controller.Requests()[0], RequestFrame(0x22, {8, 2}));
        EXPECT_EQ(controller.Requests()[3], RequestFrame(0x41, {2, 8, 1, 2, 3, 1, 1, 6}));
    }
    {
        // A drive that is no pass-through disk is refused after its read.
        ArrayController controller;
        PassDiskScript script;
        script.drive.gpdFlags = GUI_DRV_FREE;
        script.Play(controller);
        _PASS_DISK_CAP cap = PassCap();
        // The drive's flags lack the pass-through mark, so the call refuses after the first read,
        // and the raid set and volume set are never read.
        EXPECT_EQ(controller.OrvModifyPassthroughDisk(&cap), ORV_PARAMETER_ERROR);
        EXPECT_EQ(controller.Requests().size(), 1u);
    }
}

}  // namespace
