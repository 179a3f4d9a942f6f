// Information reads: identify string, system information, raid set, volume
// set and drive records.
#include "sim/engine/SimCommandTable.h"
#include "sim/model/SimRecords.h"
#include "wire/OrvFrame.h"
#include "wire/OrvStatusCodes.h"

namespace {
// Identify and SystemInfo take no parameters; each reply is a record built from the model.
void Identify(CSimController &model, const sSimRequest &, CSimResponse &response)
{
    response.Record(SimIdentifyString(model));
}

void SystemInfo(CSimController &model, const sSimRequest &, CSimResponse &response)
{
    response.Record(SimSystemInfo(model));
}

void RaidSetInfo(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    // The index byte must lie below the size of the model's raid-set table.
    if (request.length < 1 || request.At(0) >= model.raidSets.size()) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    response.Record(SimRaidSetRecord(model, request.At(0)));
}

void VolumeSetInfo(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    if (request.length < 1 || request.At(0) >= model.volumes.size()) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    response.Record(SimVolumeRecord(model, request.At(0)));
}

// Channel controllers: channel, 0. SAS controllers: slot, enclosure.
void DriveInfo(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    // Byte 0 is the slot and byte 1 the enclosure, so a channel request (channel 3, 0) becomes
    // enclosure 0, slot 3.
    CSimDriveAddr addr{request.At(1), request.At(0)};
    if (request.length < 2 || !model.ValidAddress(addr)) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    response.Record(SimDriveRecord(model, addr));
}
}  // namespace

// None of these reads carries the third, change member that the writing commands pass.
void SimAddInfoCommands(CSimCommandTable &table)
{
    table.Add({ORV_CMD_IDENTIFY, Identify});
    table.Add({ORV_CMD_SYSINFO, SystemInfo});
    table.Add({ORV_CMD_RAIDSET_INFO, RaidSetInfo});
    table.Add({ORV_CMD_VOLSET_INFO, VolumeSetInfo});
    table.Add({ORV_CMD_DRIVE_INFO, DriveInfo});
}
