// Raid set, volume set and drive records: requests on the wire and the
// decoding of hand-built replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/lib/InfoReplies.h"

namespace {

using namespace info_test;

// The default shape is a channel controller (type 2, eight channels). kSas is a type 3 controller
// with no channels and two enclosures.
const Shape kChannel{};
const Shape kSas{3, 0, 2, 16, 16};

// Views the whole record as bytes, padding included, so a cleared record must be zero in every
// byte.
template <typename Record> bool AllZero(const Record &record)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&record);
    return std::all_of(bytes, bytes + sizeof(Record), [](unsigned char b) { return b == 0; });
}

struct WireCase {
    const char *name;
    Shape shape;
    // The read to run against the library; it captures the record to fill by reference.
    std::function<uint32_t(COrvlib &)> call;
    Bytes request;
};

TEST(InfoReadTest, RequestsOnTheWire)
{
    sGUI_RAIDSET raidSet;
    sGUI_VOLUMESET volumeSet;
    sGUI_PHY_DRV drive;
    const WireCase cases[] = {
        {"raid set 3",
         kChannel,
         [&](COrvlib &l) { return l.OrvGetRaidSetInfo(3, &raidSet); },
         {0x5E, 0x01, 0x61, 0x02, 0x00, 0x20, 0x03, 0x25}},
        {"volume set 7",
         kChannel,
         [&](COrvlib &l) { return l.OrvGetVolSetInfo(7, &volumeSet); },
         {0x5E, 0x01, 0x61, 0x02, 0x00, 0x21, 0x07, 0x2A}},
        {"channel 5",
         kChannel,
         [&](COrvlib &l) { return l.OrvGetPhysicalDriveInfo(5, &drive); },
         {0x5E, 0x01, 0x61, 0x03, 0x00, 0x22, 0x05, 0x00, 0x2A}},
        {"enclosure 1 slot 4",
         kSas,
         [&](COrvlib &l) { return l.OrvSASGetPhysicalDriveInfo(1, 4, &drive); },
         {0x5E, 0x01, 0x61, 0x03, 0x00, 0x22, 0x04, 0x01, 0x2A}},
    };
    // Every case gets a controller of its own shape. Its session start is already answered and its
    // records are cleared, so the call is the only recorded request.
    for (const WireCase &c : cases) {
        Controller ctrl(c.shape);
        // A bare 0x41 is enough to finish the exchange; this test checks only the request and its
        // timeout.
        ctrl.Script({Status(0x41)});
        c.call(ctrl.lib);
        ASSERT_EQ(ctrl.RequestCount(), 1u) << c.name;
        // The SAS drive read sends the slot number before the enclosure number: slot 4, then
        // enclosure 1.
        EXPECT_EQ(ctrl.Request(0), c.request) << c.name;
        EXPECT_EQ(ctrl.transport->blocks[0].nTimeOut, 60000u) << c.name;
    }
}

TEST(InfoReadTest, RaidSetRecordIsDecoded)
{
    Bytes body = RaidSetBody("Raid Set # 000", 3, {});
    // The 64-bit size is two 32-bit words, low word first. 0x1000 and a high word of 2 give
    // 0x200001000.
    Put32(body, 16, 0x1000);  // smallest member, low word
    Put32(body, 20, 0x2);     // high word
    Put32(body, 24, 1);       // degraded
    // Member slots start at byte 28, so members 0, 1 and 2 are 0, 2 and the missing-member marker
    // 0xFF.
    body[28] = 0;
    body[29] = 2;
    body[30] = 0xFF;  // missing member
    // Byte 60 is the current member count. RaidSetBody already set the member count at byte 61 to
    // 3.
    body[60] = 3;
    body[62] = 0x84;  // complete, pass-through
    body[63] = 17;
    // The first 16 volume numbers sit at bytes 64 to 79 and are set to 0 to 15.
    for (int k = 0; k < 16; ++k) {
        body[64 + k] = static_cast<unsigned char>(k);
    }
    // Volume numbers from the 17th on sit at 112 plus their index, so index 16 is at byte 128.
    // RaidSetVolumeAt has to find it there.
    body[128] = 40;  // the 17th volume set
    // Byte 83 is the free segment count, and the segment sizes follow as 32-bit words at 84 and
    // 88.
    body[83] = 2;
    Put32(body, 84, 1000);
    Put32(body, 88, 24);
    Controller ctrl;
    ctrl.Script({FakeTransport::Reply(body)});
    sGUI_RAIDSET info;
    ASSERT_EQ(ctrl.lib.OrvGetRaidSetInfo(0, &info), ORV_SUCCESS);
    EXPECT_EQ(std::string(info.grsName, 14), "Raid Set # 000");
    EXPECT_EQ(Val(info.grsMinDiskSize), 0x200001000ull);
    EXPECT_EQ(Val(info.grsDegraded), 1u);
    EXPECT_EQ(info.grsMembers[1], 2);
    EXPECT_EQ(info.grsMembers[2], GUI_MISSING_MEMBER);
    EXPECT_EQ(info.grsCurMemberCount, 3);
    EXPECT_EQ(info.grsMemberCount, 3);
    EXPECT_EQ(info.grsState, GUI_RAIDSET_COMPLETE | GUI_RAIDSET_PASSTHROUGH);
    EXPECT_EQ(info.grsVolumeCount, 17);
    EXPECT_EQ(RaidSetVolumeAt(info, 15), 15);
    EXPECT_EQ(RaidSetVolumeAt(info, 16), 40);
    EXPECT_EQ(info.grsFreeSegmentCount, 2);
    EXPECT_EQ(Val(info.grsFreeSegments[0]), 1000u);
    EXPECT_EQ(Val(info.grsFreeSegments[1]), 24u);
}

