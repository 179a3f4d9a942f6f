// Maintenance requests: firmware blocks (memory channel sub-function 0),
// logo pages (0x18) and the controller reset (0x36).
#include <cstring>

#include "sim/engine/SimCommandTable.h"
#include "sim/engine/SimFirmwareImage.h"
#include "wire/OrvFrame.h"
#include "wire/OrvStatusCodes.h"
#include "wire/records/MaintenanceRecords.h"

namespace {

constexpr size_t LOGO_HEADER = offsetof(sLOGO_PAGE_REQ, lpData);

void DropLoad(CSimController &model)
{
    model.firmwareLoad.clear();
    model.firmwareNextBlock = 0;
}

void SetLogoPage(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (request.length < LOGO_HEADER || memcmp(request.params + 1, ORV_LOGO_MARKER, sizeof(ORV_LOGO_MARKER)) != 0) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    const uint8_t page = request.At(0);
    const size_t data = request.length - LOGO_HEADER;
    if (page == ORV_LOGO_CLEAR_PAGE && data == 0) {
        model.logo.assign(model.LogoBytes(), 0);
        model.MarkChanged();
        return response.Status(GUI_OK);
    }
    const size_t at = static_cast<size_t>(page) * ORV_LOGO_PAGE_SIZE;
    if (data != ORV_LOGO_PAGE_SIZE || at + ORV_LOGO_PAGE_SIZE > model.LogoBytes()) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    model.logo.resize(model.LogoBytes(), 0);
    memcpy(model.logo.data() + at, request.params + LOGO_HEADER, ORV_LOGO_PAGE_SIZE);
    model.MarkChanged();
    response.Status(GUI_OK);
}

// Answers at once; then the controller restarts and is silent for a while.
void Reset(CSimController &model, const sSimRequest &, CSimResponse &response)
{
    DropLoad(model);
    model.restartUntil = model.Clock().NowMicros() + uint64_t{model.restartMs} * 1000 + 1;
    model.PowerOn();
    response.Status(GUI_OK);
}

}  // namespace

void SimFirmwareBlock(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (request.length < ORV_FIRMWARE_BLOCK_OVERHEAD + 1) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    const size_t n = request.length - ORV_FIRMWARE_BLOCK_OVERHEAD;
    const uint8_t high = request.At(offsetof(sFIRMWARE_BLOCK_REQ, fbBlockHigh));
    const int block = request.At(offsetof(sFIRMWARE_BLOCK_REQ, fbBlockLow)) | (high & 0x7F) << 8;
    const bool last = (high & ORV_FIRMWARE_LAST_BLOCK) != 0;
    // Block 0 starts a new load whatever was held: a load cut off halfway (its
    // sender killed) is dropped, so it neither mixes with the next image nor
    // makes the next load fail.
    if (block == 0) {
        DropLoad(model);
    }
    // Blocks come in order from 0; only the last may be short. Anything else
    // (a block out of order, a second last block) ends the load.
    if (n > ORV_FIRMWARE_BLOCK_SIZE || (!last && n != ORV_FIRMWARE_BLOCK_SIZE) || block != model.firmwareNextBlock ||
        request.At(request.length - 1) != 0) {
        DropLoad(model);
        return response.Status(GUI_FIRMWARE_UPDATE_FAILED);
    }
    const uint8_t *data = request.params + offsetof(sFIRMWARE_BLOCK_REQ, fbData);
    model.firmwareLoad.insert(model.firmwareLoad.end(), data, data + n);
    model.firmwareNextBlock++;
    if (!last) {
        return response.Status(GUI_OK);
    }
    std::string version;
    const SimFirmwareCheck check = SimCheckFirmwareImage(model.firmwareLoad, model.identity.model, version);
    DropLoad(model);
    if (check == SimFirmwareCheck::BadCrc) {
        return response.Status(GUI_FIRMWARE_CRC_ERROR);
    }
    if (check == SimFirmwareCheck::Invalid) {
        return response.Status(GUI_FIRMWARE_INVALID);
    }
    model.pendingFirmware = version;
    model.MarkChanged();
    response.Status(GUI_OK);
}

void SimAddMaintenanceCommands(CSimCommandTable &table)
{
    table.Add({ORV_CMD_SET_LOGO_PAGE, SetLogoPage, SimAlwaysChanges});
    table.Add({ORV_CMD_RESET, Reset, SimAlwaysChanges});
}
