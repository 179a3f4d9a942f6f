/*
 * Turns one planned change into controller library requests and, where a step needs it, waits for
 * the controller's own background work to end. LayoutExecuteStep checks drive slots, then
 * dispatches on the step kind. Each helper fills a request record from the step and calls the
 * matching COrvlib method, choosing the SAS form when current.sas is set. Addresses and shared
 * settings also draw on the wanted file layout or the current controller layout. LayoutFreeAddress
 * picks the SCSI address for new volume sets and pass-through disks from the addresses already in
 * use. LayoutWaitForStep polls volume-set state through the library and reports progress through a
 * callback until no running-work bit remains.
 */
#include "layout/LayoutApply.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "transport/OrvHost.h"
#include "wire/records/ArrayRecords.h"
#include "wire/records/SetupRecords.h"

namespace {

// The pause handed to the host's Sleep between two reads of a busy volume set's state in
// LayoutWaitForStep.
constexpr unsigned int kPollMicros = 1000000;
// A volume set counts as busy while any one of these four state bits is set; both the choice of
// sets to wait for and the end of each wait test against this union.
constexpr uint32_t kRunningWork = GUI_VOL_INITIALIZING | GUI_VOL_MIGRATING | GUI_VOL_REBUILDING | GUI_VOL_CHECKING;

// Builds the non-SAS drive mask with slot 1 as bit 0, so slots 3 and 5 give 0x14.
// LayoutExecuteStep first checks slots 1 to 32 through FitsMask, which keeps the shift within 32
// bits.
uint32_t DriveMask(const std::vector<CLayoutDrive> &drives)
{
    uint32_t mask = 0;
    for (const CLayoutDrive &drive : drives) {
        mask |= 1u << (drive.slot - 1);
    }
    return mask;
}

// Builds the SAS device list with zero-based enclosure and slot, so drive 2:5 becomes {1, 4};
// drives beyond GUI_MAX_DEVICES are left out of the list.
_DEVICE_LIST DeviceList(const std::vector<CLayoutDrive> &drives)
{
    _DEVICE_LIST list{};
    for (const CLayoutDrive &drive : drives) {
        if (list.dlCount < GUI_MAX_DEVICES) {
            list.dlDevices[list.dlCount++] = {static_cast<uint8_t>(drive.enclosure - 1),
                                              static_cast<uint8_t>(drive.slot - 1)};
        }
    }
    return list;
}

// Channel masks hold 32 drives; a slot beyond cannot be named in a request.
bool FitsMask(const std::vector<CLayoutDrive> &drives)
{
    for (const CLayoutDrive &drive : drives) {
        // Slot 0 is refused as well, and an empty drive list passes.
        if (drive.slot < 1 || drive.slot > 32) {
            return false;
        }
    }
    return true;
}

// Gives -1 when the current layout has no raid set of that name; CreateVolume turns this into
// GUI_NO_RAIDSET before any request is sent.
int RaidSetIndex(const CLayout &current, const std::string &name)
{
    const CLayoutRaidSet *set = current.FindRaidSet(name);
    return set != nullptr ? set->index : -1;
}

// Spanning levels 30, 50 and 60 are reduced to their member level before the code lookup, so 50
// gives the code of 5. The spanning itself is expressed by passing several raid sets to the R5060
// request.
uint8_t LevelCode(int level)
{
    const int ordinary = level >= 30 ? level / 10 : level;
    return static_cast<uint8_t>(GuiLevelCodeOf(ordinary));
}

// Fills exactly 16 bytes: the name is cut at 16 characters and padded with spaces, and no
// terminating zero is written.
void PutName(char *field, const std::string &name)
{
    std::memset(field, ' ', 16);
    std::memcpy(field, name.data(), std::min<size_t>(name.size(), 16));
}

// Fills a create request from the file's volume. An unset stripe means 64 KB, unset tag queuing,
// cache and foreground init mean on, and the address comes from LayoutFreeAddress. A volume over
// one raid set goes through OrvCreateVolSet with that set's index. Several sets go through the
// R5060 request with their count and index array. Any raid set name missing from the current
// layout returns GUI_NO_RAIDSET before a request is sent.
uint32_t CreateVolume(COrvlib &lib, const CLayoutVolume &volume, const CLayout &current)
{
    _VOLUMESET_CAP cap{};
    cap.vscSize = VOLUMESET_CAP_SIZE;
    cap.vscRaidSet = 0xFF;
    PutName(cap.vscName, volume.name);
    cap.vscCapacity = LayoutRequestGigabytes(volume.sectors);
    cap.vscRaidLevel = LevelCode(volume.level);
    cap.vscStripe = static_cast<uint8_t>(OrvStripeCodeOfKB(volume.stripeKB.value_or(64)));
    int channel = 0, id = 0, lun = 0;
    LayoutFreeAddress(current, volume.channel, volume.id, volume.lun, channel, id, lun);
    cap.vscChannel = static_cast<uint8_t>(channel);
    cap.vscId = static_cast<uint8_t>(id);
    cap.vscLun = static_cast<uint8_t>(lun);
    cap.vscTagQueuing = volume.tag.value_or(true) ? 1 : 0;
    cap.vscCacheMode = volume.cache.value_or(true) ? 1 : 0;
    cap.vscSpeed = 4;
    cap.vscFgInit = volume.fgInit.value_or(true) ? 1 : 0;
    if (volume.raidSets.size() == 1) {
        const int index = RaidSetIndex(current, volume.raidSets[0]);
        if (index < 0) {
            return GUI_NO_RAIDSET;
        }
        cap.vscRaidSet = static_cast<uint8_t>(index);
        return lib.OrvCreateVolSet(&cap, 0);
    }
    unsigned char sets[R5060_MAX_RAIDSETS] = {};
    for (size_t i = 0; i < volume.raidSets.size() && i < R5060_MAX_RAIDSETS; ++i) {
        const int index = RaidSetIndex(current, volume.raidSets[i]);
        if (index < 0) {
            return GUI_NO_RAIDSET;
        }
        sets[i] = static_cast<unsigned char>(index);
    }
    return lib.OrvCreateVolSetR5060(static_cast<unsigned char>(volume.raidSets.size()), sets, &cap, 0);
}

// Unset fields are sent as GUI_KEEP_VALUE; a set value is cast to one byte.
uint8_t KeepOr(const std::optional<int> &value)
{
    return value ? static_cast<uint8_t>(*value) : GUI_KEEP_VALUE;
}

// The bool form sends 1 or 0, or GUI_KEEP_VALUE when unset.
uint8_t KeepOr(const std::optional<bool> &value)
{
    return value ? (*value ? 1 : 0) : GUI_KEEP_VALUE;
}

// Modifies the volume set at step.index. A capacity of 0 sectors is sent as 0.0 gigabytes. Stripe,
// address, tag and cache fall back to GUI_KEEP_VALUE when the step leaves them unset. The raid
// level is always sent, and speed is always GUI_KEEP_VALUE.
uint32_t ModifyVolume(COrvlib &lib, const CLayoutStep &step)
{
    const CLayoutVolume &change = step.volume;
    _NEW_VOLUMESET_CAP cap{};
    cap.vnvSize = NEW_VOLUMESET_CAP_SIZE;
    cap.vnvVolumeSet = static_cast<uint8_t>(step.index);
    cap.vnvCapacity = change.sectors != 0 ? LayoutRequestGigabytes(change.sectors) : 0.0;
    cap.vnvRaidLevel = LevelCode(change.level);
    cap.vnvStripe = change.stripeKB ? static_cast<uint8_t>(OrvStripeCodeOfKB(*change.stripeKB)) : GUI_KEEP_VALUE;
    cap.vnvChannel = KeepOr(change.channel);
    cap.vnvId = KeepOr(change.id);
    cap.vnvLun = KeepOr(change.lun);
    cap.vnvTagQueuing = KeepOr(change.tag);
    cap.vnvCacheMode = KeepOr(change.cache);
    cap.vnvSpeed = GUI_KEEP_VALUE;
    return lib.OrvModifyVolSet(&cap);
}

// One body serves create and modify. Create fills every field: a free address from
// LayoutFreeAddress, tag queuing and cache on unless given, and the current maxSataMode as speed.
// Modify sends the step's values and GUI_KEEP_VALUE for the rest. Drive numbers become zero-based,
// and on SAS the enclosure and slot are passed beside the request record.
uint32_t PassThrough(COrvlib &lib, const CLayoutStep &step, const CLayout &current, bool create)
{
    const CLayoutPassThrough &disk = step.pass;
    _PASS_DISK_CAP cap{};
    cap.pdcSize = PASS_DISK_CAP_SIZE;
    cap.pdcDrive = static_cast<uint8_t>(disk.drive.slot - 1);
    if (create) {
        int channel = 0, id = 0, lun = 0;
        LayoutFreeAddress(current, disk.channel, disk.id, disk.lun, channel, id, lun);
        cap.pdcChannel = static_cast<uint8_t>(channel);
        cap.pdcId = static_cast<uint8_t>(id);
        cap.pdcLun = static_cast<uint8_t>(lun);
        cap.pdcTagQueuing = disk.tag.value_or(true) ? 1 : 0;
        cap.pdcCacheMode = disk.cache.value_or(true) ? 1 : 0;
        cap.pdcSpeed = static_cast<uint8_t>(current.maxSataMode);
    } else {
        cap.pdcChannel = KeepOr(disk.channel);
        cap.pdcId = KeepOr(disk.id);
        cap.pdcLun = KeepOr(disk.lun);
        cap.pdcTagQueuing = KeepOr(disk.tag);
        cap.pdcCacheMode = KeepOr(disk.cache);
        cap.pdcSpeed = GUI_KEEP_VALUE;
    }
    const auto enclosure = static_cast<unsigned char>(disk.drive.enclosure - 1);
    const auto slot = static_cast<unsigned char>(disk.drive.slot - 1);
    if (current.sas) {
        return create ? lib.OrvSASCreatePassthroughDisk(enclosure, slot, &cap)
                      : lib.OrvSASModifyPassthroughDisk(enclosure, slot, &cap);
    }
    return create ? lib.OrvCreatePassthroughDisk(&cap) : lib.OrvModifyPassthroughDisk(&cap);
}

// The value the file gives for a key of the step's section, else the controller's.
std::string Value(const CLayout &wanted, const CLayout &current, const std::string &section, const std::string &key)
{
    // The wanted layout is searched before the current one; an empty string comes back when
    // neither holds the key.
    for (const CLayout *layout : {&wanted, &current}) {
        const auto found = layout->settings.find(section);
        if (found != layout->settings.end() && found->second.count(key)) {
            return found->second.at(key);
        }
    }
    return "";
}

// Parses dotted IPv4 text with inet_pton and writes its 4 bytes to the setup field in network byte
// order, as s_addr holds them. Text that does not parse gives ORV_PARAMETER_ERROR and nothing is
// sent.
uint32_t WriteAddressField(COrvlib &lib, int field, const std::string &text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) {
        return ORV_PARAMETER_ERROR;
    }
    return lib.OrvWriteSetupData(field, reinterpret_cast<const char *>(&address.s_addr), 4);
}