TEST(InfoReadTest, VolumeSetRecordIsDecoded)
{
    // The capacity's low word is 0x3B9ACA00 and its high word is 1, which the test expects as
    // 0x13B9ACA00.
    Bytes body = VolumeBody("Scratch-Vol-001", 0x3B9ACA00, 1);
    Put32(body, 24, 1);
    Put32(body, 28, 128);
    Put32(body, 40, GUI_VOL_INITIALIZING | GUI_VOL_NEED_CHECK);
    Put32(body, 44, 456);
    // Bytes 48 to 55 hold the small fields in their test order: a zero byte, id, LUN, tag queuing,
    // cache mode, speed, member disks and RAID level. Byte 58 is the raid set number.
    body[48] = 0;
    body[49] = 3;
    body[50] = 1;
    body[51] = 1;
    body[52] = 1;
    body[53] = 6;
    body[54] = 4;
    body[55] = GUI_LEVEL_RAID6;
    body[58] = 2;
    Put32(body, 64, GUI_VOL_SPANNING);
    body[84] = 2;
    Controller ctrl;
    ctrl.Script({FakeTransport::Reply(body)});
    sGUI_VOLUMESET info;
    ASSERT_EQ(ctrl.lib.OrvGetVolSetInfo(0, &info), ORV_SUCCESS);
    EXPECT_EQ(std::string(info.gvsName, 15), "Scratch-Vol-001");
    EXPECT_EQ(Val(info.gvsCapacity), 0x13B9ACA00ull);
    EXPECT_EQ(Val(info.gvsDegraded), 1u);
    EXPECT_EQ(Val(info.gvsStripeSize), 128u);
    EXPECT_EQ(Val(info.gvsState), GUI_VOL_INITIALIZING | GUI_VOL_NEED_CHECK);
    EXPECT_EQ(Val(info.gvsProgress), 456u);
    EXPECT_EQ(info.gvsId, 3);
    EXPECT_EQ(info.gvsLun, 1);
    EXPECT_EQ(info.gvsTagQueuing, 1);
    EXPECT_EQ(info.gvsCacheMode, 1);
    EXPECT_EQ(info.gvsSpeed, 6);
    EXPECT_EQ(info.gvsMemberDisks, 4);
    EXPECT_EQ(info.gvsRaidLevel, GUI_LEVEL_RAID6);
    EXPECT_EQ(info.gvsRaidSet, 2);
    EXPECT_EQ(Val(info.gvsFlags), GUI_VOL_SPANNING);
    EXPECT_EQ(info.gvsRaidSetCount, 2);
}

