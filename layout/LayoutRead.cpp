/*
 * Builds a CLayout from a controller through a chain of library reads: system information and
 * identify string, then the drive, raid set and volume set maps, then the settings. Each map pass
 * reads what the earlier passes stored in the layout. Disks come first, raid sets gather their
 * drives from them, and volumes name raid sets and find pass-through drives from both. The first
 * failing read stops the chain, returns its status and names itself in what. Duplicate names are
 * only noted as problems. The setting table beside them lets callers look keys up by section.
 */
#include "layout/LayoutRead.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "wire/SystemInfo.h"
#include "wire/records/SetupRecords.h"

namespace {

// A fixed-width controller text up to its first NUL, without the padding.
std::string FieldText(const char *field, size_t width)
{
    // Stops at the first NUL within width, then drops trailing spaces, so a width-8 field holding
    // "Vol1" and four spaces gives "Vol1"; spaces inside the text stay.
    std::string text(field, strnlen(field, width));
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

std::string Dotted(const uint8_t *bytes)
{
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}

int LevelOf(const sGUI_VOLUMESET &record)
{
    // The level code indexes levels by position, so code 3 gives 5. A spanning volume's level is
    // that value times ten, such as 50 for 5, but only for codes from GUI_LEVEL_RAID3 to
    // GUI_LEVEL_RAID6; codes outside the accepted range give -1.
    static const int levels[] = {0, 1, 3, 5, 6};
    const int code = record.gvsRaidLevel;
    if (record.gvsFlags & GUI_VOL_SPANNING) {
        return code >= GUI_LEVEL_RAID3 && code <= GUI_LEVEL_RAID6 ? levels[code] * 10 : -1;
    }
    return code <= GUI_LEVEL_RAID6 ? levels[code] : -1;
}

bool IsSpanPart(const sGUI_VOLUMESET &record)
{
    // A part has the part flag without the spanning flag; a record carrying both flags is not
    // counted as a part.
    return (record.gvsFlags & (GUI_VOL_SPAN_PART | GUI_VOL_SPANNING)) == GUI_VOL_SPAN_PART;
}

// Numbers drives from 1. On SAS the enclosure and the slot both shift up by one, so enclosure 1
// slot 0 becomes 2 and 1; otherwise the enclosure is 0 and only the slot shifts.
CLayoutDrive DriveOf(const _DRV_MAP_ENTRY &entry, bool sas)
{
    if (sas) {
        return {entry.dmeEnclosure + 1, entry.dmeSlot + 1};
    }
    return {0, entry.dmeSlot + 1};
}

void ReadDisks(const _DRV_MAP &map, CLayout &out)
{
    // At most GUI_MAP_ENTRIES entries are read, whatever dmCount says.
    for (uint32_t i = 0; i < map.dmCount && i < GUI_MAP_ENTRIES; ++i) {
        const sGUI_PHY_DRV &drive = map.dmEntries[i].dmeDrive;
        const uint16_t flags = drive.gpdFlags;
        // An entry with no bit set in the low byte of its flags is skipped and does not appear
        // among the disks.
        if ((flags & 0xFF) == 0) {
            continue;
        }
        CLayoutDisk disk;
        disk.drive = DriveOf(map.dmEntries[i], out.sas);
        const uint16_t member = GUI_DRV_ASSIGNED | GUI_DRV_RAID_MEMBER;
        // An assigned raid member with a real raid set index belongs to that set, or is a
        // pass-through disk if its pass-through flag is also set. Either way its index is kept for
        // the later passes to match.
        if ((flags & member) == member && drive.gpdRaidSet != GUI_NO_RAIDSET_INDEX) {
            disk.use = (flags & GUI_DRV_PASSTHROUGH) ? CLayoutDisk::Use::PassThrough : CLayoutDisk::Use::RaidSet;
            disk.raidSet = drive.gpdRaidSet;
        } else if (flags & GUI_DRV_PASSTHROUGH) {
            disk.use = CLayoutDisk::Use::PassThrough;
            disk.raidSet = drive.gpdRaidSet;
        } else if (flags & GUI_DRV_HOTSPARE) {
            disk.use = CLayoutDisk::Use::HotSpare;
        } else if ((flags & GUI_DRV_FREE) && drive.gpdRaidSet == GUI_NO_RAIDSET_INDEX) {
            disk.use = CLayoutDisk::Use::Free;
        }
        out.disks.push_back(disk);
    }
}

void ReadRaidSets(const _RAID_MAP &map, CLayout &out)
{
    for (uint32_t i = 0; i < map.rmCount && i < GUI_MAP_ENTRIES; ++i) {
        const sGUI_RAIDSET &record = map.rmEntries[i].rmeRecord;
        // Pass-through raid sets are not listed as raid sets; ReadVolumes reaches their disks
        // through the pass-through volume records.
        if (record.grsState & GUI_RAIDSET_PASSTHROUGH) {
            continue;
        }
        CLayoutRaidSet set;
        set.name = FieldText(record.grsName, sizeof record.grsName);
        set.index = static_cast<int>(map.rmEntries[i].rmeRaidSet);
        // The member count is clamped to GUI_MAX_RAID_MEMBERS before grsMembers is walked. A set
        // is intact only if it is flagged complete, is not degraded and no walked slot holds
        // GUI_MISSING_MEMBER.
        const int members = std::min<int>(record.grsMemberCount, GUI_MAX_RAID_MEMBERS);
        set.intact = (record.grsState & GUI_RAIDSET_COMPLETE) != 0 && record.grsDegraded == 0;
        for (int m = 0; m < members; ++m) {
            set.intact = set.intact && record.grsMembers[m] != GUI_MISSING_MEMBER;
        }
        // Drives come from the disks ReadDisks already listed, so it must run first. They are
        // sorted so the order does not follow the drive map's.
        for (const CLayoutDisk &disk : out.disks) {
            if (disk.use == CLayoutDisk::Use::RaidSet && disk.raidSet == set.index) {
                set.drives.push_back(disk.drive);
            }
        }
        std::sort(set.drives.begin(), set.drives.end());
        out.raidSets.push_back(set);
    }
}

std::string RaidSetNameOf(const CLayout &out, int index)
{
    // Returns an empty name when no listed raid set has the index, as for a pass-through raid set,
    // which ReadRaidSets skips.
    for (const CLayoutRaidSet &set : out.raidSets) {
        if (set.index == index) {
            return set.name;
        }
    }
    return "";
}

void ReadVolumes(const _VOL_MAP &map, CLayout &out)
{
    for (uint32_t i = 0; i < map.vmCount && i < GUI_MAP_ENTRIES; ++i) {
        const sGUI_VOLUMESET &record = map.vmEntries[i].vmeRecord;
        const int index = static_cast<int>(map.vmEntries[i].vmeVolumeSet);
        // Pass-through records become pass-through entries. The drive is the listed pass-through
        // disk whose raid set index matches the record's; when several match the last one wins,
        // and when none match the drive keeps its default.
        if (record.gvsRaidLevel == GUI_LEVEL_PASSTHROUGH) {
            CLayoutPassThrough disk;
            disk.index = index;
            disk.channel = record.gvsChannel;
            disk.id = record.gvsId;
            disk.lun = record.gvsLun;
            disk.tag = record.gvsTagQueuing != 0;
            disk.cache = record.gvsCacheMode != 0;
            for (const CLayoutDisk &d : out.disks) {
                if (d.use == CLayoutDisk::Use::PassThrough && d.raidSet == record.gvsRaidSet) {
                    disk.drive = d.drive;
                }
            }
            out.passThrough.push_back(disk);
            continue;
        }
        // Span parts are not volumes of their own: each only marks the raid set it lives on as
        // holding part of a spanning volume.
        if (IsSpanPart(record)) {
            for (CLayoutRaidSet &set : out.raidSets) {
                set.holdsSpan = set.holdsSpan || set.index == record.gvsRaidSet;
            }
            continue;
        }
        CLayoutVolume volume;
        volume.name = FieldText(record.gvsName, sizeof record.gvsName);
        volume.index = index;
        volume.level = LevelOf(record);
        volume.sectors = record.gvsCapacity;
        // The stripe size is 4 KB shifted left by the code, so code 0 gives 4 and code 4 gives 64;
        // a negative code gives 0.
        const int code = OrvStripeCodeOfSectors(record.gvsStripeSize);
        volume.stripeKB = code >= 0 ? 4 << code : 0;
        volume.cache = record.gvsCacheMode != 0;
        volume.tag = record.gvsTagQueuing != 0;
        volume.channel = record.gvsChannel;
        volume.id = record.gvsId;
        volume.lun = record.gvsLun;
        volume.state = record.gvsState;
        volume.memberDisks = record.gvsMemberDisks;
        // The first raid set listed is the one the record itself sits on.
        volume.raidSets.push_back(RaidSetNameOf(out, record.gvsRaidSet));
        if (record.gvsFlags & GUI_VOL_SPANNING) {
            // The parts carry the spanning volume's name, one on each raid set it uses.
            for (uint32_t j = 0; j < map.vmCount && j < GUI_MAP_ENTRIES; ++j) {
                const sGUI_VOLUMESET &part = map.vmEntries[j].vmeRecord;
                // A part on the volume's own raid set is skipped so that set is not listed twice;
                // the others are appended in map order.
                if (IsSpanPart(part) && part.gvsRaidSet != record.gvsRaidSet &&
                    FieldText(part.gvsName, sizeof part.gvsName) == volume.name) {
                    volume.raidSets.push_back(RaidSetNameOf(out, part.gvsRaidSet));
                }
            }
        }
        out.volumes.push_back(volume);
    }
}

// Names the file must tell apart: two of one name (letter case aside) on the
// controller cannot be matched to a file's section.
template <class T> void NoteTwins(const std::vector<T> &items, const char *kind, CLayout &out)
{
    // Each name is compared only with those before it, and the loop stops at the first match. Each
    // later copy therefore adds one problem, so three volumes named alike give two lines.
    for (size_t i = 0; i < items.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (LayoutSameName(items[i].name, items[j].name)) {
                out.problems.push_back(std::string("the controller holds two ") + kind + "s named \"" + items[i].name +
                                       "\"");
                break;
            }
        }
    }
}

// Shared values text for the on/off keys.
const char *const kTwoState = "0 disabled, 1 enabled";

}  // namespace

