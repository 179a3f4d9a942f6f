// The memory channel (command 0x1F): setup page reads and field writes, and
// the raid-set and volume-set bit maps. Every request carries the channel's
// access code.
#include <cstring>

#include "sim/engine/SimCommandTable.h"
#include "sim/model/SimRecords.h"
#include "wire/OrvFrame.h"
#include "wire/OrvStatusCodes.h"
#include "wire/records/SetupRecords.h"

namespace {
constexpr size_t FUNCTION_BYTE = offsetof(sMEM_CHANNEL_REQ, mcFunction);

// Byte 0 must hold the code's length and bytes 1 onward the code; requiring length past
// FUNCTION_BYTE also makes sure the function byte was sent.
bool AccessCodeOk(const sSimRequest &request)
{
    return request.length > FUNCTION_BYTE && request.At(0) == ORV_ACCESS_CODE_LEN &&
           memcmp(request.params + 1, ORV_MEMORY_CHANNEL_CODE, ORV_ACCESS_CODE_LEN) == 0;
}

void ReadSetupPage(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    // Pages() of 0 means the model has no setup memory, answered as an unsupported command rather
    // than a bad parameter.
    if (model.setup.Pages() == 0) {
        return response.Status(GUI_UNSUPPORTED_COMMAND);
    }
    uint8_t page[ORV_SETUP_PAGE_SIZE];
    if (!model.setup.ReadPage(request.At(offsetof(sMEM_CHANNEL_REQ, mcPageOrOffsetLow)), page)) {
        return response.Status(GUI_END_OF_DATA);
    }
    response.Data(page, sizeof(page));
}

void WriteSetupData(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (model.setup.Pages() == 0) {
        return response.Status(GUI_UNSUPPORTED_COMMAND);
    }
    // The offset is little-endian across two bytes: low 0x10 and high 0x02 give 0x0210, 528.
    int offset = request.At(offsetof(sMEM_CHANNEL_REQ, mcPageOrOffsetLow)) |
                 request.At(offsetof(sMEM_CHANNEL_REQ, mcOffsetHigh)) << 8;
    int length = request.At(offsetof(sMEM_CHANNEL_REQ, mcLength));
    // The request must carry all length data bytes after the header before Write is asked to place
    // them.
    if (request.length < static_cast<size_t>(MC_HEADER_LEN + length) ||
        !model.setup.Write(offset, request.params + MC_HEADER_LEN, length)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    model.MarkChanged();
    response.Status(GUI_OK);
}

void MemoryChannel(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (!AccessCodeOk(request)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    switch (request.At(FUNCTION_BYTE)) {
    case MC_READ_SETUP_PAGE:
        return ReadSetupPage(model, request, response);
    case MC_WRITE_SETUP_DATA:
        return WriteSetupData(model, request, response);
    case MC_RAIDSET_MAP:
        return response.Data(SimRaidSetBitMap(model));
    // Both map functions share one builder, which gets the function byte to pick the map.
    case MC_VOLUME_MAP_A:
    case MC_VOLUME_MAP_B:
        return response.Data(SimVolumeBitMap(model, request.At(FUNCTION_BYTE)));
    case MC_FIRMWARE_BLOCK:
        return SimFirmwareBlock(model, request, response);
    default:
        return response.Status(GUI_UNSUPPORTED_COMMAND);
    }
}

// Only setup writes and firmware blocks count as changes; page and map reads leave the model as it
// was.
bool MemoryChannelChanges(const sSimRequest &request)
{
    uint8_t function = request.At(FUNCTION_BYTE);
    return function == MC_WRITE_SETUP_DATA || function == MC_FIRMWARE_BLOCK;
}
}  // namespace

void SimAddMemoryChannel(CSimCommandTable &table)
{
    table.Add({ORV_CMD_MEMORY_CHANNEL, MemoryChannel, MemoryChannelChanges});
}
