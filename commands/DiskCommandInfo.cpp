// disk info: the list of every drive with its use, and one drive's details.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/ArraySupport.h"
#include "commands/COrvlibCLI.h"
#include "commands/StateTexts.h"

namespace {

// Seventy-nine '=' signs and a newline, the width of the drive list.
const char kRule79[] = "===============================================================================\n";
// Points 16 characters into kRule79, sharing its tail and newline: 79 - 16 leaves 63 signs for the
// one-drive screen.
const char *const kRule63 = kRule79 + 16;  // 63 of them

constexpr int kSlotNameWidth = 24;
// Only the first 32 names are read, 32 × 24 = 768 bytes of the 2048-byte buffer; higher slots get
// no name.
constexpr int kSlotNames = 32;

// A fixed-width text field of a record, which need not end in a NUL.
std::string FieldText(const char *field, size_t width)
{
    // The text ends at the first NUL or after width bytes, whichever comes first, so a 40-byte
    // field filled to the end yields all 40 characters; the result then passes through
    // MaskControls.
    return CUtility::MaskControls(std::string(field, strnlen(field, width)));
}

// The texts a drive record gives: identity, and what the drive is used for.
struct DriveTexts {
    // N.A. stays in the three identity fields when the record has none of its low eight flag bits
    // set.
    std::string model = "N.A.";
    std::string serial = "N.A.";
    std::string firmware = "N.A.";
    std::string usage;
    const char *state = "NORMAL";
};

// Usage and device state; a raid set member's usage is its raid set's name.
// Returns the status of the raid-set read, 0 when there was none.
uint32_t DescribeDrive(COrvlibCLI &cli, const sGUI_PHY_DRV &drive, DriveTexts &texts)
{
    // The same low-byte test decides in Exe_Disk_Info_Cmd whether a drive number names a drive.
    if ((drive.gpdFlags & 0xFF) != 0) {
        texts.model = FieldText(drive.gpdModelName, sizeof drive.gpdModelName);
        // The serial is cut at 15 bytes rather than at the field's size.
        texts.serial = FieldText(drive.gpdSerialNumber, 15);
        texts.firmware = FieldText(drive.gpdFirmwareRev, sizeof drive.gpdFirmwareRev);
    }
    const OrvDriveUsage usage = OrvDriveUsageOf(drive);
    uint32_t status = ORV_SUCCESS;
    texts.state = DriveStateText(usage);
    // Both member kinds read their raid set, but only a raid set member uses it: its usage is the
    // set's name and it returns at once. A pass-through member falls through to the generic usage
    // text, still returning the read's status.
    if (usage == OrvDriveUsage::RaidSetMember || usage == OrvDriveUsage::PassThroughMember) {
        sGUI_RAIDSET raidSet{};
        status = cli.OrvGetRaidSetInfo(drive.gpdRaidSet, &raidSet);
        if (usage == OrvDriveUsage::RaidSetMember) {
            texts.usage = FieldText(raidSet.grsName, sizeof raidSet.grsName);
            return status;
        }
    }
    // The usage text depends on whether the cached system info has JBOD mode equal to 1.
    texts.usage = DriveUsageText(usage, cli.GetCachedSysInfo().gsiJbodMode == 1);
    return status;
}

// The slot names of one enclosure, 24 bytes each.
struct SlotNames {
    // -1 means no enclosure's names are loaded; the list loop compares this with each entry's
    // enclosure to read names only when it changes.
    int enclosure = -1;
    char names[2048] = {};

