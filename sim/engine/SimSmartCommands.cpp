// S.M.A.R.T. data and drive tests on the simulated controller (command 0x1C):
// the attribute and threshold pages built from the drive's model, the
// off-line data collection and self-tests, and the vendor read/write surface
// test. Tests run on the controller's clock; their state is worked out from
// it whenever a request looks at the drive. A start or stop is saved with the
// state (the time left of each running test), so tests go on across a restart.
#include <algorithm>
#include <cstring>
#include <vector>

#include "sim/engine/SimArray.h"
#include "sim/engine/SimDisk.h"
#include "wire/OrvFrame.h"
#include "wire/OrvStatusCodes.h"
#include "wire/records/SmartRecords.h"

namespace {

// One attribute of the ATA page: its number, flags, value and threshold.
struct Attribute {
    uint8_t id;
    uint16_t flags;
    uint8_t value;
    uint8_t threshold;
};

// The attributes a drive reports; the first five carry the values of the drive record.
std::vector<Attribute> AttributesOf(const CSimDrive &drive)
{
    std::vector<Attribute> list = {
        {1, 0x000F, drive.smartValue[0], drive.smartThreshold[0]},
        {3, 0x0003, drive.smartValue[1], drive.smartThreshold[1]},
        {4, 0x0032, 100, 20},
        {5, 0x0033, drive.smartValue[2], drive.smartThreshold[2]},
        {7, 0x000F, drive.smartValue[3], drive.smartThreshold[3]},
        {9, 0x0032, 99, 0},
        {10, 0x0013, drive.smartValue[4], drive.smartThreshold[4]},
    };
    if (drive.calRetriesValue != 255) {
        list.push_back({11, 0x0032, drive.calRetriesValue, drive.calRetriesThreshold});
    }
    list.push_back({12, 0x0032, 100, 20});
    list.push_back({194, 0x0022, drive.temperature, 0});
    list.push_back({197, 0x0012, 100, 0});
    list.push_back({198, 0x0010, 100, 0});
    list.push_back({199, 0x003E, 200, 0});
    return list;
}

// The 512-byte page plus the two bytes the controller appends.
std::vector<uint8_t> Page(const CSimDrive &drive, bool thresholds, uint8_t selfTestStatus)
{
    std::vector<uint8_t> page(SMART_REPLY_SIZE, 0);
    page[0] = 0x10;  // data structure revision
    const std::vector<Attribute> list = AttributesOf(drive);
    for (size_t i = 0; i < list.size() && i < static_cast<size_t>(SMART_ENTRIES); i++) {
        uint8_t *entry = &page[SMART_ENTRY_FIRST + i * SMART_ENTRY_SIZE];
        entry[0] = list[i].id;
        if (thresholds) {
            entry[1] = list[i].threshold;
        } else {
            entry[1] = static_cast<uint8_t>(list[i].flags);
            entry[2] = static_cast<uint8_t>(list[i].flags >> 8);
            entry[3] = list[i].value;
            entry[4] = list[i].value;  // worst
        }
    }
    if (!thresholds) {
        page[SMART_SELF_TEST_STATUS] = selfTestStatus;
    }
    uint8_t sum = 0;
    for (int i = 0; i < SMART_PAGE_SIZE - 1; i++) {
        sum = static_cast<uint8_t>(sum + page[i]);
    }
    page[SMART_PAGE_SIZE - 1] = static_cast<uint8_t>(-sum);
    return page;
}

// Ends the tests whose time is up.
void AdvanceTests(CSimController &model, CSimDrive &drive)
{
    const uint64_t now = model.Clock().NowMicros();
    if (drive.selfTest != 0 && now >= drive.selfTestEnd) {
        drive.selfTest = 0;
    }
    if (drive.rwState == SMART_RW_RUNNING && now >= drive.rwEnd) {
        drive.rwState = SMART_RW_DONE;
    }
}

// ATA self-test execution status: 0xF0 plus the tenths still to go while
// a self-test runs, 0 when none does.
uint8_t SelfTestStatus(CSimController &model, const CSimDrive &drive)
{
    if (drive.selfTest == 0) {
        return 0;
    }
    const uint64_t total =
        drive.selfTest == SMART_EXTENDED_SELF_TEST ? SIM_EXTENDED_TEST_MICROS : SIM_SHORT_TEST_MICROS;
    const uint64_t left = drive.selfTestEnd - model.Clock().NowMicros();
    return static_cast<uint8_t>(0xF0 | std::min<uint64_t>(9, left * 10 / total));
}

bool Busy(const CSimDrive &drive)
{
    return drive.selfTest != 0 || drive.rwState == SMART_RW_RUNNING;
}

void Put32(std::vector<uint8_t> &bytes, size_t at, uint32_t value)
{
    memcpy(&bytes[at], &value, sizeof value);
}

void Smart(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (model.IsSas()) {
        return response.Status(GUI_UNSUPPORTED_COMMAND);
    }
    if (request.length < sizeof(_SMART_REQ) || memcmp(request.params + 1, "SmrT", 4) != 0) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    const uint8_t subFunction = request.At(0);
    const CSimDriveAddr addr{0, request.At(5)};
    const uint8_t argument = request.At(6);
    if (!model.ValidAddress(addr)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    CSimDrive *drive = model.FindDrive(addr);
    if (!drive || drive->failed) {
        return response.Status(GUI_NO_PHYSICAL_DRIVE);
    }
    AdvanceTests(model, *drive);
    const uint64_t now = model.Clock().NowMicros();
    const std::vector<uint8_t> accepted = {0, 0};
    const std::vector<uint8_t> refused = {0, 1};

    switch (subFunction) {
    case SMART_READ_DATA:
        return response.Data(Page(*drive, false, SelfTestStatus(model, *drive)));
    case SMART_READ_THRESHOLDS:
        return response.Data(Page(*drive, true, 0));
    case SMART_START_OFFLINE:
        if (Busy(*drive) || (argument != SMART_SHORT_SELF_TEST && argument != SMART_EXTENDED_SELF_TEST)) {
            return response.Data(refused);
        }
        drive->selfTest = argument;
        drive->selfTestEnd =
            now + (argument == SMART_EXTENDED_SELF_TEST ? SIM_EXTENDED_TEST_MICROS : SIM_SHORT_TEST_MICROS);
        model.MarkChanged();
        return response.Data(accepted);
    case SMART_PREPARE_TEST:
        return response.Data(Busy(*drive) ? refused : accepted);
    case SMART_CHECK_9:
        return response.Data(accepted);
    case SMART_READ_4:
        return response.Data(std::vector<uint8_t>(4, 0));
    case SMART_START_RW_TEST:
        // The surface test writes the drive: only a drive in no use may take it.
        if (argument < 1 || argument > 100 || Busy(*drive) || !SimArray::IsFreeDrive(model, *drive)) {
            return response.Status(GUI_INVALID_PARAMETER);
        }
        drive->rwState = SMART_RW_RUNNING;
        drive->rwEnd = now + argument * SIM_RW_TEST_MICROS_PER_PERCENT;
        model.MarkChanged();
        return response.Data(accepted);
    case SMART_STOP_RW_TEST:
        if (drive->rwState != SMART_RW_RUNNING) {
            return response.Status(GUI_INVALID_PARAMETER);
        }
        drive->rwState = SIM_RW_STOPPED;
        model.MarkChanged();
        return response.Data(accepted);
    case SMART_RW_TEST_STATE: {
        std::vector<uint8_t> state(SMART_RW_STATE_SIZE, 0);
        state[1] = drive->rwState;
        if (drive->rwState == SMART_RW_DONE) {
            Put32(state, 2, 15000);  // 150 MB/s in units of 10 KB/s
            Put32(state, 6, drive->mediaErrors);
            Put32(state, 10, 14000);
            Put32(state, 14, 0);
        }
        return response.Data(state);
    }
    default:
        return response.Status(GUI_INVALID_PARAMETER);
    }
}

// Starting or stopping a test changes the drive; the reads do not.
bool SmartChanges(const sSimRequest &request)
{
    const uint8_t subFunction = request.At(0);
    return subFunction == SMART_START_OFFLINE || subFunction == SMART_START_RW_TEST ||
           subFunction == SMART_STOP_RW_TEST;
}

}  // namespace

void SimAddSmartCommands(CSimCommandTable &table)
{
    table.Add({ORV_CMD_SMART, Smart, SmartChanges});
}