const std::vector<CLayoutSettingInfo> &LayoutSettingTable()
{
    using K = CLayoutSettingInfo::Kind;
    // Built once, on the first call. LayoutFindSetting returns pointers into this table, which
    // stay valid for the rest of the run.
    static const std::vector<CLayoutSettingInfo> table = {
        {"system", "beeper", "1 disabled, 2 enabled", K::Number, 1, 2},
        {"system", "changept", "background task priority: 0 ultra low, 1 low, 2 medium, 3 high", K::Number, 0, 3},
        {"system", "mode", "0 RAID, 1 JBOD", K::Number, 0, 1},
        {"system", "maxspeed", "0 SATA150, 1 SATA150+NCQ, 2 SATA300, 3 SATA300+NCQ", K::Number, 0, 3},
        {"system", "diskcache", "0 auto, 1 enabled, 2 disabled", K::Number, 0, 2},
        {"system", "readahead", "0 enabled, 1 disabled-MAXTOR, 2 disabled", K::Number, 0, 2},
        {"system", "spoweron", "stagger power-on: 0 to 12 for 0.4, 0.7, 1.0, 1.5 ... 6.0 seconds", K::Number, 0, 12},
        {"system", "truncation", "0 multiples of 10G, 1 multiples of 1G, 2 no truncation", K::Number, 0, 2},
        {"system", "smartpoll", kTwoState, K::Number, 0, 1},
        {"system", "autoact", kTwoState, K::Number, 0, 1},
        {"system", "spindown", "0 disabled, 1 to 9 for 1, 3, 5, 10, 15, 20, 30, 40, 60 minutes", K::Number, 0, 9},
        {"system", "hddled", "empty slot LED: 0 on, 1 off", K::Number, 0, 1},
        {"system", "cpufan", "CPU fan detection: 0 disabled, 1 enabled", K::Number, 0, 1},
        {"network", "dhcp", kTwoState, K::Number, 0, 1},
        {"network", "ipaddr", "the address used while DHCP is off", K::Address, 0, 0},
        {"network", "netmask", "", K::Address, 0, 0},
        {"network", "gateway", "", K::Address, 0, 0},
        {"network", "httpport", "", K::Number, 1, 65535},
        {"network", "telnetport", "", K::Number, 1, 65535},
        {"network", "smtpport", "", K::Number, 1, 65535},
        {"mail", "ipaddr", "SMTP server", K::Address, 0, 0},
        {"mail", "account", "SMTP login account (its password is never written)", K::Text, 0,
         ORV_MAIL_ACCOUNT_SIZE - 1},
        {"mail", "sender_name", "", K::Text, 0, ORV_MAIL_NAME_SIZE},
        {"mail", "sender_addr", "", K::Text, 0, ORV_MAIL_ADDRESS_SIZE},
        {"mail", "mailto1_name", "", K::Text, 0, ORV_MAIL_NAME_SIZE},
        {"mail", "mailto1_addr", "", K::Text, 0, ORV_MAIL_ADDRESS_SIZE},
        {"mail", "mailto2_name", "", K::Text, 0, ORV_MAIL_NAME_SIZE},
        {"mail", "mailto2_addr", "", K::Text, 0, ORV_MAIL_ADDRESS_SIZE},
        {"mail", "mailto3_name", "", K::Text, 0, ORV_MAIL_NAME_SIZE},
        {"mail", "mailto3_addr", "", K::Text, 0, ORV_MAIL_ADDRESS_SIZE},
        {"mail", "mailto4_name", "", K::Text, 0, ORV_MAIL_NAME_SIZE},
        {"mail", "mailto4_addr", "", K::Text, 0, ORV_MAIL_ADDRESS_SIZE},
        {"mail", "evtlevel", "0 disabled, 1 urgent, 2 serious, 3 warning, 4 information", K::Number, 0, 4},
        {"mail", "noevtfor24h", kTwoState, K::Number, 0, 1},
        {"snmp", "ipaddr1", "trap receivers", K::Address, 0, 0},
        {"snmp", "port1", "", K::Number, 0, 65535},
        {"snmp", "ipaddr2", "", K::Address, 0, 0},
        {"snmp", "port2", "", K::Number, 0, 65535},
        {"snmp", "ipaddr3", "", K::Address, 0, 0},
        {"snmp", "port3", "", K::Number, 0, 65535},
        {"snmp", "community", "", K::Text, 0, ORV_SNMP_COMMUNITY_SIZE},
        {"snmp", "contact", "", K::Text, 0, ORV_SNMP_TEXT_SIZE},
        {"snmp", "name", "", K::Text, 0, ORV_SNMP_TEXT_SIZE},
        {"snmp", "location", "", K::Text, 0, ORV_SNMP_TEXT_SIZE},
        {"snmp", "evtlevel", "0 disabled, 1 urgent, 2 serious, 3 warning, 4 information", K::Number, 0, 4},
    };
    return table;
}