TEST(InfoReadTest, AtaAndSasDriveRecordsAreDecoded)
{
    // An ATA drive record: the model is at byte 0 and the 16-bit flags at byte 76. Serial,
    // firmware and capacity follow at 40, 60 and 68.
    Bytes ata = DriveBody("ORVD-500SAT", GUI_DRV_RAID_MEMBER | GUI_DRV_ASSIGNED);
    PutText(ata, 40, "9QG0ABCD");
    PutText(ata, 60, "R1.0A");
    Put32(ata, 68, 976773168);
    ata[81] = 1;
    Put32(ata, 88, 5);
    Put32(ata, 92, 2);
    // SMART attribute entries start at byte 106, with a value byte followed by a threshold byte.
    // The test reads entry 0 from bytes 106 to 107 and entry 4 from byte 122.
    ata[106] = 100;  // read error rate value
    ata[107] = 6;    // and threshold
    ata[122] = 97;   // spin-up retries value
    ata[126] = 255;  // calibration retries not reported
    ata[130] = 38;
    Controller ctrl;
    ctrl.Script({FakeTransport::Reply(ata)});
    sGUI_PHY_DRV drive;
    ASSERT_EQ(ctrl.lib.OrvGetPhysicalDriveInfo(2, &drive), ORV_SUCCESS);
    EXPECT_EQ(std::string(drive.gpdModelName, 11), "ORVD-500SAT");
    EXPECT_EQ(std::string(drive.gpdSerialNumber, 8), "9QG0ABCD");
    EXPECT_EQ(std::string(drive.gpdFirmwareRev, 5), "R1.0A");
    EXPECT_EQ(Val(drive.gpdCapacity), 976773168ull);
    EXPECT_EQ(Val(drive.gpdFlags), GUI_DRV_RAID_MEMBER | GUI_DRV_ASSIGNED);
    EXPECT_EQ(drive.gpdRaidSet, 1);
    EXPECT_EQ(Val(drive.gpdMediaErrors), 5u);
    EXPECT_EQ(Val(drive.gpdTimeouts), 2u);
    EXPECT_EQ(drive.gpdAta.adSmart[0].dsaValue, 100);
    EXPECT_EQ(drive.gpdAta.adSmart[0].dsaThreshold, 6);
    EXPECT_EQ(drive.gpdAta.adSmart[4].dsaValue, 97);
    EXPECT_EQ(drive.gpdAta.adCalRetriesValue, 255);
    EXPECT_EQ(drive.gpdAta.adTemperature, 38);

    Bytes sas = DriveBody("ORVD-300SS2", GUI_DRV_FREE);
    // The SAS address is stored as two words, low word first, so 0x506A0D50 and 0x0A1B2C3D combine
    // to 0x0A1B2C3D506A0D50.
    Put32(sas, 96, 0x506A0D50);
    Put32(sas, 100, 0x0A1B2C3D);
    Put16(sas, 104, 15000);
    Put16(sas, 106, 41);
    // Error log entries are 8 bytes each from byte 112, low word first. A low word of 0x89ABCDEF
    // and a high word of 7 give 0x789ABCDEF.
    Put32(sas, 112 + 8 * SAS_READ_TOTAL_BYTES, 0x89ABCDEF);
    Put32(sas, 116 + 8 * SAS_READ_TOTAL_BYTES, 0x7);
    Put32(sas, 112 + 8 * SAS_NON_MEDIUM_ERRORS, 9);
    Controller sasCtrl(kSas);
    sasCtrl.Script({FakeTransport::Reply(sas)});
    ASSERT_EQ(sasCtrl.lib.OrvSASGetPhysicalDriveInfo(0, 3, &drive), ORV_SUCCESS);
    EXPECT_EQ(Val(drive.gpdSasAddress), 0x0A1B2C3D506A0D50ull);
    EXPECT_EQ(Val(drive.gpdSas.sdRotationSpeed), 15000);
    EXPECT_EQ(Val(drive.gpdSas.sdTemperature), 41);
    EXPECT_EQ(Val(drive.gpdSas.sdErrorLog[SAS_READ_TOTAL_BYTES]), 0x789ABCDEFull);
    EXPECT_EQ(Val(drive.gpdSas.sdErrorLog[SAS_NON_MEDIUM_ERRORS]), 9ull);
}

struct ReplyCase {
    const char *name;
    FakeTransport::Answer answer;
    uint32_t status;
    bool zeroed;     // the record was cleared
    bool untouched;  // the record kept the caller's bytes
};

// Runs one read of each kind against each reply; the record starts as 0xAA bytes.
template <typename Record>
void CheckReplies(const char *what, const Shape &shape, std::function<uint32_t(COrvlib &, Record *)> read,
                  const std::vector<ReplyCase> &cases)
{
    // A new controller for each case keeps a remembered timeout, such as the one from the silent
    // case, from refusing the next read.
    for (const ReplyCase &c : cases) {
        Controller ctrl(shape);
        ctrl.Script({c.answer});
        Record record;
        // The 0xAA fill lets a case show whether the read cleared the record, kept it, or wrote
        // into it.
        std::memset(&record, 0xAA, sizeof(record));
        EXPECT_EQ(read(ctrl.lib, &record), c.status) << what << ": " << c.name;
        if (c.zeroed) {
            EXPECT_TRUE(AllZero(record)) << what << ": " << c.name;
        }
        if (c.untouched) {
            const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&record);
            EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(record), [](unsigned char b) { return b == 0xAA; }))
                << what << ": " << c.name;
        }
    }
}

