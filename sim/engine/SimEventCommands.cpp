// The event counter poll and the event page read.
#include "sim/engine/SimCommandTable.h"
#include "wire/OrvFrame.h"
#include "wire/OrvStatusCodes.h"

namespace {
// Always one data byte, even when it looks like a status.
void PollEvent(CSimController &model, const sSimRequest &, CSimResponse &response)
{
    uint8_t counter = model.events.Counter();
    response.Data(&counter, 1);
}

void GetEventPage(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (request.length < 1 || request.At(0) >= model.events.PageCount()) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    uint8_t page[EVENT_PAGE_SIZE];
    model.events.Page(request.At(0), page);
    response.Data(page, sizeof(page));
}
}  // namespace

void SimAddEventCommands(CSimCommandTable &table)
{
    table.Add({ORV_CMD_POLL_EVENT, PollEvent});
    table.Add({ORV_CMD_GET_EVENT, GetEventPage});
}
