// The sys and net commands run as orvcli processes against orvsim: whole
// screens on every profile, each setter read back through showcfg and across
// an orvsim restart, the password gate, firmware loads good and bad, the host
// mode's raid-set check, the network settings and their refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/CliOnSim.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/SimClient.h"
#include "tests/e2e/SimProcess.h"
#include "tests/support/ScratchDir.h"

namespace {

// The success line that ends each whole screen and each accepted setter's reply.
const std::string kOk = "GuiErrMsg<0x00>: Success.\n";
// The rules under the titles of sys info (43), sys showcfg (53) and net info (75).
const std::string kRule43 = std::string(43, '=') + "\n";
const std::string kRule53 = std::string(53, '=') + "\n";
const std::string kRule75 = std::string(75, '=') + "\n";
const std::string kInvalid = "ErrMsg: Invalid Parameter.\n";
// Printed before the result of every updatefw whose file could be opened; the cases with an
// unopenable path do not get it.
const std::string kUpdating = "Message: Updating...Please Wait, It May Takes 1 To 5 Minutes\n";

// Has orvsim write a firmware image for a profile and version into the scratch folder; a failure
// is recorded, but the path is still returned, so the case that uses it fails with its own message
// too.
std::string MakeFirmware(const ScratchDir &scratch, const std::string &profile, const std::string &version,
                         const std::string &name)
{
    const std::string file = scratch.File(name);
    ProcessResult made = RunProcess(ORVSIM_PATH, {"--make-firmware", "--profile", profile, "--version", version, file});
    EXPECT_EQ(made.exitStatus, 0) << made.errors;
    return file;
}

// The text from label to the end of its line, e.g. "Firmware" in an info screen gives "Firmware
// Version   : V1.49 2010-12-02"; empty when the label is absent. With no newline after it, npos
// minus at runs substr to the end of the screen.
std::string Line(const std::string &screen, const std::string &label)
{
    const size_t at = screen.find(label);
    return at == std::string::npos ? std::string() : screen.substr(at, screen.find('\n', at) - at);
}

// The expected whole output of sys info and sys showcfg for one profile.
struct ScreenCase {
    const char *profile;
    std::string info;
    std::string showcfg;
};

// Only sata and sata-newmon show the drive lines (Max SATA Mode, Spin Down, Empty HDD Slot LED,
// SMART Polling), which the setter test uses to tell kind-2 controllers apart.
const ScreenCase kScreens[] = {
    {"sata",
     "The System Information\n" + kRule43 +
         "Main Processor     : 800MHz\n"
         "CPU ICache Size    : 32KB\n"
         "CPU DCache Size    : 32KB\n"
         "CPU SCache Size    : 256KB\n"
         "System Memory      : 256MB/533MHz/ECC\n"
         "Firmware Version   : V1.49 2010-12-02\n"
         "BOOT ROM Version   : V1.49 2010-12-02\n"
         "Serial Number      : ORS7151X00000231\n"
         "Controller Name    : ORV-7151\n"
         "Current IP Address : 192.168.10.151\n" +
         kRule43 + kOk,
     "The System Configuration\n" + kRule53 +
         "System Beeper Setting         : Enabled\n"
         "Background Task Priority      : Medium(50%)\n"
         "JBOD/RAID Configuration       : RAID\n"
         "Max SATA Mode Supported       : SATA300+NCQ\n"
         "HDD Read Ahead Cache          : Enabled\n"
         "Stagger Power On Control      : 0.7\n"
         "Spin Down Idle HDD (Minutes)  : Disabled\n"
         "Empty HDD Slot LED            : ON\n"
         "HDD SMART Status Polling      : Enabled\n"
         "Auto Activate Incomplete Raid : Disabled\n"
         "Disk Write Cache Mode         : Auto\n"
         "Disk Capacity Truncation Mode : Multiples Of 10G\n" +
         kRule53 + kOk},
    // A SAS controller (kind 3): none of the kind-2 drive lines.
    {"sas",
     "The System Information\n" + kRule43 +
         "Main Processor     : 1200MHz\n"
         "CPU ICache Size    : 32KB\n"
         "CPU DCache Size    : 32KB\n"
         "CPU SCache Size    : 512KB\n"
         "System Memory      : 512MB/533MHz/ECC\n"
         "Firmware Version   : V1.49 2010-11-18\n"
         "BOOT ROM Version   : V1.49 2010-11-18\n"
         "Serial Number      : ORS9680X00004417\n"
         "Controller Name    : ORV-9680\n"
         "Current IP Address : 192.168.10.168\n" +
         kRule43 + kOk,
     "The System Configuration\n" + kRule53 +
         "System Beeper Setting         : Enabled\n"
         "Background Task Priority      : Medium(50%)\n"
         "JBOD/RAID Configuration       : RAID\n"
         "HDD Read Ahead Cache          : Enabled\n"
         "Stagger Power On Control      : 0.7\n"
         "Auto Activate Incomplete Raid : Disabled\n"
         "Disk Write Cache Mode         : Auto\n"
         "Disk Capacity Truncation Mode : Multiples Of 10G\n" +
         kRule53 + kOk},
    // No network port: no address line; no memory ECC.
    {"old",
     "The System Information\n" + kRule43 +
         "Main Processor     : 400MHz\n"
         "CPU ICache Size    : 32KB\n"
         "CPU DCache Size    : 32KB\n"
         "CPU SCache Size    : 0KB\n"
         "System Memory      : 128MB/266MHz/\n"
         "Firmware Version   : V1.43 2007-06-15\n"
         "BOOT ROM Version   : V1.41 2006-11-02\n"
         "Serial Number      : ORS9220X00001873\n"
         "Controller Name    : ORV-9220\n" +
         kRule43 + kOk,
     "The System Configuration\n" + kRule53 +
         "System Beeper Setting         : Enabled\n"
         "Background Task Priority      : Low(20%)\n"
         "JBOD/RAID Configuration       : RAID\n"
         "HDD Read Ahead Cache          : Enabled\n"
         "Stagger Power On Control      : 1.0\n"
         "Auto Activate Incomplete Raid : Disabled\n"
         "Disk Write Cache Mode         : Auto\n"
         "Disk Capacity Truncation Mode : Multiples Of 10G\n" +
         kRule53 + kOk},
    // The external enclosure has no setup pages to show.
    {"ext7105",
     "The System Information\n" + kRule43 +
         "Main Processor     : 200MHz\n"
         "CPU ICache Size    : 0KB\n"
         "CPU DCache Size    : 0KB\n"
         "CPU SCache Size    : 0KB\n"
         "System Memory      : 64MB/133MHz/\n"
         "Firmware Version   : V1.44 2008-03-21\n"
         "BOOT ROM Version   : V1.44 2008-03-21\n"
         "Serial Number      : ORS7105X00000356\n"
         "Controller Name    : ORV-7105\n" +
         kRule43 + kOk,
     "GuiErrMsg<0x48>: Unsupported Command.\n"},
    {"sata-newmon",
     "The System Information\n" + kRule43 +
         "Main Processor     : 500MHz\n"
         "CPU ICache Size    : 32KB\n"
         "CPU DCache Size    : 32KB\n"
         "CPU SCache Size    : 128KB\n"
         "System Memory      : 256MB/400MHz/ECC\n"
         "Firmware Version   : V1.46 2009-08-27\n"
         "BOOT ROM Version   : V1.46 2009-08-27\n"
         "Serial Number      : ORS7141X00000912\n"
         "Controller Name    : ORV-7141\n"
         "Current IP Address : 192.168.10.141\n" +
         kRule43 + kOk,
     "The System Configuration\n" + kRule53 +
         "System Beeper Setting         : Enabled\n"
         "Background Task Priority      : Medium(50%)\n"
         "JBOD/RAID Configuration       : RAID\n"
         "Max SATA Mode Supported       : SATA300+NCQ\n"
         "HDD Read Ahead Cache          : Enabled\n"
         "Stagger Power On Control      : 0.4\n"
         "Spin Down Idle HDD (Minutes)  : Disabled\n"
         "Empty HDD Slot LED            : ON\n"
         "HDD SMART Status Polling      : Disabled\n"
         "Auto Activate Incomplete Raid : Disabled\n"
         "Disk Write Cache Mode         : Auto\n"
         "Disk Capacity Truncation Mode : Multiples Of 10G\n" +
         kRule53 + kOk},
};

class SysScreens : public ::testing::TestWithParam<ScreenCase> {};

// Whole screens, success line included; the showcfg exit status is not checked, since on ext7105
// it is the 0x48 refusal.
TEST_P(SysScreens, InfoAndShowcfgWholeScreens)
{
    CliOnSim cli;
    ASSERT_TRUE(cli.Start({"--profile", GetParam().profile})) << cli.sim.Error();
    ProcessResult info = cli.Cli({"sys", "info"});
    EXPECT_EQ(info.output, GetParam().info);
    EXPECT_EQ(info.exitStatus, 0);
    ProcessResult config = cli.Cli({"sys", "showcfg"});
    EXPECT_EQ(config.output, GetParam().showcfg);
}

INSTANTIATE_TEST_SUITE_P(Profiles, SysScreens, ::testing::ValuesIn(kScreens), [](const auto &info) {
    // Test names take only letters, digits and underscores, so the dash in sata-newmon becomes an
    // underscore.
    return std::string(info.param.profile == std::string("sata-newmon") ? "sata_newmon" : info.param.profile);
});

// Each setter and the showcfg line that shows its new value (empty: a line
// this profile's screen does not show, so only the status is compared).
struct Setter {
    // The orvcli words; words[1], the setter's name, labels each failure.
    std::vector<std::string> words;
    std::string kind2Line;  // shown only on kind-2 controllers
    // Shown on every profile that has showcfg lines; both lines empty, as for cpufan and
    // unitserial, means only the status is checked.
    std::string line;
};

// All run in turn on one controller, each on a different setting, so each value read back is that
// setter's own: spoweron p=12, for one, must show 6.0.
const Setter kSetters[] = {
    {{"sys", "beeper", "p=1"}, "", "System Beeper Setting         : Disabled"},
    {{"sys", "changept", "p=3"}, "", "Background Task Priority      : High(80%)"},
    {{"sys", "readahead", "p=2"}, "", "HDD Read Ahead Cache          : Disabled"},
    {{"sys", "spoweron", "p=12"}, "", "Stagger Power On Control      : 6.0"},
    {{"sys", "spindown", "p=4"}, "Spin Down Idle HDD (Minutes)  : 10", ""},
    {{"sys", "hddled", "p=1"}, "Empty HDD Slot LED            : OFF", ""},
    {{"sys", "smartpoll", "p=0"}, "HDD SMART Status Polling      : Disabled", ""},
    {{"sys", "autoact", "p=1"}, "", "Auto Activate Incomplete Raid : Enabled"},
    {{"sys", "diskcache", "p=2"}, "", "Disk Write Cache Mode         : Disabled"},
    {{"sys", "truncation", "p=2"}, "", "Disk Capacity Truncation Mode : No Truncation"},
    {{"sys", "maxspeed", "p=1"}, "Max SATA Mode Supported       : SATA150+NCQ", ""},
    {{"sys", "cpufan", "p=1"}, "", ""},
    {{"sys", "unitserial", "p=ORV-UNIT-0042"}, "", ""},
};

class SysSetters : public ::testing::TestWithParam<const char *> {};

TEST_P(SysSetters, EachSetterIsReadBackAndSurvivesARestart)
{
    const ScratchDir scratch("orvsysnet");
    ASSERT_FALSE(scratch.Path().empty());
    const std::string state = scratch.File("state");
    CliOnSim cli;
    ASSERT_TRUE(cli.Start({"--profile", GetParam(), "--state", state})) << cli.sim.Error();
    // Kind 2 when the first showcfg has a Max SATA Mode line, which per kScreens is sata and
    // sata-newmon.
    const bool kind2 = Line(cli.Cli({"sys", "showcfg"}).output, "Max SATA Mode").size() > 0;
    for (const Setter &setter : kSetters) {
        ProcessResult set = cli.Cli(setter.words);
        EXPECT_EQ(set.output, kOk) << setter.words[1];
        EXPECT_EQ(set.exitStatus, 0) << setter.words[1];
    }
    const std::string before = cli.Cli({"sys", "showcfg"}).output;
    // Stopped before reading the state, then restarted with --state alone and no profile, so the
    // saved file by itself must rebuild the same screen.
    cli.sim.Stop();
    CliOnSim again;
    ASSERT_TRUE(again.Start({"--state", state})) << again.sim.Error();
    const std::string after = again.Cli({"sys", "showcfg"}).output;
    EXPECT_EQ(after, before);
    for (const Setter &setter : kSetters) {
        // On other kinds the kind-2 line is swapped for an empty one and skipped.
        for (const std::string &line : {setter.line, kind2 ? setter.kind2Line : std::string()}) {
            if (!line.empty()) {
                EXPECT_NE(after.find(line + "\n"), std::string::npos) << line << "\n" << after;
            }
        }
        if (!kind2 && !setter.kind2Line.empty()) {
            // The first 20 characters are the label alone ("Spin Down Idle HDD (", "Max SATA Mode
            // Suppor"), so the line must be absent whatever value it would show.
            EXPECT_EQ(after.find(setter.kind2Line.substr(0, 20)), std::string::npos) << setter.kind2Line;
        }
    }
}

// The four profiles with setup pages; ext7105 answers showcfg with Unsupported Command.
INSTANTIATE_TEST_SUITE_P(Profiles, SysSetters, ::testing::Values("sata", "sas", "old", "sata-newmon"),
                         [](const auto &info) {
                             std::string name = info.param;
                             return name == "sata-newmon" ? std::string("sata_newmon") : name;
                         });

TEST(SysCommand, RefusalsSendNothing)
{
    CliOnSim cli;
    ASSERT_TRUE(cli.Start({"--profile", "sata"})) << cli.sim.Error();
    // The bare command and a diskcache without p get this usage line; the other malformed setters
    // get kInvalid.
    const std::string usage = "ErrMsg: Invalid Parameter. Use \"sys -h\" For Details\n";
    struct Case {
        std::vector<std::string> words;
        std::string output;
        int status;
    };
    // A 256-character serial, which the CLI refuses as too long.
    const std::string longSerial(256, 'S');
    const Case cases[] = {
        {{"sys"}, usage, 1},
        {{"sys", "beeper", "p=3"}, kInvalid, 1},
        {{"sys", "beeper", "p=-1"}, kInvalid, 1},
        {{"sys", "beeper"}, kInvalid, 1},
        {{"sys", "beeper", "p=0", "x"}, kInvalid, 1},
        {{"sys", "beeper", "-h"}, kInvalid, 1},
        {{"sys", "changept", "p=4"}, kInvalid, 1},
        {{"sys", "maxspeed", "p=4"}, kInvalid, 1},
        {{"sys", "maxspeed"}, kInvalid, 1},
        {{"sys", "mode", "p=2"}, kInvalid, 1},
        {{"sys", "diskcache"}, usage, 1},
        {{"sys", "diskcache", "p=x"}, kInvalid, 1},
        {{"sys", "unitserial", "p=" + longSerial}, kInvalid, 1},
        {{"sys", "updatefw"}, kInvalid, 1},
        {{"sys", "bogus"}, "ErrMsg: Invalid command.\n", 1},
    };
    // Comparing showcfg before and after every case shows that no refusal changed a setting.
    const std::string before = cli.Cli({"sys", "showcfg"}).output;
    for (const Case &c : cases) {
        ProcessResult result = cli.Cli(c.words);
        // The last word names the case, as it is the one that differs.
        EXPECT_EQ(result.output, c.output) << c.words.back();
        EXPECT_EQ(result.exitStatus, c.status) << c.words.back();
    }
    EXPECT_EQ(cli.Cli({"sys", "showcfg"}).output, before);
    // The whole help, from the command and from a setter.
    ProcessResult help = cli.Cli({"sys", "-h"});
    EXPECT_EQ(help.exitStatus, 0);
    // 61 characters is exactly the heading: the title line with its leading newline, then
    // "Sub-Command Description".
    EXPECT_EQ(help.output.substr(0, 61), "\nSub-Command & Parameters Of [ sys ]\nSub-Command Description\n");
    EXPECT_NE(help.output.find("updatefw    Parameter: <path=<PATH_OF_FIRMWARE_FILE>>\n"
                               "            Fn: Update The Firmware Of The Controller.\n"
                               "            Ex: Update Firmware And File Path Is In [C:\\FW\\ORV7120FIRM.BIN].\n"
                               "            Command: sys updatefw path=c:\\fw\\orv7120firm.bin [Enter]\n"),
              std::string::npos);
    // A setter followed by -h prints the same whole help, unlike "beeper -h" above, which is
    // refused.
    EXPECT_EQ(cli.Cli({"sys", "diskcache", "-h"}).output, help.output);
}

// Firmware V1.42 has no setup-page access: a setting kept in a setup field is
// refused as its read is, and the controller is left as it was.
TEST(SysCommand, FirmwareWithoutSetupPagesRefusesSettingsAsReads)
{
    const ScratchDir scratch("orvsysnet");
    ASSERT_FALSE(scratch.Path().empty());
    // The old profile with only its firmware line changed; the ASSERT_NE guards the replace, which
    // would otherwise get npos.
    std::ifstream in(std::string(ORV_PROFILE_DIR) + "/old.ini");
    std::string profile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string firmware = "firmware=V1.43 2007-06-15";
    ASSERT_NE(profile.find(firmware), std::string::npos);
    profile.replace(profile.find(firmware), firmware.size(), "firmware=V1.42 2007-01-15");
    const std::string profileFile = scratch.File("v142.ini");
    std::ofstream(profileFile) << profile;
    const std::string state = scratch.File("state");
    CliOnSim cli;
    ASSERT_TRUE(cli.Start({"--profile", profileFile, "--state", state})) << cli.sim.Error();
    const std::string unsupported = "GuiErrMsg<0x48>: Unsupported Command.\n";
    // Read after the start, so the state is already saved (the ASSERT_FALSE checks that) and the
    // comparison below covers only the commands.
    std::ifstream before(state, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(saved.empty());
    for (const std::vector<std::string> &words : std::vector<std::vector<std::string>>{
             {"sys", "showcfg"},
             {"sys", "diskcache", "p=1"},
             {"sys", "readahead", "p=2"},
             {"sys", "spoweron", "p=3"},
             {"sys", "truncation", "p=1"},
             {"sys", "autoact", "p=1"},
             {"snmp", "port1", "p=162"},
         }) {
        // Every setup-field setter, and the snmp port setter too, is refused with 0x48 as the
        // showcfg read is.
        cli.Expect(words, unsupported, 0x48);
    }
    // Stopped first, so that any save is finished before the file is read again.
    cli.sim.Stop();
    std::ifstream after(state, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>());
    // A plain true test, so that a failure prints one sentence rather than both binary files.
    EXPECT_TRUE(kept == saved) << "the controller was changed";
}

TEST(SysCommand, PasswordGatesChanges)
{
    CliOnSim cli;
    ASSERT_TRUE(cli.Start({"--profile", "sas"})) << cli.sim.Error();
    // Once a password is set, setters need it, while showcfg is still read without one.
    EXPECT_EQ(cli.Cli({"sys", "changepwd", "p=Secret1"}).output, kOk);
    ProcessResult refused = cli.Cli({"sys", "beeper", "p=1"});
    EXPECT_EQ(refused.output, "GuiErrMsg<0x08>: Password Required.\n");
    EXPECT_EQ(refused.exitStatus, 8);
    // The refused beeper write left the setting at its profile value.
    EXPECT_NE(cli.Cli({"sys", "showcfg"}).output.find("System Beeper Setting         : Enabled\n"), std::string::npos);
}

TEST(SysCommand, JbodModeOnlyWithoutRaidSets)
{
    CliOnSim cli;
    ASSERT_TRUE(cli.Start({"--profile", "sata"})) << cli.sim.Error();
    // The profile comes with raid sets: refused, nothing changed.
    ProcessResult refused = cli.Cli({"sys", "mode", "p=1"});
    EXPECT_EQ(refused.output, "ErrMsg: All RaidSet Must Be Deleted In Order To Be Configured As JBOD\n");
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(Line(cli.Cli({"sys", "showcfg"}).output, "JBOD/RAID"), "JBOD/RAID Configuration       : RAID");
    // Asking for RAID, the mode it already has, is accepted while raid sets exist.
    EXPECT_EQ(cli.Cli({"sys", "mode", "p=0"}).output, kOk);
    // Once every raid set is gone the mode is sent.
    for (int guard = 0; guard < 16; ++guard) {
        // Deletes until the controller refuses; guard caps the rounds should deletes keep
        // succeeding.
        if (cli.Cli({"rsf", "delete", "raid=1"}).exitStatus != 0) {
            break;
        }
    }
    EXPECT_EQ(cli.Cli({"sys", "mode", "p=1"}).output, kOk);
    EXPECT_EQ(Line(cli.Cli({"sys", "showcfg"}).output, "JBOD/RAID"), "JBOD/RAID Configuration       : JBOD");
}

TEST(SysUpdatefw, ImagesGoodAndBad)
{
    const ScratchDir scratch("orvsysnet");
    ASSERT_FALSE(scratch.Path().empty());
    const std::string state = scratch.File("state");
    CliOnSim cli;
    // The state file lets the restart at the end show whether a loaded image is installed.
    ASSERT_TRUE(cli.Start({"--profile", "sata", "--state", state, "--reset-time", "0"})) << cli.sim.Error();
    const std::string good = MakeFirmware(scratch, "sata", "V1.60 2026-12-13", "good.bin");
    // A well-formed image made for the sas profile, refused as invalid on this sata controller.
    const std::string other = MakeFirmware(scratch, "sas", "V1.60 2026-12-13", "other.bin");
    const std::string corrupt = scratch.File("corrupt.bin");
    {
        std::ifstream in(good, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Flips one bit at byte 5000 of the good image, so it needs more than 5000 bytes, to give
        // the CRC error.
        bytes[5000] = static_cast<char>(bytes[5000] ^ 0x10);
        std::ofstream(corrupt, std::ios::binary) << bytes;
    }
    const std::string empty = scratch.File("empty.bin");
    // An empty file opens but is refused as wrong parameters after the updating line.
    std::ofstream(empty).close();

    struct Case {
        std::string path;
        std::string output;
        int status;
    };
    // The good image comes last, so that none of the refused ones can be judged against a
    // controller that has already loaded it.
    const Case cases[] = {
        {corrupt, kUpdating + "GuiErrMsg<0x50>: Firmware CRC Error.\n", 0x50},
        {other, kUpdating + "GuiErrMsg<0x51>: Firmware Invalid.\n", 0x51},
        {"/nonexistent/orv.bin", "GuiErrMsg<0x07>: Failed To Open File.\n", 7},
        {scratch.Path(), "GuiErrMsg<0x07>: Failed To Open File.\n", 7},
        {empty, kUpdating + "GuiErrMsg<0x06>: The Wrong Parameter(s).\n", 6},
        {good, kUpdating + "Message: Please Restart Controller To Take Effect\n" + kOk, 0},
    };
    for (const Case &c : cases) {
        ProcessResult result = cli.Cli({"sys", "updatefw", "path=" + c.path});
        EXPECT_EQ(result.output, c.output) << c.path;
        EXPECT_EQ(result.exitStatus, c.status) << c.path;
        EXPECT_EQ(result.errors, "") << "progress only at a terminal";
    }
    // A loaded image does not change the running version until a reset.
    EXPECT_EQ(Line(cli.Cli({"sys", "info"}).output, "Firmware"), "Firmware Version   : V1.49 2010-12-02");
    // The reset installs it.
    uint32_t status = 1;
    std::unique_ptr<CBaseController> lib = ConnectLibrary(cli.sim, status);
    ASSERT_TRUE(lib);
    ASSERT_EQ(status, 0u);
    // The library's reset installs the loaded image, which the next sys info shows.
    EXPECT_EQ(lib->OrvResetController(), 0u);
    EXPECT_EQ(Line(cli.Cli({"sys", "info"}).output, "Firmware"), "Firmware Version   : V1.60 2026-12-13");

    // Loaded but not reset: a restart of orvsim installs it too.
    const std::string next = MakeFirmware(scratch, "sata", "V1.61 2026-12-14", "next.bin");
    // Loaded but not reset; stopping orvsim and starting it again from the state installs it too.
    EXPECT_EQ(cli.Cli({"sys", "updatefw", "path=" + next}).exitStatus, 0);
    cli.sim.Stop();
    CliOnSim again;
    ASSERT_TRUE(again.Start({"--state", state})) << again.sim.Error();
    EXPECT_EQ(Line(again.Cli({"sys", "info"}).output, "Firmware"), "Firmware Version   : V1.61 2026-12-14");
}

struct NetCase {
    const char *profile;
    std::string info;
};

// sata and sas are the profiles with a network port; old and ext7105 are tested below.
TEST(NetCommand, InfoAndSettersOnEveryNetworkProfile)
{
    const NetCase cases[] = {
        {"sata", "The EtherNet Information\n" + kRule75 +
                     "DHCP                                       : Disabled\n"
                     "Local IP Address(Used If DHCP Disabled)    : 192.168.10.151\n"
                     "Gateway IP Address(Used If DHCP Disabled)  : 192.168.10.1\n"
                     "Subnet Mask(Used If DHCP Disabled)         : 255.255.255.0\n"
                     "HTTP Port Number(7168..8191 Is Reserved)   : 80\n"
                     "Telnet Port Number(7168..8191 Is Reserved) : 23\n"
                     "SMTP Port Number(7168..8191 Is Reserved)   : 25\n"
                     "Current IP Address                         : 192.168.10.151\n"
                     "EtherNet MAC Address                       : 06-A0-D5-71-51-23\n" +
                     kRule75 + kOk},
        {"sas", "The EtherNet Information\n" + kRule75 +
                    "DHCP                                       : Disabled\n"
                    "Local IP Address(Used If DHCP Disabled)    : 192.168.10.168\n"
                    "Gateway IP Address(Used If DHCP Disabled)  : 192.168.10.1\n"
                    "Subnet Mask(Used If DHCP Disabled)         : 255.255.255.0\n"
                    "HTTP Port Number(7168..8191 Is Reserved)   : 80\n"
                    "Telnet Port Number(7168..8191 Is Reserved) : 23\n"
                    "SMTP Port Number(7168..8191 Is Reserved)   : 25\n"
                    "Current IP Address                         : 192.168.10.168\n"
                    "EtherNet MAC Address                       : 06-A0-D5-16-80-44\n" +
                    kRule75 + kOk},
    };
    for (const NetCase &c : cases) {
        // A scratch folder and state of its own per profile, so that one profile's saved settings
        // cannot carry over to the next.
        const ScratchDir scratch("orvsysnet");
        ASSERT_FALSE(scratch.Path().empty());
        const std::string state = scratch.File("state");
        CliOnSim cli;
        ASSERT_TRUE(cli.Start({"--profile", c.profile, "--state", state})) << cli.sim.Error();
        EXPECT_EQ(cli.Cli({"net", "info"}).output, c.info) << c.profile;
        struct Step {
            std::vector<std::string> words;
            std::string output;
            int status;
        };
        // The accepted settings come first; the refusals that follow must leave them as set, so
        // 65535 is still the HTTP port after p=0 and p=65536 are refused.
        const Step steps[] = {
            {{"net", "ipaddr", "p=10.0.0.7"}, kOk, 0},
            {{"net", "dhcp", "p=1"}, kOk, 0},
            {{"net", "httpport", "p=65535"}, kOk, 0},
            {{"net", "telnetport", "p=2323"}, kOk, 0},
            {{"net", "smtpport", "p=2525"}, kOk, 0},
            {{"net", "httpport", "p=0"}, kInvalid, 1},
            {{"net", "httpport", "p=65536"}, kInvalid, 1},
            {{"net", "telnetport", "p=0"}, kInvalid, 1},
            {{"net", "smtpport", "p=70000"}, kInvalid, 1},
            {{"net", "smtpport"}, kInvalid, 1},
            {{"net", "ipaddr", "p=10.0.0"}, "GuiErrMsg<0x06>: The Wrong Parameter(s).\n", 6},
            {{"net", "ipaddr", "p=ten.0.0.1"}, "GuiErrMsg<0x06>: The Wrong Parameter(s).\n", 6},
            {{"net", "ipaddr"}, kInvalid, 1},
            {{"net", "bogus"}, "ErrMsg: Invalid Command.\n", 1},
            {{"net"}, "ErrMsg: Invalid Parameter. Use \"net -h\" For Details.\n", 1},
        };
        for (const Step &step : steps) {
            ProcessResult result = cli.Cli(step.words);
            EXPECT_EQ(result.output, step.output) << c.profile << " " << step.words.back();
            EXPECT_EQ(result.exitStatus, step.status) << c.profile << " " << step.words.back();
        }
        // Stopped and restarted from the state alone, so the values below must come from the saved
        // file.
        cli.sim.Stop();
        CliOnSim again;
        ASSERT_TRUE(again.Start({"--state", state})) << again.sim.Error();
        const std::string info = again.Cli({"net", "info"}).output;
        // DHCP on keeps the address in use (10.0.0.7 by then) as the static address.
        EXPECT_EQ(Line(info, "DHCP"), "DHCP                                       : Enabled") << c.profile;
        EXPECT_EQ(Line(info, "Local IP"), "Local IP Address(Used If DHCP Disabled)    : 10.0.0.7") << c.profile;
        EXPECT_EQ(Line(info, "HTTP Port"), "HTTP Port Number(7168..8191 Is Reserved)   : 65535") << c.profile;
        EXPECT_EQ(Line(info, "Telnet Port"), "Telnet Port Number(7168..8191 Is Reserved) : 2323") << c.profile;
        EXPECT_EQ(Line(info, "SMTP Port"), "SMTP Port Number(7168..8191 Is Reserved)   : 2525") << c.profile;
        // A stray word after -h still prints the help, with exit status 0.
        ProcessResult help = again.Cli({"net", "-h", "x"});
        EXPECT_EQ(help.exitStatus, 0);
        // 37 characters is the help's title line with its newlines.
        EXPECT_EQ(help.output.substr(0, 37), "\nSub-Command & Parameters Of [ net ]\n");
    }
}

TEST(NetCommand, ControllersWithoutNetworkPortRefuseEverySubCommand)
{
    // Neither profile has a network port: every net sub-command, info included, gets the same
    // refusal with exit status 1.
    for (const char *profile : {"old", "ext7105"}) {
        CliOnSim cli;
        ASSERT_TRUE(cli.Start({"--profile", profile})) << cli.sim.Error();
        for (const std::vector<std::string> &words :
             std::vector<std::vector<std::string>>{{"net", "info"},
                                                   {"net", "dhcp", "p=1"},
                                                   {"net", "ipaddr", "p=10.0.0.7"},
                                                   {"net", "httpport", "p=80"}}) {
            ProcessResult result = cli.Cli(words);
            EXPECT_EQ(result.output, "ErrMsg: This Controller Has No Onboard NIC.\n") << profile << " " << words[1];
            EXPECT_EQ(result.exitStatus, 1);
        }
    }
}

}  // namespace
