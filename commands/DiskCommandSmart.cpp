// disk smart and the drive tests (off-line data collection, self-tests and
// the read/write surface test). They address drives by channel: drive N is
// channel N - 1.
#include <strings.h>

#include <cstring>

#include "commands/COrvlibCLI.h"

namespace {

// The same refusal text as the other disk commands, printed here by OnlyDriveWord and
// RefuseWithUsage.
const char kDiskUsage[] = "Invalid Parameter. Use \"disk -h\" For Details.";
const char kRule79[] = "===============================================================================\n";

// Which drives "all" takes and what a listed drive must be.
enum class Selection {
    Smart,  // "all": free drives; a list: any drive
    Test,   // "all": free drives in no raid set; a list: each must be so
};

// Reads drv= into a channel mask. Returns 0 with the mask, else the
// handler's result with its message printed.
int SelectChannels(COrvlibCLI &cli, int argc, char **argv, Selection kind, uint32_t &mask)
{
    // The mask is cleared first, so a refusal never hands back bits from the caller or from a
    // partial list.
    mask = 0;
    char value[256] = {};
    // drv= is read as text first, so the word all is recognised in any letter case before the list
    // parser sees it.
    if (!COrvlibCLI::GetArgStringValue(argc, argv, "drv=", value)) {
        CUtility::ErrMsg("Drive# Is Missing");
        return 1;
    }
    const int channels = cli.GetCachedSysInfo().gsiIdeChannels;
    const bool all = strcasecmp(value, "all") == 0;
    if (!all) {
        // A list is parsed into one bit per channel; bit c stands for drive c + 1, as the messages
        // below print.
        if (!COrvlibCLI::GetArgDrvArrayValue(argc, argv, "drv=", &mask)) {
            CUtility::ErrMsg("Invalid Parameter");
            return 1;
        }
        // Checked before any drive is read: a channel past the last one has no drive to read.
        // The controller's count may reach or pass the mask's 32 bits: then no drive is past it.
        if (channels < 32 && (mask >> channels) != 0) {
            CUtility::ErrMsg("Drive# Exceeds The Supported Channels");
            return 1;
        }
        // A smart list is taken as given once its channels are in range; no drive is read.
        if (kind == Selection::Smart) {
            return 0;
        }
    }
    // Both bounds hold: no channel past the controller's count and none past the mask's 32 bits.
    for (int c = 0; c < channels && c < 32; ++c) {
        if (!all && (mask & (1u << c)) == 0) {
            continue;
        }
        sGUI_PHY_DRV drive{};
        const uint32_t status = cli.OrvGetPhysicalDriveInfo(static_cast<uint8_t>(c), &drive);
        // ORV_NO_SUCH_DEVICE counts as a drive that is not free; any other failure ends the
        // selection with its status reported.
        if (status != ORV_SUCCESS && status != ORV_NO_SUCH_DEVICE) {
            return CUtility::ReportStatus(status);
        }
        const bool free = status == ORV_SUCCESS && (drive.gpdFlags & GUI_DRV_FREE) != 0;
        // Consulted only when free is set, so it never comes from the empty record left by a
        // failed read.
        const bool inRaidSet = drive.gpdRaidSet != GUI_NO_RAIDSET_INDEX;
        if (all) {
            // all gathers quietly and can end with an empty mask, which every caller treats as
            // nothing to do and reports as success. A list is refused whole at the first drive
            // that fails, named 1-based.
            if (free && (kind == Selection::Smart || !inRaidSet)) {
                mask |= 1u << c;
            }
        } else if (!free) {
            CUtility::ErrMsg("Drive %d Is Not Available", c + 1);
            return 1;
        } else if (inRaidSet) {
            CUtility::ErrMsg("Drive %d Is Not Free", c + 1);
            return 1;
        }
    }
    return 0;
}

// The channel commands that take nothing but drv=.
bool OnlyDriveWord(int argc)
{
    // Used by dctest, abortrwtest and checkrwtest, which accept exactly one word.
    if (argc != 1) {
        CUtility::ErrMsg("%s", kDiskUsage);
        return false;
    }
    return true;
}

// Copies four bytes in host byte order and widens them to long.
long Le32(const unsigned char *bytes)
{
    uint32_t value;
    memcpy(&value, bytes, sizeof value);
    return static_cast<long>(value);
}

// One drive's attribute table, from its attribute and threshold pages.
void ShowAttributes(int channel, const unsigned char *data, const unsigned char *thresholds)
{
    CUtility::Output("S.M.A.R.T Information For Drive[#%02d]\n", channel + 1);
    CUtility::Output("  # Attribute Items                           Flag   Value  Thres  State\n");
    CUtility::Output("%s", kRule79);
    for (const OrvSmartAttribute &attribute : OrvSmartAttributes(data, thresholds)) {
        CUtility::Output("%3d %-40s  0x%02x  %6d  %5d  %-12s\n", attribute.id, attribute.name, attribute.flags,
                         static_cast<int>(attribute.value), static_cast<int>(attribute.threshold),
                         OrvSmartAttributeFailing(attribute) ? "pre-Failure" : "OK");
    }
    CUtility::Output("%s", kRule79);
}

}  // namespace

