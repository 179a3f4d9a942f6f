/*
 * Finds and checks SCSI addresses for volume sets, maps a user's volume number to the
 * controller's, and sizes a volume over its members. Each search reads every volume set or raid
 * set slot up to the limits in the cached SysInfo, with one library call per slot. The address
 * helpers treat a slot that cannot be read as empty. GetVolumeSetPhysicalLocation skips only
 * missing raid sets and gives up on any other error. Nothing is kept between calls, so each answer
 * reflects the controller at that moment.
 */
#include "commands/COrvlibEx.h"

#include <cstring>

COrvlibEx::COrvlibEx() = default;

COrvlibEx::~COrvlibEx() = default;

namespace {

// Host channels 0 and 1 each get a table row; a volume on channel 2 is marked in both.
constexpr int kHostChannels = 2;  // channel 2 answers on both
constexpr int kIds = 16;
constexpr int kLuns = 8;
constexpr unsigned char kBothChannels = 2;
// The caller's marker for an address part not yet chosen.
constexpr unsigned char kUnchosen = 0xFF;

// Flattens channel, id and lun into the 2x16x8 table. Example: channel 1, id 2, lun 3 is 128 + 16
// + 3 = 147.
int OccupancyIndex(int ch, int id, int lun)
{
    return ch * kIds * kLuns + id * kLuns + lun;
}

}  // namespace

void COrvlibEx::GetFreeChIdLun(unsigned char *ch, unsigned char *id, unsigned char *lun)
{
    // One byte per address, 256 in all, set to 1 where a volume set answers.
    unsigned char taken[kHostChannels * kIds * kLuns] = {};
    const int volumes = SysInfo.gsiMaxVolumeSets;
    for (int v = 0; v < volumes; ++v) {
        sGUI_VOLUMESET volume{};
        if (OrvGetVolSetInfo(static_cast<unsigned char>(v), &volume) != ORV_SUCCESS) {
            continue;
        }
        // An address outside the table cannot collide with one the search offers.
        if (volume.gvsId >= kIds || volume.gvsLun >= kLuns) {
            continue;
        }
        if (volume.gvsChannel == kBothChannels) {
            taken[OccupancyIndex(0, volume.gvsId, volume.gvsLun)] = 1;
            taken[OccupancyIndex(1, volume.gvsId, volume.gvsLun)] = 1;
        } else if (volume.gvsChannel < kHostChannels) {
            taken[OccupancyIndex(volume.gvsChannel, volume.gvsId, volume.gvsLun)] = 1;
        }
    }
    // An unchosen part starts the search at 0.
    for (unsigned char *value : {ch, id, lun}) {
        if (*value == kUnchosen) {
            *value = 0;
        }
    }
    // Each inner loop restarts at the wanted value, not at 0.
    for (int c = *ch; c < kHostChannels; ++c) {
        // Example: wanting 0/3/5 while luns 5 to 7 of id 3 are taken moves to 0/4/5; luns 0 to 4
        // of id 4 are never tried.
        for (int i = *id; i < kIds; ++i) {
            for (int l = *lun; l < kLuns; ++l) {
                if (!taken[OccupancyIndex(c, i, l)]) {
                    *ch = static_cast<unsigned char>(c);
                    *id = static_cast<unsigned char>(i);
                    *lun = static_cast<unsigned char>(l);
                    // When no free address is found, the loops fall through and the wanted values,
                    // with 0 for each 0xFF, stay in place.
                    return;
                }
            }
        }
    }
}

bool COrvlibEx::CheckDuplicateOfChIdLun(unsigned char ch, unsigned char id, unsigned char lun, int exceptVolume)
{
    const int volumes = SysInfo.gsiMaxVolumeSets;
    for (int v = 0; v < volumes; ++v) {
        if (v == exceptVolume) {
            continue;
        }
        sGUI_VOLUMESET volume{};
        // A slot that cannot be read, or whose first gvsReserved56 byte is 0, is not counted as
        // holding the address.
        if (OrvGetVolSetInfo(static_cast<unsigned char>(v), &volume) != ORV_SUCCESS || volume.gvsReserved56[0] == 0) {
            continue;
        }
        if (volume.gvsId != id || volume.gvsLun != lun) {
            continue;
        }
        // A volume on both channels collides with a request for either channel; otherwise the
        // channels must match.
        if (volume.gvsChannel == kBothChannels || volume.gvsChannel == ch) {
            return true;
        }
    }
    return false;
}

int COrvlibEx::GetVolumeSetPhysicalLocation(int number)
{
    // number is 1-based and cannot exceed the volume set limit.
    if (number < 1 || number > SysInfo.gsiMaxVolumeSets) {
        return -1;
    }
    const int raidSets = SysInfo.gsiMaxRaidSets;
    for (int r = 0; r < raidSets; ++r) {
        sGUI_RAIDSET raidSet{};
        const uint32_t status = OrvGetRaidSetInfo(static_cast<unsigned char>(r), &raidSet);
        // An empty raid set slot is skipped; any other failure ends the search with -1.
        if (status == ORV_NO_SUCH_DEVICE) {
            continue;
        }
        if (status != ORV_SUCCESS) {
            return -1;
        }
        const int count = RaidSetVolumeCount(raidSet);
        // Example: with raid sets holding 2 and 3 volumes, number 4 drops to 2 after the first and
        // names volume index 1 of the second.
        if (count >= number) {
            return RaidSetVolume(raidSet, number - 1);
        }
        number -= count;
    }
    return -1;
}

unsigned long long COrvlibEx::CalculateRawCapacity(unsigned long long capacity, int levelCode, int members)
{
    int dataMembers = 0;
    switch (levelCode) {
    case GUI_LEVEL_RAID10:
        // Raid10 mirrors, so the raw size is twice the capacity.
        return capacity * 2;
    case GUI_LEVEL_RAID3:
    case GUI_LEVEL_RAID5:
        dataMembers = members - 1;
        break;
    case GUI_LEVEL_RAID6:
        dataMembers = members - 2;
        break;
    default:
        return 0;
    }
    // Too few members for the level leaves no data member to divide by.
    if (dataMembers <= 0) {
        return 0;
    }
    // Computed in double so that capacity times members cannot overflow. Example: Raid5 of 4
    // members at 300 gives 300 * 4 / 3 = 400, and Raid6 of 6 members at 400 gives 600.
    const double raw = static_cast<double>(capacity) * members / dataMembers;
    // 2^64 and above does not fit the result, so it is held at the largest value.
    if (raw >= 18446744073709551616.0) {
        return UINT64_MAX;
    }
    return static_cast<unsigned long long>(raw);
}