const CLayoutSettingInfo *LayoutFindSetting(const std::string &section, const std::string &key)
{
    // A linear search with exact, case-sensitive matches on both section and key; it returns
    // nullptr when the pair is not in the table. A key such as ipaddr appears in several sections.
    for (const CLayoutSettingInfo &info : LayoutSettingTable()) {
        if (section == info.section && key == info.key) {
            return &info;
        }
    }
    return nullptr;
}

namespace {

uint32_t ReadSettings(COrvlib &lib, const sSYSTEM_INFO &info, CLayout &out, std::string &what)
{
    // operator[] creates the system section up front so the reads below can fill it; it is erased
    // further down if nothing was set.
    auto &system = out.settings["system"];
    _SYS_CONFIG_INFO config{};
    uint32_t status = lib.OrvGetSystemConfigInfo(&config);
    if (status == ORV_SUCCESS) {
        // bytes and keys are parallel: the i-th byte is stored under the i-th key, so the two
        // lists must change together. A byte of 0xFF leaves its key out.
        const uint8_t bytes[] = {config.sciBeeper,       config.sciBackgroundPriority, config.sciJbodRaid,
                                 config.sciHddReadAhead, config.sciStaggerPowerOn,     config.sciSpinDownIdleHdd,
                                 config.sciEmptySlotLed, config.sciCpuFanDetection,    config.sciSmartPolling,
                                 config.sciAutoActivate, config.sciDiskWriteCache,     config.sciTruncateMode};
        const char *const keys[] = {"beeper", "changept", "mode",      "readahead", "spoweron",  "spindown",
                                    "hddled", "cpufan",   "smartpoll", "autoact",   "diskcache", "truncation"};
        for (size_t i = 0; i < std::size(keys); ++i) {
            if (bytes[i] != 0xFF) {
                // The beeper's command words are 1 (disable) and 2 (enable).
                system[keys[i]] = std::to_string(i == 0 ? bytes[i] + 1 : bytes[i]);
            }
        }
    } else if (status != GUI_UNSUPPORTED_COMMAND) {
        // Only an unsupported command is passed over, leaving these keys out; any other failure
        // stops the whole read here.
        what = "reading the system configuration";
        return status;
    }
    // maxspeed comes from the system information, not the configuration, and only for controller
    // type 2.
    if (info.gsiControllerType == 2) {
        system["maxspeed"] = std::to_string(info.gsiMaxSataMode);
    }
    // Erasing keeps a controller that reported no system values from showing an empty section.
    if (system.empty()) {
        out.settings.erase("system");
    }
    // Network and mail are read only when the system information reports a network. Unlike the
    // system and SNMP reads, an unsupported command here is a failure too.
    if (info.gsiHasNetwork) {
        _NET_INFO net{};
        status = lib.OrvGetOnBoardNetInfo(&net);
        if (status != ORV_SUCCESS) {
            what = "reading the network settings";
            return status;
        }
        auto &network = out.settings["network"];
        network["dhcp"] = std::to_string(net.niDhcp);
        network["ipaddr"] = Dotted(net.niLocalIp);
        network["netmask"] = Dotted(net.niSubnetMask);
        network["gateway"] = Dotted(net.niGateway);
        network["httpport"] = std::to_string(net.niHttpPort);
        network["telnetport"] = std::to_string(net.niTelnetPort);
        network["smtpport"] = std::to_string(net.niSmtpPort);

        _MAIL_CONFIG mailConfig{};
        status = lib.OrvGetMailInfo(&mailConfig);
        if (status != ORV_SUCCESS) {
            what = "reading the mail settings";
            return status;
        }
        auto &mail = out.settings["mail"];
        mail["ipaddr"] = Dotted(mailConfig.mcSmtpIp);
        mail["account"] = FieldText(mailConfig.mcAccount, ORV_MAIL_ACCOUNT_SIZE);
        mail["sender_name"] = FieldText(mailConfig.mcSender.maName, ORV_MAIL_NAME_SIZE);
        mail["sender_addr"] = FieldText(mailConfig.mcSender.maAddress, ORV_MAIL_ADDRESS_SIZE);
        // Recipients are numbered from 1 in the keys, so recipient 0 fills mailto1_name and
        // mailto1_addr.
        for (int r = 0; r < ORV_MAIL_RECIPIENTS; ++r) {
            const std::string prefix = "mailto" + std::to_string(r + 1);
            mail[prefix + "_name"] = FieldText(mailConfig.mcMailTo[r].maName, ORV_MAIL_NAME_SIZE);
            mail[prefix + "_addr"] = FieldText(mailConfig.mcMailTo[r].maAddress, ORV_MAIL_ADDRESS_SIZE);
        }
        mail["evtlevel"] = std::to_string(mailConfig.mcEventLevel);
        mail["noevtfor24h"] = std::to_string(mailConfig.mcNoEventFor24Hours);
    }
    _SNMP_CONFIG snmpConfig{};
    // SNMP is tried on every controller. The community is kept even without a network, while the
    // traps, contact, name, location and event level need one.
    status = lib.OrvGetSnmpInfo(&snmpConfig);
    if (status == ORV_SUCCESS) {
        auto &snmp = out.settings["snmp"];
        snmp["community"] = FieldText(snmpConfig.scCommunity, ORV_SNMP_COMMUNITY_SIZE);
        if (info.gsiHasNetwork) {
            // Trap keys count from 1, so trap 0 fills ipaddr1 and port1.
            for (int t = 0; t < ORV_SNMP_TRAPS; ++t) {
                snmp["ipaddr" + std::to_string(t + 1)] = Dotted(snmpConfig.scTrapIp[t]);
                snmp["port" + std::to_string(t + 1)] = std::to_string(snmpConfig.scTrapPort[t]);
            }
            snmp["contact"] = FieldText(snmpConfig.scContact, ORV_SNMP_TEXT_SIZE);
            snmp["name"] = FieldText(snmpConfig.scName, ORV_SNMP_TEXT_SIZE);
            snmp["location"] = FieldText(snmpConfig.scLocation, ORV_SNMP_TEXT_SIZE);
            snmp["evtlevel"] = std::to_string(snmpConfig.scEventLevel);
        }
    } else if (status != GUI_UNSUPPORTED_COMMAND) {
        what = "reading the SNMP settings";
        return status;
    }
    return ORV_SUCCESS;
}

}  // namespace

