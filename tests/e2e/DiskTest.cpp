// The disk command run as a process against orvsim: drive lists and details
// on the channel (sata) and SAS profiles, pass-through disks created, changed
// and deleted, the identify light, the S.M.A.R.T. screen and the drive
// tests (also across restarts), whole screens and exit statuses compared.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/store/SimState.h"
#include "tests/e2e/CliOnSim.h"
#include "tests/support/ScratchDir.h"

namespace {

// Last line of every successful screen. Expected outputs are built by appending it, and such
// commands exit with status 0.
const std::string kOk = "GuiErrMsg<0x00>: Success.\n";
const std::string kNoDevice = "GuiErrMsg<0x12>: No Such Device.\n";
// List screens frame their rows with 79 '=' characters. Detail and drive screens use 63 (kRule63).
const std::string kRule79 = std::string(79, '=') + "\n";
const std::string kRule63 = std::string(63, '=') + "\n";
// Printed with exit status 1 when the arguments are missing, repeated or carry extra words, as
// opposed to a value that is out of range.
const std::string kUsage = "ErrMsg: Invalid Parameter. Use \"disk -h\" For Details.\n";
// Column titles of the drive list. The channel profile shows channel numbers; the SAS profile
// shows enclosure and slot instead.
const std::string kChannelHeader = "  # Ch# ModelName                       Capacity  Usage\n";
const std::string kSasHeader = "  # Enc# Slot#   ModelName                        Capacity  Usage\n";

// The real clock with its calendar set back: a state saved through it reads as
// saved that much earlier.
class CEarlierClock : public CSimClock {
public:
    // Elapsed time passes straight through from the system clock. Only the calendar below is
    // shifted.
    uint64_t NowMicros() override { return SimSystemClock().NowMicros(); }
    // With seconds = 12, a state saved at wall time T is stamped T - 12.
    time_t WallTime() override { return SimSystemClock().WallTime() - seconds; }
    // Stays 0 while AgeState loads the state, so only the save that follows sees the shift.
    int seconds = 0;
};

// Rewrites a saved state as if it had lain saved `seconds` longer, so that the
// next start sees that much time gone by without the test waiting for it.
void AgeState(const std::string &path, int seconds)
{
    // The model is built on the shifted clock so that SimSaveState stamps the file through it.
    CEarlierClock clock;
    CSimController model(clock);
    bool exists = false;
    std::string error;
    // On failure the assertion returns from AgeState only, leaving the state file as it was.
    ASSERT_TRUE(SimLoadState(path, model, exists, error)) << error;
    // Set after the load and before the save, so only the new stamp moves back.
    clock.seconds = seconds;
    // workWall is lowered by the same seconds, keeping it in step with the shifted calendar in the
    // saved file.
    model.workWall -= seconds;
    ASSERT_TRUE(SimSaveState(model, path, error)) << error;
}

// Fixture pairing gtest with CliOnSim, which supplies sim, Cli and Expect. Expect compares the
// whole output of one command and its exit status.
class DiskCommand : public ::testing::Test, protected CliOnSim {
protected:
    // orvsim is stopped after every test, also when an assertion in Start ended the test early.
    void TearDown() override { sim.Stop(); }
    // The profile is either a profile name such as "sata" or a path to an .ini file, as
    // SmartScreens passes.
    void Start(const char *profile) { ASSERT_TRUE(sim.Start(ORVSIM_PATH, {"--profile", profile})) << sim.Error(); }
    // orvsim on the profile with a state file of its own, so that Later can restart it.
    void StartWithState(const char *profile)
    {
        // An empty path means the scratch folder could not be made, so no orvsim is started on a
        // bad path.
        ASSERT_FALSE(stateDir.Path().empty());
        // Kept in the member so that Later restarts on the same file.
        state = stateDir.File("controller.state");
        ASSERT_TRUE(sim.Start(ORVSIM_PATH, {"--profile", profile, "--state", state})) << sim.Error();
    }
    // orvsim stopped, its saved state aged by the seconds, and started again:
    // what runs on the controller's clock has gone on that long, without waiting.
    void Later(int seconds)
    {
        // The stop comes before AgeState, so the file is rewritten while no orvsim is running.
        sim.Stop();
        AgeState(state, seconds);
        // No profile is given here: the drives, disks and running tests all come back from the
        // saved state.
        ASSERT_TRUE(sim.Start(ORVSIM_PATH, {"--state", state})) << sim.Error();
    }

