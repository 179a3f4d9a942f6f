// The controller's information records built from its state, byte for byte
// as the host reads them (commands 0x13, 0x20 to 0x23 and the memory channel
// bit maps).
#pragma once

#include <cstdint>
#include <vector>

#include "sim/model/SimController.h"
#include "wire/SystemInfo.h"
#include "wire/records/InfoRecords.h"
#include "wire/records/SetupRecords.h"

sSYSTEM_INFO SimSystemInfo(const CSimController &model);
sIDENTIFY_STRING SimIdentifyString(const CSimController &model);
// An absent raid set, volume set or drive gives an all-zero record.
sGUI_RAIDSET SimRaidSetRecord(const CSimController &model, int raidSet);
sGUI_VOLUMESET SimVolumeRecord(const CSimController &model, int volume);
sGUI_PHY_DRV SimDriveRecord(const CSimController &model, CSimDriveAddr addr);
uint16_t SimDriveFlags(const CSimController &model, const CSimDrive &drive);

// Bit maps of the memory channel: raid sets (sub-function 4), and the two
// volume lists: MC_VOLUME_MAP_A lists volume sets spanning raid sets,
// MC_VOLUME_MAP_B every other volume set.
std::vector<uint8_t> SimRaidSetBitMap(const CSimController &model);
std::vector<uint8_t> SimVolumeBitMap(const CSimController &model, uint8_t subFunction);

// Copies text into a fixed-width field, padded with the given byte.
void SimCopyText(char *field, size_t width, const std::string &text, char pad = ' ');