// Maps a [system] key to its library setter, passing the value cut to one byte. Beeper is the
// exception: it sends 1 only for value 2 and 0 for anything else. Keys without a setter give
// ORV_PARAMETER_ERROR.
uint32_t SystemSetting(COrvlib &lib, const std::string &key, int value)
{
    const auto byte = static_cast<unsigned char>(value);
    if (key == "beeper") {
        return lib.OrvSetBeeper(value == 2 ? 1 : 0);
    }
    if (key == "changept") {
        return lib.OrvSetRebuildPriority(byte);
    }
    if (key == "mode") {
        return lib.OrvSetHostMode(byte);
    }
    if (key == "maxspeed") {
        return lib.OrvSetMaxAtaMode(byte);
    }
    // Setters that take the value byte as it is, matched by exact key and called through a member
    // pointer.
    static const struct {
        const char *key;
        uint32_t (COrvlib::*set)(unsigned char);
    } setters[] = {
        {"diskcache", &COrvlib::OrvSetDiskCache},      {"readahead", &COrvlib::OrvSetHddReadAhead},
        {"spoweron", &COrvlib::OrvSetStaggerPowerOn},  {"truncation", &COrvlib::OrvSetTruncateMode},
        {"smartpoll", &COrvlib::OrvSetSMARTHddPoll},   {"autoact", &COrvlib::OrvSetAutoActivate},
        {"spindown", &COrvlib::OrvSetHddSpinDownMode}, {"hddled", &COrvlib::OrvSetEmptyHddSlotLed},
        {"cpufan", &COrvlib::OrvSetCpuFanDetection},
    };
    for (const auto &setter : setters) {
        if (key == setter.key) {
            return (lib.*setter.set)(byte);
        }
    }
    return ORV_PARAMETER_ERROR;
}

