// Clearing the event log (0x24) and setting the controller's clock (0x1D).
#include <cstring>
#include <ctime>

#include "sim/engine/SimCommandTable.h"
#include "wire/OrvFrame.h"
#include "wire/OrvStatusCodes.h"

namespace {

// Mark byte, eight code bytes and six date and time bytes: 1 + 8 + 6 = 15.
constexpr size_t TIME_REQUEST_SIZE = 15;
constexpr uint8_t TIME_REQUEST_MARK = 8;
// Only its eight characters are compared, at request bytes 1 to 8; the array's terminating NUL is
// not part of the check.
constexpr char TIME_ACCESS_CODE[] = "KiTmUxOl";

// Takes no parameters; it empties the log and marks the model changed.
void ClearEvents(CSimController &model, const sSimRequest &, CSimResponse &response)
{
    model.events.Clear();
    model.MarkChanged();
    response.Status(GUI_OK);
}

// Mark byte 8, the access code, then year - 2000, month, day, hour, minute, second.
void SetTime(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (request.length != TIME_REQUEST_SIZE || request.At(0) != TIME_REQUEST_MARK ||
        std::memcmp(request.params + 1, TIME_ACCESS_CODE, 8) != 0) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    struct tm when {};
    // tm_year counts years since 1900 while the byte counts years since 2000, so 100 is added: a
    // byte of 5 gives 105.
    when.tm_year = 100 + request.At(9);
    when.tm_mon = request.At(10) - 1;
    when.tm_mday = request.At(11);
    when.tm_hour = request.At(12);
    when.tm_min = request.At(13);
    when.tm_sec = request.At(14);
    // A month byte of 0 becomes -1 above and is refused here.
    if (when.tm_mon < 0 || when.tm_mon > 11 || when.tm_mday < 1 || when.tm_mday > 31 || when.tm_hour > 23 ||
        when.tm_min > 59 || when.tm_sec > 59) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    model.SetControllerTime(when);
    model.MarkChanged();
    response.Status(GUI_OK);
}

}  // namespace

void SimAddEventClearClockCommands(CSimCommandTable &table)
{
    table.Add({ORV_CMD_CLEAR_EVENT, ClearEvents, SimAlwaysChanges});
    table.Add({ORV_CMD_SET_TIME, SetTime, SimAlwaysChanges});
}
