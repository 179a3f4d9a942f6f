// Layer of the per-controller object that holds the volume placement helpers
// used by the command handlers; no field, no virtual operation. They read
// the controller through the library's information operations and print
// nothing.
#pragma once

#include <algorithm>
#include <cstdint>

#include "lib/CBaseController.h"
#include "wire/records/InfoRecords.h"

class COrvlibEx : public CBaseController {
public:
    COrvlibEx();
    ~COrvlibEx() override;

    // The first free SCSI address at or after the wanted one (0xFF where no
    // value was chosen); with none free, or a channel of 2 or more, the
    // wanted address with 0 for each 0xFF.
    void GetFreeChIdLun(unsigned char *ch, unsigned char *id, unsigned char *lun);
    // True when an existing volume set already answers at this address. A
    // volume set that moves is not its own duplicate: exceptVolume names it.
    bool CheckDuplicateOfChIdLun(unsigned char ch, unsigned char id, unsigned char lun, int exceptVolume = -1);
    // The controller's volume set number of the number-th volume set, counted
    // over the raid sets in order and within each in its own volume order;
    // -1 when there is none.
    int GetVolumeSetPhysicalLocation(int number);
    // The capacity that a volume of this level occupies over all members, in
    // the unit of capacity; 0 for Raid0, unknown levels, and member counts too
    // small for the level.
    unsigned long long CalculateRawCapacity(unsigned long long capacity, int levelCode, int members);

    // Walks over a raid set record's lists. A count byte larger than its list
    // is held to the list, so no walk reads past the record.
    static constexpr int kRaidSetVolumeSlots = GUI_FIRST_VOLUMES + static_cast<int>(sizeof(sGUI_RAIDSET::grsVolumes2));
    static int RaidSetVolumeCount(const sGUI_RAIDSET &raidSet)
    {
        return std::min<int>(raidSet.grsVolumeCount, kRaidSetVolumeSlots);
    }
    // Volume i (0-based, below RaidSetVolumeCount) of the raid set.
    static uint8_t RaidSetVolume(const sGUI_RAIDSET &raidSet, int i) { return RaidSetVolumeAt(raidSet, i); }
    static int RaidSetMemberListLength(const sGUI_RAIDSET &raidSet)
    {
        return std::min<int>(raidSet.grsMemberCount, GUI_MAX_RAID_MEMBERS);
    }
    // The largest free segment, in units of 512 sectors per member: entry 0
    // even when the count is 0, and entries 1 to count - 1.
    static uint32_t LargestFreeSegment(const sGUI_RAIDSET &raidSet)
    {
        const int count = std::min<int>(raidSet.grsFreeSegmentCount, GUI_MAX_FREE_SEGMENTS);
        uint32_t largest = raidSet.grsFreeSegments[0];
        for (int i = 1; i < count; ++i) {
            const uint32_t size = raidSet.grsFreeSegments[i];
            largest = size > largest ? size : largest;
        }
        return largest;
    }
};