uint32_t NetworkSetting(COrvlib &lib, const CLayoutStep &step, const CLayout &wanted, const CLayout &current)
{
    const std::string &key = step.key;
    if (key == "dhcp" || key == "ipaddr") {
        // One request sets both; the other keeps the file's value, or the controller's.
        const int dhcp = std::stoi(Value(wanted, current, "network", "dhcp"));
        std::string address = Value(wanted, current, "network", "ipaddr");
        return lib.OrvSetDhcpIp(static_cast<unsigned char>(dhcp), reinterpret_cast<unsigned char *>(address.data()));
    }
    if (key == "netmask") {
        return WriteAddressField(lib, SF_SUBNET_MASK, step.value);
    }
    if (key == "gateway") {
        return WriteAddressField(lib, SF_GATEWAY, step.value);
    }
    // Every remaining key is a port number, and the value is parsed before the key is matched.
    const auto port = static_cast<unsigned short>(std::stoi(step.value));
    if (key == "httpport") {
        return lib.OrvSetHTTPPort(port);
    }
    if (key == "telnetport") {
        return lib.OrvSetTelnetPort(port);
    }
    if (key == "smtpport") {
        return lib.OrvSetSMTPPort(port);
    }
    return ORV_PARAMETER_ERROR;
}

// Sends one [mail] key. The server address and account go from a local copy of the step's value,
// and the event level and 24-hour flag as numbers. Any other key names an address-book entry and
// goes through OrvSetMailAddr.
uint32_t MailSetting(COrvlib &lib, const CLayoutStep &step, const CLayout &wanted, const CLayout &current)
{
    const std::string &key = step.key;
    std::string value = step.value;
    if (key == "ipaddr") {
        return lib.OrvSetMailSmtpIp(value.data());
    }
    if (key == "account") {
        // The password is not the file's: the controller keeps its own.
        return lib.OrvSetMailSmtpLoginAccount(value.data(), nullptr);
    }
    if (key == "evtlevel") {
        return lib.OrvSetMailEvtLevel(static_cast<unsigned int>(std::stoi(value)));
    }
    if (key == "noevtfor24h") {
        return lib.OrvSetMailNoEvtFor24Hours(static_cast<unsigned int>(std::stoi(value)));
    }
    // sender_name, mailto3_addr: one request sets an entry's name and address.
    const size_t underscore = key.find('_');
    const std::string entry = key.substr(0, underscore);
    // Entry "sender" is index 0; otherwise the entry's last digit is the index, so mailto3_addr
    // gives entry "mailto3" and index 3.
    const unsigned int index = entry == "sender" ? 0 : static_cast<unsigned int>(entry.back() - '0');
    _MAIL_ADDR address{};
    // Name and address are taken from the file first and then from the controller, so changing one
    // key keeps the entry's other half.
    const std::string name = Value(wanted, current, "mail", entry + "_name");
    const std::string mail = Value(wanted, current, "mail", entry + "_addr");
    // Both fields start zeroed, so a shorter text ends in a zero, while a text as long as the
    // field or longer is cut to the field's size.
    std::memcpy(address.maName, name.data(), std::min<size_t>(name.size(), sizeof address.maName));
    std::memcpy(address.maAddress, mail.data(), std::min<size_t>(mail.size(), sizeof address.maAddress));
    return lib.OrvSetMailAddr(index, &address);
}