    std::string Of(uint8_t slot) const
    {
        // A slot at 32 or above gets an empty name.
        return slot < kSlotNames ? FieldText(names + slot * kSlotNameWidth, kSlotNameWidth) : std::string();
    }
};

uint32_t ReadSlotNames(COrvlibCLI &cli, uint8_t enclosure, SlotNames &slots)
{
    // The enclosure is recorded and the buffer zeroed before the read, so after a failed read this
    // enclosure still counts as loaded and is not read again for its next drives.
    slots.enclosure = enclosure;
    memset(slots.names, 0, sizeof slots.names);
    return cli.OrvGetEnclosureDescriptor(enclosure, ENC_DESC_SLOTS, reinterpret_cast<unsigned char *>(slots.names),
                                         static_cast<int>(sizeof slots.names));
}

void ShowAtaDetails(const sGUI_PHY_DRV &drive)
{
    // The five labels pair with adSmart[0] to adSmart[4] in order, each printed as
    // value(threshold).
    static const char *const labels[] = {
        "SMART Read Error Rate              : %ld(%ld)\n", "SMART Spinup Time                  : %ld(%ld)\n",
        "SMART Reallocation Count           : %ld(%ld)\n", "SMART Seek Error Rate              : %ld(%ld)\n",
        "SMART Spinup Retries               : %ld(%ld)\n",
    };
    const _ATA_DRV_DATA &ata = drive.gpdAta;
    CUtility::Output("Device Temperature                 : %ld C\n", static_cast<long>(ata.adTemperature));
    for (int i = 0; i < 5; ++i) {
        CUtility::Output(labels[i], static_cast<long>(ata.adSmart[i].dsaValue),
                         static_cast<long>(ata.adSmart[i].dsaThreshold));
    }
    if (ata.adCalRetriesValue == 0xFF) {
        CUtility::Output("SMART Calibration Retries          : N.A.(N.A.)\n");
    } else {
        CUtility::Output("SMART Calibration Retries          : %ld(%ld)\n", static_cast<long>(ata.adCalRetriesValue),
                         static_cast<long>(ata.adCalRetriesThreshold));
    }
}

void ShowSasDetails(const sGUI_PHY_DRV &drive)
{
    static const char *const labels[SAS_ERROR_COUNTERS] = {
        "Read Errors Receovered W/O Delay",
        "Read Errors Receovered W Delay",
        "Read Errors Receovered W Retry",
        "Read Errors Receovered",
        "Read Total Bytes",
        "Read Errors Unrecovered",
        "Write Errors Receovered W/O Delay",
        "Write Errors Receovered W Delay",
        "Write Errors Receovered W Retry",
        "Write Errors Receovered",
        "Write Total Bytes",
        "Write Errors Unrecovered",
        "Verify Errors Receovered W/O Delay",
        "Verify Errors Receovered W Delay",
        "Verify Errors Receovered W Retry",
        "Verify Errors Receovered",
        "Verify Errors Unrecovered",
        "Non-Medium Errors",
    };
    const _SAS_DRV_DATA &sas = drive.gpdSas;
    CUtility::Output("Rotation Speed                     : %ld(RPM)\n", static_cast<long>(sas.sdRotationSpeed));
    CUtility::Output("Device Temperature                 : %ld C\n", static_cast<long>(sas.sdTemperature));
    for (int i = 0; i < SAS_ERROR_COUNTERS; ++i) {
        uint64_t counter;
        // memcpy reads the eight bytes without assuming the error-log entry is aligned for
        // uint64_t.
        memcpy(&counter, &sas.sdErrorLog[i], sizeof counter);
        CUtility::Output("%-35s: 0x%016llX\n", labels[i], static_cast<unsigned long long>(counter));
    }
}

}  // namespace