    // Row n of the `disk info` list (1-based, after header and rule).
    std::string ListRow(int n)
    {
        // Runs `disk info` afresh on each call, so the row shows the controller as it is now.
        const std::string screen = Cli({"disk", "info"}).output;
        size_t at = 0;
        // Skips n + 1 line breaks: one for the header, one for the rule, and n - 1 rows. For n = 6
        // it skips 7 and stops at the start of the sixth row.
        for (int i = 0; i < n + 1 && at != std::string::npos; i++) {
            at = screen.find('\n', at) + 1;
        }
        // The length takes one more character, so the row keeps its newline, as freeRow and
        // passRow do.
        return at == std::string::npos ? "" : screen.substr(at, screen.find('\n', at) - at + 1);
    }

    ScratchDir stateDir{"orv-disk-state"};  // StartWithState's folder
    std::string state;                      // and its file
};

// Counts matches of `what` in text. The search restarts one character after each match, so
// overlapping matches count too. Used for event log entries and S.M.A.R.T. titles.
size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        n++;
    }
    return n;
}

// Expected list rows for channels first..last with no drive: the number twice, then "N.A." for
// model and usage and 0.0GB. For c = 9 the row begins "  9  9  N.A." and the capacity reads "
// 0.0GB".
std::string EmptyChannelRows(int first, int last)
{
    std::string rows;
    for (int c = first; c <= last; c++) {
        // The formatted row is about 61 characters, well within 96.
        char row[96];
        snprintf(row, sizeof row, "%3d%3d  %-30s%8.1fGB  %-10s\n", c, c, "N.A.", 0.0, "N.A.");
        rows += row;
    }
    return rows;
}

TEST_F(DiskCommand, ChannelControllerInfoScreens)
{
    // In the sata profile, drives 1 to 4 form raid set 000, 5 is the hot spare, 6 to 8 are free
    // and channels 9 to 16 are empty.
    Start("sata");
    // The usage text is 16 characters, wider than the 10-column field the other rows pad to.
    const std::string raid = "ORVD-500-SATA-A                  500.1GB  Raid Set # 000  \n";
    Expect({"disk", "info"},
           kChannelHeader + kRule79 + "  1  1  " + raid + "  2  2  " + raid + "  3  3  " + raid + "  4  4  " + raid +
               "  5  5  ORVD-500-SATA-A                  500.1GB  HotSpare  \n"
               "  6  6  ORVD-750-NS01                    750.2GB  Free      \n"
               "  7  7  ORVD-750-NS01                    750.2GB  Free      \n"
               "  8  8  ORVD-750-NS01                    750.2GB  Free      \n" +
               EmptyChannelRows(9, 16) + kRule79 + kOk,
           0);
    Expect({"disk", "info", "drv=1"},
           "Drive Information \n" + kRule63 +
               "IDE Channel                        : 1\n"
               "Model Name                         : ORVD-500-SATA-A                         \n"
               "Serial Number                      : OD000000030014 \n"
               "Firmware Rev.                      : ORF5A7EA\n"
               "Disk Capacity                      : 500.1GB\n"
               "Device State                       : NORMAL\n"
               "Timeout Count                      : 0\n"
               "Media Error Count                  : 0\n"
               "Device Temperature                 : 34 C\n"
               "SMART Read Error Rate              : 100(6)\n"
               "SMART Spinup Time                  : 100(0)\n"
               "SMART Reallocation Count           : 100(36)\n"
               "SMART Seek Error Rate              : 100(30)\n"
               "SMART Spinup Retries               : 100(97)\n"
               "SMART Calibration Retries          : N.A.(N.A.)\n" +
               kRule63 + kOk,
           0);
    // An empty channel and a number past the map; wrong words.
    Expect({"disk", "info", "drv=9"}, kNoDevice, 0x12);
    // A drive past the 16 channels gives the same answer and status 0x12 as an empty channel.
    // Drive 0 is a parameter error with status 1 instead.
    Expect({"disk", "info", "drv=17"}, kNoDevice, 0x12);
    Expect({"disk", "info", "drv=0"}, "ErrMsg: Invalid Parameter.\n", 1);
    // A repeated drv word counts as wrong usage, not as a second drive.
    Expect({"disk", "info", "drv=1", "drv=2"}, kUsage, 1);
    Expect({"disk"}, kUsage, 1);
    // An unknown sub-command gets its own message, not the usage line.
    Expect({"disk", "inform"}, "ErrMsg: Invalid command.\n", 1);
}