// Sends one [snmp] key. Trap addresses and ports carry a one-based number as the key's last
// character, sent zero-based: ipaddr2 and port2 both address trap 1. Text values are cut to
// ORV_SNMP_TEXT_SIZE characters inside a zeroed buffer one byte longer, so they always end in a
// zero.
uint32_t SnmpSetting(COrvlib &lib, const CLayoutStep &step)
{
    const std::string &key = step.key;
    if (key == "evtlevel") {
        return lib.OrvSetSnmpEvtLevel(static_cast<unsigned int>(std::stoi(step.value)));
    }
    if (key.rfind("ipaddr", 0) == 0) {
        std::string value = step.value;
        return lib.OrvSetSnmpTrapIp(static_cast<unsigned int>(key.back() - '1'), value.data());
    }
    if (key.rfind("port", 0) == 0) {
        return lib.OrvSetSnmpTrapPort(static_cast<unsigned int>(key.back() - '1'),
                                      static_cast<unsigned short>(std::stoi(step.value)));
    }
    char field[ORV_SNMP_TEXT_SIZE + 1] = {};
    std::memcpy(field, step.value.data(), std::min<size_t>(step.value.size(), ORV_SNMP_TEXT_SIZE));
    if (key == "community") {
        return lib.OrvSetSnmpCommunity(field);
    }
    if (key == "contact") {
        return lib.OrvSetSnmpContact(field);
    }
    if (key == "name") {
        return lib.OrvSetSnmpName(field);
    }
    if (key == "location") {
        return lib.OrvSetSnmpLocation(field);
    }
    return ORV_PARAMETER_ERROR;
}

}  // namespace