// Any in-range drive may be listed; all takes only free drives. A failed attribute or threshold
// read ends the whole command, with earlier drives already shown.
int COrvlibCLI::Exe_Disk_Smart_Cmd(int argc, char **argv)
{
    uint32_t mask = 0;
    if (const int refused = SelectChannels(*this, argc, argv, Selection::Smart, mask); refused != 0) {
        return refused;
    }
    for (int c = 0; c < 32; ++c) {
        if ((mask & (1u << c)) == 0) {
            continue;
        }
        unsigned char data[SMART_REPLY_SIZE] = {};
        unsigned char thresholds[SMART_REPLY_SIZE] = {};
        const auto channel = static_cast<unsigned char>(c);
        // Attribute data is read before thresholds because the self-test check looks at it; a
        // drive in mid-test is skipped with a message and its thresholds are never read.
        if (OrvExeSMART(SMART_READ_DATA, channel, 0, data) != ORV_SUCCESS) {
            ErrMsg("Drive #%02d == >Failed To Read S.M.A.R.T Attribute Data.", c + 1);
            return 1;
        }
        if (OrvSmartSelfTestRunning(data)) {
            Msg("Drive #%02d == >Off-Line Self-Test Is In The Progress...", c + 1);
            continue;
        }
        if (OrvExeSMART(SMART_READ_THRESHOLDS, channel, 0, thresholds) != ORV_SUCCESS) {
            ErrMsg("Drive #%02d == >Failed To Read S.M.A.R.T Attribute Threshold Data.", c + 1);
            return 1;
        }
        ShowAttributes(c, data, thresholds);
    }
    return ReportStatus(ORV_SUCCESS);
}

namespace {

// What one kind of test start sends and says.
struct TestStart {
    // The SMART function that starts the test, sent between the preparation request and the second
    // attribute read.
    int subFunction;
    // Sent with the start and also printed by started: the percentage for the read/write test, the
    // test kind otherwise. A started text without %d ignores it.
    unsigned char argument;
    const char *started;  // one %02d for the drive, one %d for the argument
    const char *failed;
};

// Starts a test on every channel of the mask: attribute read, the
// preparation request, the start, and an attribute read again.
int RunTestStarts(COrvlibCLI &cli, uint32_t mask, const TestStart &start)
{
    // Drives are started in channel order. A failed attribute read stops the loop and is reported
    // by ReportStatus; a failed start prints start.failed and returns the raw status without
    // ReportStatus. Drives started before either failure stay started.
    uint32_t status = ORV_SUCCESS;
    unsigned char data[SMART_REPLY_SIZE];
    for (int c = 0; c < 32; ++c) {
        if ((mask & (1u << c)) == 0) {
            continue;
        }
        const auto channel = static_cast<unsigned char>(c);
        status = cli.OrvExeSMART(SMART_READ_DATA, channel, 0, data);
        if (status != ORV_SUCCESS) {
            break;
        }
        // The preparation request's result is not checked; only the start's status decides.
        cli.OrvExeSMART(SMART_PREPARE_TEST, channel, 0, data);
        status = cli.OrvExeSMART(start.subFunction, channel, start.argument, data);
        if (status != ORV_SUCCESS) {
            CUtility::Msg(start.failed, c + 1);
            return static_cast<int>(status);
        }
        CUtility::Msg(start.started, c + 1, start.argument);
        status = cli.OrvExeSMART(SMART_READ_DATA, channel, 0, data);
        if (status != ORV_SUCCESS) {
            break;
        }
    }
    return CUtility::ReportStatus(status);
}

}  // namespace

int COrvlibCLI::Exe_Disk_Dctest_Cmd(int argc, char **argv)
{
    // dctest takes only drv=, and only free drives outside every raid set qualify.
    if (!OnlyDriveWord(argc)) {
        return 1;
    }
    uint32_t mask = 0;
    if (const int refused = SelectChannels(*this, argc, argv, Selection::Test, mask); refused != 0) {
        return refused;
    }
    const TestStart start{SMART_START_OFFLINE, SMART_OFFLINE_COLLECTION,
                          "Drive#%02d ==> Starting execute offline operation ( data collection )",
                          "Drive#%02d ==> An error occurred while starting offline operation ( data collection )"};
    return RunTestStarts(*this, mask, start);
}