TEST_F(DiskCommand, SasControllerInfoScreens)
{
    // The SAS profile lists enclosure 1 with 12 slots as drives 1 to 12, then enclosure 2 with 8
    // slots as drives 13 to 20.
    Start("sas");
    std::string rows;
    // Models for slots 1 to 8 of enclosure 1. Slots 9 to 12 are empty and are not indexed here.
    const char *models[] = {"ORVD-300SAS", "ORVD-300SAS", "ORVD-300SAS",  "ORVD-300SAS",
                            "ORVD-300SAS", "ORVD-300SAS", "ORVD-1000-NS", "ORVD-1000-NS"};
    const char *usages[] = {"Raid Set # 000  ",
                            "Raid Set # 000  ",
                            "Raid Set # 000  ",
                            "Raid Set # 000  ",
                            "HotSpare",
                            "Free",
                            "Free",
                            "Free"};
    char row[128];
    // Example: s = 6 gives drive 7 in "SLOT 07", ORVD-1000-NS at 1000.2GB, Free. Slots with s < 6
    // hold 300.0GB drives.
    for (int s = 0; s < 12; s++) {
        const bool present = s < 8;
        // The model is padded or cut to exactly 30 columns, and the capacity to 8 columns with one
        // decimal.
        snprintf(row, sizeof row, "%3d  01  SLOT %02d %-30.30s %8.1fGB  %-10s\n", s + 1, s + 1,
                 present ? models[s] : "N.A.", present ? (s < 6 ? 300.0 : 1000.2) : 0.0, present ? usages[s] : "N.A.");
        rows += row;
    }
    // Drive numbers go on from 13 while slot numbers start again at 01. Only the first three slots
    // of enclosure 2 hold a drive, all free.
    for (int s = 0; s < 8; s++) {
        const bool present = s < 3;
        snprintf(row, sizeof row, "%3d  02  SLOT %02d %-30.30s %8.1fGB  %-10s\n", s + 13, s + 1,
                 present ? "ORVD-146SAS" : "N.A.", present ? 146.8 : 0.0, present ? "Free" : "N.A.");
        rows += row;
    }
    Expect({"disk", "info"}, kSasHeader + kRule79 + rows + kRule79 + kOk, 0);

    std::string counters;
    // Counter labels copied character for character from the tool's screen, since the screen is
    // compared byte for byte.
    const char *labels[] = {"Read Errors Receovered W/O Delay",
                            "Read Errors Receovered W Delay",
                            "Read Errors Receovered W Retry",
                            "Read Errors Receovered",
                            "Read Total Bytes",
                            "Read Errors Unrecovered",
                            "Write Errors Receovered W/O Delay",
                            "Write Errors Receovered W Delay",
                            "Write Errors Receovered W Retry",
                            "Write Errors Receovered",
                            "Write Total Bytes",
                            "Write Errors Unrecovered",
                            "Verify Errors Receovered W/O Delay",
                            "Verify Errors Receovered W Delay",
                            "Verify Errors Receovered W Retry",
                            "Verify Errors Receovered",
                            "Verify Errors Unrecovered",
                            "Non-Medium Errors"};
    for (const char *label : labels) {
        // Pads each label to 35 columns so the colon lines up with the other rows. For example,
        // "Read Total Bytes" (16 characters) gets 19 spaces.
        counters += std::string(label) + std::string(35 - std::string(label).size(), ' ') + ": 0x0000000000000000\n";
    }
    const std::string common = "Disk Capacity                      : 300.0GB\n"
                               "Device State                       : NORMAL\n"
                               "Timeout Count                      : 0\n"
                               "Media Error Count                  : 0\n";
    // A SAS drive's detail screen shows a device type with its address, the enclosure location and
    // the rotation speed. It shows the error counters in place of S.M.A.R.T. rows.
    Expect({"disk", "info", "drv=1"},
           "Drive Information \n" + kRule63 +
               "Device Type                        : SAS(506A0D5001A3F101)\n"
               "Device Location                    : Enclosure#1 SLOT 01\n"
               "Model Name                         : ORVD-300SAS                             \n"
               "Serial Number                      : OD0000000000101\n"
               "Firmware Rev.                      : 0006    \n" +
               common +
               "Rotation Speed                     : 15000(RPM)\n"
               "Device Temperature                 : 38 C\n" +
               counters + kRule63 + kOk,
           0);
    // A SATA drive behind the SAS controller shows the ATA values.
    Expect({"disk", "info", "drv=7"},
           "Drive Information \n" + kRule63 +
               "Device Type                        : SATA(506A0D5516800006)\n"
               "Device Location                    : Enclosure#1 SLOT 07\n"
               "Model Name                         : ORVD-1000-NS                            \n"
               "Serial Number                      : OD018008       \n"
               "Firmware Rev.                      : OF06    \n"
               "Disk Capacity                      : 1000.2GB\n"
               "Device State                       : NORMAL\n"
               "Timeout Count                      : 0\n"
               "Media Error Count                  : 0\n"
               "Device Temperature                 : 33 C\n"
               "SMART Read Error Rate              : 100(6)\n"
               "SMART Spinup Time                  : 100(0)\n"
               "SMART Reallocation Count           : 100(36)\n"
               "SMART Seek Error Rate              : 100(30)\n"
               "SMART Spinup Retries               : 100(97)\n"
               "SMART Calibration Retries          : N.A.(N.A.)\n" +
               kRule63 + kOk,
           0);
    // Drive 9 is slot 09 of enclosure 1, which is empty.
    Expect({"disk", "info", "drv=9"}, kNoDevice, 0x12);
}