// With no words it lists every drive; with drv=N it shows one drive in detail. Two or more words,
// or a single word that is not a positive drv= integer, is refused.
int COrvlibCLI::Exe_Disk_Info_Cmd(int argc, char **argv)
{
    if (argc >= 2) {
        ErrMsg("Invalid Parameter. Use \"disk -h\" For Details.");
        return 1;
    }
    int32_t number = 0;
    if (argc == 1 && (!GetArgIntValue(argc, argv, "drv=", number) || number <= 0)) {
        ErrMsg("Invalid Parameter.");
        return 1;
    }
    // A separate static map from the one in LookUpDrive, overwritten by each call.
    static _DRV_MAP map;  // 33 KB: kept off the stack
    uint32_t status = OrvHelpBuildDeviceMap(&map);
    // A number past dmCount, or one whose entry has none of the low eight flag bits set, counts as
    // no such device.
    if (status == ORV_SUCCESS && number > 0 &&
        (number > static_cast<int>(map.dmCount) || (map.dmEntries[number - 1].dmeDrive.gpdFlags & 0xFF) == 0)) {
        status = ORV_NO_SUCH_DEVICE;
    }
    if (status != ORV_SUCCESS) {
        return ReportStatus(status);
    }
    const bool sas = ArrayCmd::IsSasController(*this);
    static SlotNames slots;
    // The static slot cache is reset each call, so names left from an earlier command's enclosure
    // are never reused.
    slots.enclosure = -1;

    if (number > 0) {
        const _DRV_MAP_ENTRY &entry = map.dmEntries[number - 1];
        const sGUI_PHY_DRV &drive = entry.dmeDrive;
        DriveTexts texts;
        // DescribeDrive's status is not used on this screen, unlike in the list.
        DescribeDrive(*this, drive, texts);
        Output("Drive Information \n");
        Output("%s", kRule63);
        // On a non-SAS controller every drive is shown as ATA; on SAS only a drive with the
        // SATA-on-SAS flag is, and the rest get the SAS error counters.
        const bool ataDrive = !sas || (drive.gpdFlags & GUI_DRV_SATA_ON_SAS) != 0;
        if (sas) {
            ReadSlotNames(*this, entry.dmeEnclosure, slots);
            Output("Device Type                        : %s(%llX)\n", ataDrive ? "SATA" : "SAS",
                   static_cast<unsigned long long>(drive.gpdSasAddress));
            Output("Device Location                    : Enclosure#%d %s\n", entry.dmeEnclosure + 1,
                   slots.Of(entry.dmeSlot).c_str());
        } else {
            Output("IDE Channel                        : %d\n", entry.dmeSlot + 1);
        }
        Output("Model Name                         : %s\n", texts.model.c_str());
        Output("Serial Number                      : %s\n", texts.serial.c_str());
        Output("Firmware Rev.                      : %s\n", texts.firmware.c_str());
        Output("Disk Capacity                      : %.1fGB\n", ArrayCmd::SectorsToGB(drive.gpdCapacity));
        Output("Device State                       : %s\n", texts.state);
        Output("Timeout Count                      : %ld\n", static_cast<long>(drive.gpdTimeouts));
        Output("Media Error Count                  : %ld\n", static_cast<long>(drive.gpdMediaErrors));
        if (ataDrive) {
            ShowAtaDetails(drive);
        } else {
            ShowSasDetails(drive);
        }
        Output("%s", kRule63);
        return ReportStatus(ORV_SUCCESS);
    }

    Output(sas ? "  # Enc# Slot#   ModelName                        Capacity  Usage\n"
               : "  # Ch# ModelName                       Capacity  Usage\n");
    Output("%s", kRule79);
    uint32_t lastFailure = ORV_SUCCESS;
    // A failed raid-set or slot-name read does not stop the list; the last failing status is kept
    // and reported after the closing rule, ORV_SUCCESS when none failed.
    for (uint32_t i = 0; i < map.dmCount; ++i) {
        const _DRV_MAP_ENTRY &entry = map.dmEntries[i];
        DriveTexts texts;
        if (const uint32_t read = DescribeDrive(*this, entry.dmeDrive, texts); read != ORV_SUCCESS) {
            lastFailure = read;
        }
        char position[16];
        snprintf(position, sizeof position, "%u", i + 1);
        const double gigabytes = ArrayCmd::SectorsToGB(entry.dmeDrive.gpdCapacity);
        if (sas) {
            // Slot names are reread only when the enclosure differs from the previous entry's, so
            // entries grouped by enclosure cost one read per enclosure.
            if (slots.enclosure != entry.dmeEnclosure) {
                if (const uint32_t read = ReadSlotNames(*this, entry.dmeEnclosure, slots); read != ORV_SUCCESS) {
                    lastFailure = read;
                }
            }
            Output("%3s  %02d  %-7s %-30.30s %8.1lfGB  %-10s\n", position, entry.dmeEnclosure + 1,
                   slots.Of(entry.dmeSlot).c_str(), texts.model.c_str(), gigabytes, texts.usage.c_str());
        } else {
            // Non-SAS rows show the slot plus 1 in the channel column: slot 0 prints as 1.
            Output("%3s%3d  %-30.30s%8.1lfGB  %-10s\n", position, entry.dmeSlot + 1, texts.model.c_str(), gigabytes,
                   texts.usage.c_str());
        }
    }
    Output("%s", kRule79);
    return ReportStatus(lastFailure);
}