int COrvlibCLI::Exe_Disk_Sttest_Cmd(int argc, char **argv)
{
    // drv= plus an optional mode=; the mode is checked before any drive is read.
    if (argc > 2) {
        return RefuseWithUsage(kDiskUsage);
    }
    bool extended = false;
    // Without mode= the test is short; either word matches in any letter case, and anything else
    // is refused.
    if (FoundTargetArg(argc, argv, "mode=") >= 0) {
        char mode[32] = {};
        GetArgStringValue(argc, argv, "mode=", mode);
        extended = strcasecmp(mode, "extended") == 0;
        if (!extended && strcasecmp(mode, "short") != 0) {
            ErrMsg("Invalid Parameter");
            return 1;
        }
    }
    uint32_t mask = 0;
    if (const int refused = SelectChannels(*this, argc, argv, Selection::Test, mask); refused != 0) {
        return refused;
    }
    const TestStart start{SMART_START_OFFLINE, extended ? SMART_EXTENDED_SELF_TEST : SMART_SHORT_SELF_TEST,
                          extended ? "Drive#%02d ==> Starting execute offline operation ( Extended self-test )"
                                   : "Drive#%02d ==> Starting execute offline operation ( Short self-test )",
                          "Drive#%02d ==> An error occurred while starting offline operation ( self-test )"};
    return RunTestStarts(*this, mask, start);
}

int COrvlibCLI::Exe_Disk_Rwtest_Cmd(int argc, char **argv)
{
    if (argc > 2) {
        return RefuseWithUsage(kDiskUsage);
    }
    // A p= value that is no integer counts as absent.
    int32_t percentage = 10;
    int32_t given = 0;
    // p= must lie in 1..100 when it parses; that fits the start's one-byte argument unchanged, so
    // p=20 sends 20.
    if (GetArgIntValue(argc, argv, "p=", given)) {
        if (given < 1 || given > 100) {
            ErrMsg("Invalid Parameter");
            return 1;
        }
        percentage = given;
    }
    uint32_t mask = 0;
    if (const int refused = SelectChannels(*this, argc, argv, Selection::Test, mask); refused != 0) {
        return refused;
    }
    const TestStart start{SMART_START_RW_TEST, static_cast<unsigned char>(percentage),
                          "Drive#%02d ==> Starting Read/Write Test...(%d%%)",
                          "Drive#%02d ==> An error occurred while starting Read/Write Test..."};
    return RunTestStarts(*this, mask, start);
}

// No attribute read or preparation here: the stop request goes straight to each drive, and the
// first failure prints a message and returns its raw status.
int COrvlibCLI::Exe_Disk_AbortRwtest_Cmd(int argc, char **argv)
{
    if (!OnlyDriveWord(argc)) {
        return 1;
    }
    uint32_t mask = 0;
    if (const int refused = SelectChannels(*this, argc, argv, Selection::Test, mask); refused != 0) {
        return refused;
    }
    uint32_t status = ORV_SUCCESS;
    unsigned char data[SMART_REPLY_SIZE];
    for (int c = 0; c < 32; ++c) {
        if ((mask & (1u << c)) == 0) {
            continue;
        }
        status = OrvExeSMART(SMART_STOP_RW_TEST, static_cast<unsigned char>(c), 0, data);
        if (status != ORV_SUCCESS) {
            Msg("Drive#%02d ==> An error occurred while stopping Read/Write Test...", c + 1);
            return static_cast<int>(status);
        }
        Msg("Drive#%02d ==> Read/Write Test Stopped.", c + 1);
    }
    return ReportStatus(status);
}

// A failed state read skips the drive silently, but status holds each drive's result in turn, so
// the final report follows the last listed drive: an earlier failure followed by a success reports
// success.
int COrvlibCLI::Exe_Disk_CheckRwtest_Cmd(int argc, char **argv)
{
    if (!OnlyDriveWord(argc)) {
        return 1;
    }
    uint32_t mask = 0;
    if (const int refused = SelectChannels(*this, argc, argv, Selection::Test, mask); refused != 0) {
        return refused;
    }
    uint32_t status = ORV_SUCCESS;
    for (int c = 0; c < 32; ++c) {
        if ((mask & (1u << c)) == 0) {
            continue;
        }
        unsigned char state[SMART_REPLY_SIZE] = {};
        status = OrvExeSMART(SMART_RW_TEST_STATE, static_cast<unsigned char>(c), 0, state);
        if (status != ORV_SUCCESS) {
            continue;
        }
        // Byte 1 holds the test state; a state other than done or running prints nothing.
        if (state[1] == SMART_RW_DONE) {
            Msg("Drive #%02d ==> Read/Write Testing OK!!", c + 1);
            // Four 4-byte counters follow at offsets 2, 6, 10 and 14, each multiplied by 10 before
            // printing: a raw 1234 prints as 12340.
            Msg("             Read xfer rate = %ld KBytes/sec", Le32(state + 2) * 10);
            Msg("             Read error count = %ld KBytes/sec", Le32(state + 6) * 10);
            Msg("             Write xfer rate = %ld KBytes/sec", Le32(state + 10) * 10);
            Msg("             Write error count = %ld KBytes/sec", Le32(state + 14) * 10);
        } else if (state[1] == SMART_RW_RUNNING) {
            Msg("Drive #%02d ==> Read/Write Is In The Progress...", c + 1);
        }
    }
    return ReportStatus(status);
}