// Pass-through disks on either kind of controller: the drive numbers differ
// per profile, the screens and refusals do not.
struct PassCase {
    // Passed to Start, and also used as the test name suffix by the generator below.
    const char *profile;
    const char *freeDrive;   // becomes the pass-through disk
    const char *otherFree;   // a second one, placed after it
    const char *member;      // a raid set member
    const char *volumeName;  // the name the controller gives the disk's volume set
    std::string freeRow;     // the free drive's list row, before and after
    // The row after creation: "Pass Through" is 12 characters, so it runs past the 10-column usage
    // field with no padding.
    std::string passRow;
};

// Runs each TEST_P once per PassCase given in INSTANTIATE_TEST_SUITE_P.
class PassThrough : public DiskCommand, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PassThrough, CreateModifyDelete)
{
    const PassCase &p = GetParam();
    Start(p.profile);
    const std::string drv = std::string("drv=") + p.freeDrive;
    // Expected row 2 of `vsf info`: the volume name padded to 17 columns, then the name again.
    // "Channel#6" (9 characters) gets 8 spaces.
    const std::string volumeRow =
        std::string("  2 ") + p.volumeName + std::string(17 - std::string(p.volumeName).size(), ' ') + p.volumeName;

    // Refusals come before anything is created: a raid member is not available, channel 3, ID 16
    // and LUN 8 are out of range, and tag and cache take only Y or N.
    Expect({"disk", "create", std::string("drv=") + p.member},
           std::string("ErrMsg: Drive ") + p.member + " Is Not Available.\n", 1);
    Expect({"disk", "create", drv, "ch=3"}, "ErrMsg: Unsupported SCSI Channel\n", 1);
    Expect({"disk", "create", drv, "id=16"}, "ErrMsg: Unsupported SCSI ID\n", 1);
    Expect({"disk", "create", drv, "lun=8"}, "ErrMsg: Unsupported SCSI LUN\n", 1);
    Expect({"disk", "create", drv, "tag=yes"}, "ErrMsg: \"tag\" Value Should Be \"Y\" Or \"N\"\n", 1);
    Expect({"disk", "create", drv, "cache=1"}, "ErrMsg: \"cache\" Value Should Be \"Y\" Or \"N\"\n", 1);
    Expect({"disk", "create", "ch=0"}, "ErrMsg: Drive# Is Missing.\n", 1);
    // An unknown drive number is a missing device (0x12), while a missing drv word is a parameter
    // error (1).
    Expect({"disk", "create", "drv=99"}, kNoDevice, 0x12);
    Expect({"disk", "modify", drv, "tag=N"},
           std::string("ErrMsg: Drive ") + p.freeDrive + " Is Not A Passthrough Disk.\n", 1);
    // Before creation the drive is listed as Free.
    EXPECT_EQ(ListRow(std::stoi(p.freeDrive)), p.freeRow);