TEST(InfoReadTest, AbsentItemsRefusalsAndMalformedReplies)
{
    // A 2049-byte body, used for both raid and volume sets, is rejected as invalid data, and the
    // caller's record is left unchanged.
    const Bytes tooLong(2049, 1);
    CheckReplies<sGUI_RAIDSET>(
        "raid set", kChannel, [](COrvlib &l, sGUI_RAIDSET *r) { return l.OrvGetRaidSetInfo(1, r); },
        {
            {"no members", FakeTransport::Reply(RaidSetBody("Gone", 0, {1, 2})), ORV_NO_SUCH_DEVICE, true, false},
            {"refused", Status(0x44), GUI_NO_RAIDSET, false, true},
            {"longer than the buffer", FakeTransport::Reply(tooLong), ORV_INVALID_DATA, false, true},
            {"bad checksum", FakeTransport::Bytes({0x5E, 0x01, 0x61, 0x01, 0x00, 0x01, 0x00}), ORV_INVALID_DATA, false,
             true},
        });
    CheckReplies<sGUI_VOLUMESET>(
        "volume set", kChannel, [](COrvlib &l, sGUI_VOLUMESET *r) { return l.OrvGetVolSetInfo(1, r); },
        {
            // Only the low word of the capacity says whether the volume set exists.
            {"zero low capacity word", FakeTransport::Reply(VolumeBody("Gone", 0, 5)), ORV_NO_SUCH_DEVICE, true, false},
            {"refused", Status(0x45), GUI_NO_VOLUMESET, false, true},
            {"longer than the buffer", FakeTransport::Reply(tooLong), ORV_INVALID_DATA, false, true},
        });
    CheckReplies<sGUI_PHY_DRV>("drive", kChannel,
                               [](COrvlib &l, sGUI_PHY_DRV *r) { return l.OrvGetPhysicalDriveInfo(1, r); },
                               {
                                   // The SATA-on-SAS bit alone does not make a drive present.
                                   {"empty channel", FakeTransport::Reply(DriveBody("", GUI_DRV_SATA_ON_SAS)),
                                    ORV_NO_SUCH_DEVICE, true, false},
                                   {"silent", FakeTransport::Result(IF_REPLY_TIMEOUT), ORV_REPLY_TIMEOUT, false, true},
                               });
}

TEST(InfoReadTest, ShortReplyLeavesTheTailZero)
{
    Controller ctrl;
    Bytes body = RaidSetBody("Short", 2, {});
    // Cutting the body to 64 bytes keeps the member count but drops every volume and free-segment
    // byte. Those fields must read as zero, not as the 0xAA fill, so the record is cleared before
    // the short copy.
    body.resize(64);
    ctrl.Script({FakeTransport::Reply(body)});
    sGUI_RAIDSET info;
    std::memset(&info, 0xAA, sizeof(info));
    ASSERT_EQ(ctrl.lib.OrvGetRaidSetInfo(0, &info), ORV_SUCCESS);
    EXPECT_EQ(info.grsMemberCount, 2);
    EXPECT_EQ(info.grsVolumeCount, 0);
    EXPECT_EQ(info.grsFreeSegmentCount, 0);
    EXPECT_EQ(info.grsVolumes2[143], 0);

    // A drive record cut before its flags reads as an empty channel.
    ctrl.Script({FakeTransport::Reply(Bytes(70, 0x31))});
    sGUI_PHY_DRV drive;
    EXPECT_EQ(ctrl.lib.OrvGetPhysicalDriveInfo(0, &drive), ORV_NO_SUCH_DEVICE);
}

TEST(InfoReadTest, DriveReadsRefuseTheOtherControllerKindWithoutAnExchange)
{
    sGUI_PHY_DRV drive;
    Controller channel(kChannel);
    // A channel controller refuses the SAS drive read and a SAS controller refuses the channel
    // read. Neither sends a request.
    EXPECT_EQ(channel.lib.OrvSASGetPhysicalDriveInfo(0, 0, &drive), GUI_UNSUPPORTED_COMMAND);
    Controller sas(kSas);
    EXPECT_EQ(sas.lib.OrvGetPhysicalDriveInfo(0, &drive), GUI_UNSUPPORTED_COMMAND);
    EXPECT_EQ(channel.RequestCount() + sas.RequestCount(), 0u);
}

TEST(InfoReadTest, SystemInformationLongerThanTheBufferKeepsTheCachedCopy)
{
    Controller ctrl;
    // The failed read must not overwrite the system information cached at session start. That
    // cache still holds the name from SystemInfoBody.
    ctrl.Script({FakeTransport::Reply(Bytes(2049, 0x33))});
    sSYSTEM_INFO info{};
    EXPECT_EQ(ctrl.lib.OrvGetSysInfo(&info), ORV_INVALID_DATA);
    EXPECT_EQ(std::string(ctrl.lib.GetCachedSysInfo().gsiControllerName, 8), "ORV-9230");
    // The caller's record stays as it was initialized, zero.
    EXPECT_EQ(info.gsiControllerName[0], 0);
}

}  // namespace