uint32_t LayoutReadController(COrvlib &lib, CLayout &out, std::string &what)
{
    // Resetting first means nothing from an earlier read survives, even when a later step fails
    // and leaves out partly filled.
    out = CLayout();
    sSYSTEM_INFO info{};
    uint32_t status = lib.OrvGetSysInfo(&info);
    if (status != ORV_SUCCESS) {
        what = "reading the system information";
        return status;
    }
    sIDENTIFY_STRING identify{};
    // The library fills a char buffer; the identify record is passed as that buffer so its fields
    // can be read by name.
    status = lib.OrvGetIdentifyString(reinterpret_cast<char *>(&identify));
    if (status != ORV_SUCCESS) {
        what = "reading the identify string";
        return status;
    }
    out.model = FieldText(identify.idModel, sizeof identify.idModel);
    out.firmware = FieldText(info.gsiFirmwareVersion, sizeof info.gsiFirmwareVersion);
    // sas must be set before ReadDisks, whose drive numbering depends on it.
    out.sas = info.gsiControllerType == ORV_CONTROLLER_SAS;
    out.maxSataMode = info.gsiMaxSataMode;
    out.raid6 = info.gsiRaid6Support != 0;
    out.raid50 = info.gsiRaid50Support != 0;

    // Each map is allocated on the heap and released once read, so only one map is held at a time.
    auto drives = std::make_unique<_DRV_MAP>();
    status = lib.OrvHelpBuildDeviceMap(drives.get());
    // A drive map answer of ORV_NO_SUCH_DEVICE is not an error; the layout goes on with whatever
    // the map holds.
    if (status != ORV_SUCCESS && status != ORV_NO_SUCH_DEVICE) {
        what = "reading the drives";
        return status;
    }
    ReadDisks(*drives, out);
    // emplace sets the hot spare list even when no disk is a spare, so an empty list is still
    // present.
    out.hotSpares.emplace();
    for (const CLayoutDisk &disk : out.disks) {
        if (disk.use == CLayoutDisk::Use::HotSpare) {
            out.hotSpares->push_back(disk.drive);
        }
    }
    drives.reset();
    auto raidSets = std::make_unique<_RAID_MAP>();
    status = lib.OrvHelpBuildRaidSetMap(raidSets.get());
    if (status != ORV_SUCCESS) {
        what = "reading the raid sets";
        return status;
    }
    ReadRaidSets(*raidSets, out);
    raidSets.reset();
    auto volumes = std::make_unique<_VOL_MAP>();
    status = lib.OrvHelpBuildVolumeSetMap(volumes.get());
    if (status != ORV_SUCCESS) {
        what = "reading the volume sets";
        return status;
    }
    ReadVolumes(*volumes, out);
    // Duplicate names go into out.problems but do not fail the read.
    NoteTwins(out.raidSets, "raid set", out);
    NoteTwins(out.volumes, "volume set", out);
    // The settings read decides the final status; whatever was read so far stays in out either
    // way.
    return ReadSettings(lib, info, out, what);
}