    // Channel 0, ID 0, LUN 0 is the profile's volume set: the disk takes the next free LUN.
    Expect({"disk", "create", drv, "tag=N"}, kOk, 0);
    EXPECT_EQ(ListRow(std::stoi(p.freeDrive)), p.passRow);
    // The new disk shows up as a volume set of type PassThr at channel/ID/LUN 00/00/01.
    ProcessResult volumes = Cli({"vsf", "info"});
    EXPECT_NE(volumes.output.find(volumeRow), std::string::npos) << volumes.output;
    EXPECT_NE(volumes.output.find("PassThr"), std::string::npos) << volumes.output;
    EXPECT_NE(volumes.output.find(" 00/00/01 "), std::string::npos) << volumes.output;
    // Once it is a pass-through disk, the drive is no longer free to create again.
    Expect({"disk", "create", drv}, std::string("ErrMsg: Drive ") + p.freeDrive + " Is Not Available.\n", 1);

    // Unchanged address: no duplicate; moving onto the volume set at LUN 0 is refused.
    Expect({"disk", "modify", drv, "tag=Y", "cache=N"}, kOk, 0);
    // Channel 0 and ID 0 stay as they are, so LUN 0 would land on the profile's volume set.
    Expect({"disk", "modify", drv, "lun=0"}, "ErrMsg: Duplicate Of Channel/ID/LUN\n", 1);
    // ID and LUN change together in one command, giving 00/04/02.
    Expect({"disk", "modify", drv, "id=4", "lun=2"}, kOk, 0);
    EXPECT_NE(Cli({"vsf", "info"}).output.find(" 00/04/02 "), std::string::npos);
    // Moving to both host channels at the same ID and LUN: the disk is no duplicate of itself.
    Expect({"disk", "modify", drv, "ch=2"}, kOk, 0);
    EXPECT_NE(Cli({"vsf", "info"}).output.find(" 02/04/02 "), std::string::npos);
    // Back on channel 0, so the next create asks for the address this disk holds.
    Expect({"disk", "modify", drv, "ch=0"}, kOk, 0);
    // A second disk placed where the first one is goes past it.
    Expect({"disk", "create", std::string("drv=") + p.otherFree, "id=4", "lun=2"}, kOk, 0);
    // The second disk gets the next LUN at the same channel and ID.
    EXPECT_NE(Cli({"vsf", "info"}).output.find(" 00/04/03 "), std::string::npos);

    // Delete takes only the drive. Any further word gives the usage line.
    Expect({"disk", "delete", drv, "ch=0"}, kUsage, 1);
    Expect({"disk", "delete", drv}, kOk, 0);
    // After deletion the drive is listed as Free again, with the same row as before.
    EXPECT_EQ(ListRow(std::stoi(p.freeDrive)), p.freeRow);
    Expect({"disk", "delete", drv}, std::string("ErrMsg: Drive ") + p.freeDrive + " Is Not A Passthrough Disk.\n", 1);
    // Deleting the second disk as well makes two creates and two deletes for the log check below.
    Expect({"disk", "delete", std::string("drv=") + p.otherFree}, kOk, 0);

    // Each change is in the controller's event log.
    const std::string events = Cli({"event", "info"}).output;
    // Four successful modifies are logged: tag/cache, id/lun, ch=2 and ch=0. The refused lun=0
    // adds no entry.
    EXPECT_EQ(Count(events, "PassThrough Disk Created"), 2u) << events;
    EXPECT_EQ(Count(events, "PassThrough Disk Modified"), 4u) << events;
    EXPECT_EQ(Count(events, "PassThrough Disk Deleted"), 2u) << events;
}

// Unlike create, identify accepts a raid member and drive 0. Drive 9 is empty in both profiles.
TEST_P(PassThrough, Identify)
{
    const PassCase &p = GetParam();
    Start(p.profile);
    Expect({"disk", "identify", std::string("drv=") + p.member}, kOk, 0);
    Expect({"disk", "identify", "drv=0"}, kOk, 0);
    Expect({"disk", "identify"}, kUsage, 1);
    Expect({"disk", "identify", "drv=99"}, kNoDevice, 0x12);
    Expect({"disk", "identify", "drv=-1"}, kNoDevice, 0x12);
    // An empty slot has no light to blink: the controller says so.
    Expect({"disk", "identify", "drv=9"}, "GuiErrMsg<0x46>: No Physical Drive.\n", 0x46);
}

// The generator names the instances after the profile, so the tests read
// PassThrough.CreateModifyDelete/sata and .../sas.
INSTANTIATE_TEST_SUITE_P(
    Profiles, PassThrough,
    ::testing::Values(PassCase{"sata", "6", "7", "3", "Channel#6",
                               "  6  6  ORVD-750-NS01                    750.2GB  Free      \n",
                               "  6  6  ORVD-750-NS01                    750.2GB  Pass Through\n"},
                      PassCase{"sas", "13", "14", "3", "Enc#2 Slot#1",
                               " 13  02  SLOT 01 ORVD-146SAS                       146.8GB  Free      \n",
                               " 13  02  SLOT 01 ORVD-146SAS                       146.8GB  Pass Through\n"}),
    [](const ::testing::TestParamInfo<PassCase> &info) { return std::string(info.param.profile); });