// Unset parts count as 0, and a wanted channel of 2 or more is returned as it is with no search.
// Every current volume set and pass-through disk is marked taken at its address: one on channel 2
// is marked on both channels, and an out-of-range ID or LUN is not marked. Example: wanted 0/0/0
// with 0/0/0 taken gives 0/0/1. When nothing from the wanted address on is free, the outputs keep
// the wanted values.
void LayoutFreeAddress(const CLayout &current, std::optional<int> channel, std::optional<int> id,
                       std::optional<int> lun, int &outChannel, int &outId, int &outLun)
{
    outChannel = channel.value_or(0);
    outId = id.value_or(0);
    outLun = lun.value_or(0);
    if (outChannel >= 2) {
        return;
    }
    bool taken[2][16][8] = {};
    auto mark = [&](int c, int i, int l) {
        if (i < 0 || i > 15 || l < 0 || l > 7) {
            return;
        }
        if (c == 2) {
            taken[0][i][l] = taken[1][i][l] = true;
        } else if (c == 0 || c == 1) {
            taken[c][i][l] = true;
        }
    };
    for (const CLayoutVolume &volume : current.volumes) {
        mark(volume.channel.value_or(0), volume.id.value_or(0), volume.lun.value_or(0));
    }
    for (const CLayoutPassThrough &disk : current.passThrough) {
        mark(disk.channel.value_or(0), disk.id.value_or(0), disk.lun.value_or(0));
    }
    // Each loop restarts at the wanted value, as the commands' search does.
    for (int c = outChannel; c <= 1; ++c) {
        for (int i = outId; i <= 15; ++i) {
            for (int l = outLun; l <= 7; ++l) {
                if (!taken[c][i][l]) {
                    outChannel = c;
                    outId = i;
                    outLun = l;
                    return;
                }
            }
        }
    }
}

