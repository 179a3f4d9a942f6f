/*
 * Connects a CBaseController to a running simulator over the Ethernet transport and renders what
 * the library's three map builders read as text. Each map starts with a line giving its builder's
 * status, followed by one line per raid set, volume set or drive, so tests can compare whole array
 * states as strings.
 */
#include "tests/e2e/SimClient.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "transport/EthernetInterface.h"

std::unique_ptr<CBaseController> ConnectLibrary(const SimProcess &sim, uint32_t &status)
{
    // The transport is deleted here only when init fails; otherwise it is handed to
    // OrvInitSession.
    auto *transport = new EthernetInterface;
    if (!transport->init(sim.Address().c_str(), static_cast<short>(sim.Port()))) {
        delete transport;
        return nullptr;
    }
    auto lib = std::make_unique<CBaseController>();
    lib->nSourceType = SOURCE_ETHERNET;
    // The controller is returned even when the session start fails; the caller tells by status.
    status = lib->OrvInitSession(transport);
    return lib;
}

namespace {

std::string Text(const char *field, size_t size)
{
    // A fixed-size field may lack a terminator, so the copy is limited to size and then cut at the
    // first NUL: "ab\0cd" gives "ab", and a full field keeps all size bytes.
    std::string text(field, size);
    return text.substr(0, text.find('\0'));
}

std::string Line(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Line(const char *format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts anything past 511 characters, keeping the buffer terminated before the
    // newline is added.
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    return std::string(line) + "\n";
}

}  // namespace

std::string ArraySnapshot(COrvlib &lib)
{
    std::string picture;
    auto raidSets = std::make_unique<_RAID_MAP>();
    picture += Line("raid map status %u", lib.OrvHelpBuildRaidSetMap(raidSets.get()));
    // Both the count the builder reports and GUI_MAP_ENTRIES bound the loop, so an oversized count
    // never reads past the entries; members are bounded the same way.
    for (uint32_t i = 0; i < raidSets->rmCount && i < GUI_MAP_ENTRIES; ++i) {
        const sGUI_RAIDSET &r = raidSets->rmEntries[i].rmeRecord;
        std::string members;
        for (int m = 0; m < r.grsMemberCount && m < GUI_MAX_RAID_MEMBERS; ++m) {
            members += ' ';
            members += std::to_string(r.grsMembers[m]);
        }
        // free shows only the first entry of grsFreeSegments.
        picture += Line("raid set %u \"%s\" members%s state 0x%02X volumes %u free %u",
                        raidSets->rmEntries[i].rmeRaidSet, Text(r.grsName, sizeof(r.grsName)).c_str(), members.c_str(),
                        r.grsState, r.grsVolumeCount, r.grsFreeSegments[0]);
    }
    auto volumes = std::make_unique<_VOL_MAP>();
    picture += Line("volume map status %u", lib.OrvHelpBuildVolumeSetMap(volumes.get()));
    for (uint32_t i = 0; i < volumes->vmCount && i < GUI_MAP_ENTRIES; ++i) {
        const sGUI_VOLUMESET &v = volumes->vmEntries[i].vmeRecord;
        picture += Line("volume set %u \"%s\" capacity %" PRIu64 " level %u stripe %u raid set %u at %u/%u/%u",
                        volumes->vmEntries[i].vmeVolumeSet, Text(v.gvsName, sizeof(v.gvsName)).c_str(), v.gvsCapacity,
                        v.gvsRaidLevel, v.gvsStripeSize, v.gvsRaidSet, v.gvsChannel, v.gvsId, v.gvsLun);
    }
    auto drives = std::make_unique<_DRV_MAP>();
    picture += Line("device map status %u", lib.OrvHelpBuildDeviceMap(drives.get()));
    for (uint32_t i = 0; i < drives->dmCount && i < GUI_MAP_ENTRIES; ++i) {
        const _DRV_MAP_ENTRY &d = drives->dmEntries[i];
        // Drives are named enclosure/slot, followed by the model text, flags and the raid set they
        // belong to.
        picture += Line("drive %u/%u \"%s\" flags 0x%04X raid set %u", d.dmeEnclosure, d.dmeSlot,
                        Text(d.dmeDrive.gpdModelName, sizeof(d.dmeDrive.gpdModelName)).c_str(), d.dmeDrive.gpdFlags,
                        d.dmeDrive.gpdRaidSet);
    }
    return picture;
}