// Expected S.M.A.R.T. screen for a drive holding the profile's default attributes. Only the
// temperature differs between drives, so it is passed in.
std::string SmartScreen(int drive, int temperature)
{
    char title[64];
    // The drive number is shown with two digits: drive 6 gives "Drive[#06]".
    snprintf(title, sizeof title, "S.M.A.R.T Information For Drive[#%02d]\n", drive);
    char temperatureRow[96];
    // Attribute 194 shows the temperature as its value with threshold 0. A temperature of 34
    // prints as "    34" in the 6-column field.
    snprintf(temperatureRow, sizeof temperatureRow, "194 %-40s  0x22  %6d  %5d  %-12s\n", "Temperature", temperature, 0,
             "OK");
    return std::string(title) + "  # Attribute Items                           Flag   Value  Thres  State\n" + kRule79 +
           "  1 Raw Read Error Rate                       0x0f     100      6  OK          \n"
           "  3 Spin Up Time                              0x03     100      0  OK          \n"
           "  4 Start/Stop Count                          0x32     100     20  OK          \n"
           "  5 Reallocated Sector Count                  0x33     100     36  OK          \n"
           "  7 Seek Error Rate                           0x0f     100     30  OK          \n"
           "  9 Power-on Hours Count                      0x32      99      0  OK          \n"
           " 10 Spin Retry Count                          0x13     100     97  OK          \n"
           " 12 Device Power Cycle Count                  0x32     100     20  OK          \n" +
           temperatureRow +
           "197 Current Pending Sector Count              0x12     100      0  OK          \n"
           "198 Off-line Scan Uncorrectable Sector Count  0x10     100      0  OK          \n"
           "199 Ultra DMA CRC Error Count                 0x3e     200      0  OK          \n" +
           kRule79;
}

// The sata profile with drive 8's values at and just above their thresholds.
std::string ProfileWithEdgeValues()
{
    // Starts from the shipped sata profile, read whole from ORV_PROFILE_DIR.
    std::ifstream in(ORV_PROFILE_DIR "/sata.ini");
    std::stringstream text;
    text << in.rdbuf();
    std::string profile = text.str();
    const std::string drive8 = "[drive8]\n";
    const size_t at = profile.find(drive8);
    // Without a [drive8] section there is nothing to change. The empty result fails the caller's
    // assertion.
    if (at == std::string::npos) {
        return "";
    }
    // The line goes right after the section header, so it belongs to drive 8. Each pair is
    // value:threshold, in the order of the info screen's SMART rows. Read error rate gets 100 at
    // threshold 100, and spin-up time gets 101 at threshold 100.
    profile.insert(at + drive8.size(), "smart=100:100,101:100,100:36,100:30,100:97\n");
    // The process ID in the name keeps concurrent test processes from sharing the file.
    const std::string path = "/tmp/orv-disk-test-" + std::to_string(getpid()) + ".ini";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is returned.
    std::ofstream(path) << profile;
    return path;
}