// On a non-SAS controller, any drive outside slots 1 to 32 is refused, since those requests name
// drives by mask; then the request for the step's kind is sent. Deleting a pass-through disk uses
// the step's first drive. Settings go to a helper for their section, with system values parsed as
// numbers here. An unknown section or kind gives ORV_PARAMETER_ERROR.
uint32_t LayoutExecuteStep(COrvlib &lib, const CLayoutStep &step, const CLayout &wanted, const CLayout &current)
{
    const bool sas = current.sas;
    if (!sas && !FitsMask(step.drives)) {
        return ORV_PARAMETER_ERROR;
    }
    _DEVICE_LIST devices = DeviceList(step.drives);
    switch (step.kind) {
    case CLayoutStepKind::DeleteVolume:
        return lib.OrvDelVolSet(static_cast<unsigned char>(step.index));
    case CLayoutStepKind::DeletePassThrough:
        return sas ? lib.OrvSASDelPassthroughDisk(devices.dlDevices[0].daEnclosure, devices.dlDevices[0].daSlot)
                   : lib.OrvDelPassthroughDisk(static_cast<unsigned char>(step.drives[0].slot - 1));
    case CLayoutStepKind::DeleteHotSpare:
        return sas ? lib.OrvSASDeleteHotSpare(&devices) : lib.OrvDeleteHotSpare(DriveMask(step.drives));
    case CLayoutStepKind::DeleteRaidSet:
        return lib.OrvDelRaidSet(static_cast<char>(step.index));
    case CLayoutStepKind::CreateRaidSet: {
        // The buffer is one byte longer than PutName fills and starts zeroed, so the name reaches
        // the library terminated.
        char name[17] = {};
        PutName(name, step.name);
        return sas ? lib.OrvSASCreateRaidSet(&devices, name) : lib.OrvCreateRaidSet(DriveMask(step.drives), name);
    }
    case CLayoutStepKind::ExpandRaidSet:
        return sas ? lib.OrvSASExpandRaidSet(static_cast<unsigned char>(step.index), &devices, nullptr)
                   : lib.OrvExpandRaidSet(static_cast<unsigned char>(step.index), DriveMask(step.drives), nullptr);
    case CLayoutStepKind::CreateHotSpare:
        return sas ? lib.OrvSASCreateHotSpare(&devices) : lib.OrvCreateHotSpare(DriveMask(step.drives));
    case CLayoutStepKind::CreateVolume:
        return CreateVolume(lib, step.volume, current);
    case CLayoutStepKind::ModifyVolume:
        return ModifyVolume(lib, step);
    case CLayoutStepKind::CreatePassThrough:
        return PassThrough(lib, step, current, true);
    case CLayoutStepKind::ModifyPassThrough:
        return PassThrough(lib, step, current, false);
    case CLayoutStepKind::SetSetting:
        if (step.section == "system") {
            return SystemSetting(lib, step.key, std::stoi(step.value));
        }
        if (step.section == "network") {
            return NetworkSetting(lib, step, wanted, current);
        }
        if (step.section == "mail") {
            return MailSetting(lib, step, wanted, current);
        }
        if (step.section == "snmp") {
            return SnmpSetting(lib, step);
        }
        return ORV_PARAMETER_ERROR;
    }
    return ORV_PARAMETER_ERROR;
}

// Waits only for volume sets that the current layout already shows busy, one after the other. Each
// is read again after every pause until none of the running-work bits remain. Each pass reports
// the first work found, in table order, with its progress in tenths of a percent, so 457 shows
// 45.7%. A failed read clears the line and returns its status; otherwise the line is cleared at
// the end and ORV_SUCCESS comes back.
uint32_t LayoutWaitForStep(COrvlib &lib, const CLayoutStep &step, const CLayout &current,
                           const std::function<void(const std::string &)> &progress)
{
    // The volume sets the step needs at rest: the one it modifies, or every
    // one on the raid set it expands.
    std::vector<const CLayoutVolume *> volumes;
    for (const CLayoutVolume &volume : current.volumes) {
        const bool modified = step.kind == CLayoutStepKind::ModifyVolume && volume.index == step.index;
        const bool onSet = step.kind == CLayoutStepKind::ExpandRaidSet &&
                           std::any_of(volume.raidSets.begin(), volume.raidSets.end(),
                                       [&](const std::string &name) { return LayoutSameName(name, step.name); });
        if ((modified || onSet) && (volume.state & kRunningWork)) {
            volumes.push_back(&volume);
        }
    }
    static const struct {
        uint32_t bit;
        const char *word;
    } works[] = {{GUI_VOL_INITIALIZING, "initializing"},
                 {GUI_VOL_MIGRATING, "migrating"},
                 {GUI_VOL_REBUILDING, "rebuilding"},
                 {GUI_VOL_CHECKING, "checking"}};
    for (const CLayoutVolume *volume : volumes) {
        while (true) {
            sGUI_VOLUMESET record{};
            const uint32_t status = lib.OrvGetVolSetInfo(static_cast<unsigned char>(volume->index), &record);
            if (status != ORV_SUCCESS) {
                progress("");
                return status;
            }
            if ((record.gvsState & kRunningWork) == 0) {
                break;
            }
            for (const auto &work : works) {
                if (record.gvsState & work.bit) {
                    char line[120];
                    std::snprintf(line, sizeof line, "waiting for volume \"%s\": %s %.1f%%", volume->name.c_str(),
                                  work.word, record.gvsProgress / 10.0);
                    progress(line);
                    break;
                }
            }
            OrvGetHost().Sleep(kPollMicros);
        }
    }
    progress("");
    return ORV_SUCCESS;
}