TEST_F(DiskCommand, SmartScreens)
{
    const std::string profile = ProfileWithEdgeValues();
    ASSERT_FALSE(profile.empty());
    Start(profile.c_str());
    // The temporary profile is removed once orvsim has been started on it.
    std::remove(profile.c_str());
    ProcessResult one = Cli({"disk", "smart", "drv=6"});
    const std::string temperature = Cli({"disk", "info", "drv=6"}).output;
    // The label with its padding is 37 characters. stoi then reads the digits before " C".
    const size_t at = temperature.find("Device Temperature                 : ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(one.output, SmartScreen(6, std::stoi(temperature.substr(at + 37))) + kOk);
    EXPECT_EQ(one.exitStatus, 0);

    // "all" takes the free drives; a list takes the drives whatever their use.
    ProcessResult all = Cli({"disk", "smart", "drv=all"});
    // The free drives 6, 7 and 8 give three screens. Raid members and the hot spare are left out.
    EXPECT_EQ(Count(all.output, "S.M.A.R.T Information For Drive["), 3u);
    EXPECT_NE(all.output.find("Drive[#06]"), std::string::npos);
    EXPECT_NE(all.output.find("Drive[#08]"), std::string::npos);
    // A range such as 1~2 reaches raid set members too and still exits 0.
    ProcessResult members = Cli({"disk", "smart", "drv=1~2"});
    EXPECT_NE(members.output.find("Drive[#01]"), std::string::npos);
    EXPECT_NE(members.output.find("Drive[#02]"), std::string::npos);
    EXPECT_EQ(members.exitStatus, 0);

    // A value equal to its threshold is a pre-failure; one above it is not.
    ProcessResult edge = Cli({"disk", "smart", "drv=8"});
    // Drive 8's raw read error rate sits at its threshold of 100 and is marked pre-Failure.
    EXPECT_NE(edge.output.find("  1 Raw Read Error Rate                       0x0f     100    100  pre-Failure \n"),
              std::string::npos)
        << edge.output;
    // Spin-up time at 101 is one above its threshold of 100 and stays OK.
    EXPECT_NE(edge.output.find("  3 Spin Up Time                              0x03     101    100  OK          \n"),
              std::string::npos)
        << edge.output;

    Expect({"disk", "smart"}, "ErrMsg: Drive# Is Missing\n", 1);
    // A range end that is not a number is refused.
    Expect({"disk", "smart", "drv=1~x"}, "ErrMsg: Invalid Parameter\n", 1);
    // Past the 16 channels, smart gives its own message rather than No Such Device.
    Expect({"disk", "smart", "drv=17"}, "ErrMsg: Drive# Exceeds The Supported Channels\n", 1);
    // An empty channel has no S.M.A.R.T. data.
    Expect({"disk", "smart", "drv=9"}, "ErrMsg: Drive #09 == >Failed To Read S.M.A.R.T Attribute Data.\n", 1);
}

TEST_F(DiskCommand, DriveTests)
{
    // Started with a state file so that Later can move the controller's clock forward.
    StartWithState("sata");
    // Only the mode names the tool knows are accepted. "Extended" works here, and "extended" works
    // in the restart test.
    Expect({"disk", "sttest", "drv=6", "mode=long"}, "ErrMsg: Invalid Parameter\n", 1);
    Expect({"disk", "sttest", "drv=6", "mode=short", "x=1"}, kUsage, 1);
    Expect({"disk", "dctest", "drv=17"}, "ErrMsg: Drive# Exceeds The Supported Channels\n", 1);
    // An empty channel and a raid member are both reported as not available.
    Expect({"disk", "dctest", "drv=9"}, "ErrMsg: Drive 9 Is Not Available\n", 1);
    Expect({"disk", "dctest", "drv=1"}, "ErrMsg: Drive 1 Is Not Available\n", 1);
    Expect({"disk", "dctest"}, kUsage, 1);

    // A self-test in progress hides the drive's attributes and refuses another start.
    Expect({"disk", "sttest", "drv=6", "mode=Extended"},
           "Message: Drive#06 ==> Starting execute offline operation ( Extended self-test )\n" + kOk, 0);
    Expect({"disk", "smart", "drv=6"}, "Message: Drive #06 == >Off-Line Self-Test Is In The Progress...\n" + kOk, 0);
    // Drive 6 is busy with its self-test, so data collection cannot start on it.
    Expect({"disk", "dctest", "drv=6"},
           "Message: Drive#06 ==> An error occurred while starting offline operation ( data collection )\n", 1);
    Expect({"disk", "dctest", "drv=7"},
           "Message: Drive#07 ==> Starting execute offline operation ( data collection )\n" + kOk, 0);

    // The read/write test: percentage checks, the default, progress, stop and result.
    Expect({"disk", "rwtest", "drv=8", "p=0"}, "ErrMsg: Invalid Parameter\n", 1);
    Expect({"disk", "rwtest", "drv=8", "p=101"}, "ErrMsg: Invalid Parameter\n", 1);
    // 0 and 101 are refused, while a non-numeric percentage falls back to the default 10 %.
    Expect({"disk", "rwtest", "drv=8", "p=abc"}, "Message: Drive#08 ==> Starting Read/Write Test...(10%)\n" + kOk, 0);
    Expect({"disk", "checkrwtest", "drv=8"}, "Message: Drive #08 ==> Read/Write Is In The Progress...\n" + kOk, 0);
    Expect({"disk", "abortrwtest", "drv=8"}, "Message: Drive#08 ==> Read/Write Test Stopped.\n" + kOk, 0);
    // A second stop finds no test running and exits with status 0x47.
    Expect({"disk", "abortrwtest", "drv=8"},
           "Message: Drive#08 ==> An error occurred while stopping Read/Write Test...\n", 0x47);
    // Once stopped, the check prints only the success line.
    Expect({"disk", "checkrwtest", "drv=8"}, kOk, 0);

    // Drive 7's data collection ends after 2 s on the controller's clock; its
    // surface test of 5 % runs 1 s.
    Later(3);
    EXPECT_NE(Cli({"disk", "smart", "drv=7"}).output.find("S.M.A.R.T Information For Drive[#07]"), std::string::npos);
    Expect({"disk", "rwtest", "drv=7", "p=5"}, "Message: Drive#07 ==> Starting Read/Write Test...(5%)\n" + kOk, 0);
    // 2 s is past the 1 s a 5 % surface test takes.
    Later(2);
    // Only drive 7 reports a result: drive 8's test was stopped earlier.
    Expect({"disk", "checkrwtest", "drv=all"},
           "Message: Drive #07 ==> Read/Write Testing OK!!\n"
           "Message:              Read xfer rate = 150000 KBytes/sec\n"
           "Message:              Read error count = 0 KBytes/sec\n"
           "Message:              Write xfer rate = 140000 KBytes/sec\n"
           "Message:              Write error count = 0 KBytes/sec\n" +
               kOk,
           0);
    // A raid set member is no candidate for a surface test.
    Expect({"disk", "rwtest", "drv=2"}, "ErrMsg: Drive 2 Is Not Available\n", 1);
}

// Drive tests go on across an orvsim restart, and by the calendar while the
// state lies saved, as volume work does.
TEST_F(DiskCommand, DriveTestsGoOnAcrossRestarts)
{
    // The temperature is read first, because the screen compared after the self-test includes it.
    StartWithState("sata");
    const std::string temperature = Cli({"disk", "info", "drv=6"}).output;
    const size_t at = temperature.find("Device Temperature                 : ");
    ASSERT_NE(at, std::string::npos);
    // 10 s of extended self-test on drive 6, 20 s of surface test on drive 8.
    Expect({"disk", "sttest", "drv=6", "mode=extended"},
           "Message: Drive#06 ==> Starting execute offline operation ( Extended self-test )\n" + kOk, 0);
    Expect({"disk", "rwtest", "drv=8", "p=100"}, "Message: Drive#08 ==> Starting Read/Write Test...(100%)\n" + kOk, 0);

    // A restart with no time added: both tests are still running, so they survived the save and
    // load.
    Later(0);
    Expect({"disk", "smart", "drv=6"}, "Message: Drive #06 == >Off-Line Self-Test Is In The Progress...\n" + kOk, 0);
    Expect({"disk", "checkrwtest", "drv=8"}, "Message: Drive #08 ==> Read/Write Is In The Progress...\n" + kOk, 0);

    // 12 s is past the self-test's 10 s but short of the surface test's 20 s, so only the
    // S.M.A.R.T. screen is checked.
    Later(12);
    Expect({"disk", "smart", "drv=6"}, SmartScreen(6, std::stoi(temperature.substr(at + 37))) + kOk, 0);

    // 22 s in total is past the 20 s surface test.
    Later(10);
    Expect({"disk", "checkrwtest", "drv=8"},
           "Message: Drive #08 ==> Read/Write Testing OK!!\n"
           "Message:              Read xfer rate = 150000 KBytes/sec\n"
           "Message:              Read error count = 0 KBytes/sec\n"
           "Message:              Write xfer rate = 140000 KBytes/sec\n"
           "Message:              Write error count = 0 KBytes/sec\n" +
               kOk,
           0);
}

// The help text must show a single % sign in the default percentage note.
TEST_F(DiskCommand, HelpPrintsOnePercentSign)
{
    Start("sata");
    ProcessResult help = Cli({"disk", "-h"});
    EXPECT_EQ(help.exitStatus, 0);
    // rfind with start position 0 matches only at the very beginning, so the help must open with
    // the heading and its rule.
    EXPECT_EQ(
        help.output.rfind("\nSub-Command & Parameters Of [ disk ]\nSub-Command Description\n" + kRule79 + "\n", 0), 0u);
    EXPECT_NE(help.output.find("            Note: Default Percentage=10%.\n"), std::string::npos);
    EXPECT_NE(help.output.find("checkrwtest Parameter: <drv=xx>.\n"), std::string::npos);
}

}  // namespace
