// The library operations the reply fuzz target runs, each one read or walk of
// controller replies, shared with the seed recorder so that a recorded input
// and a fuzzed one select the same operation the same way. An input starts
// with the operation's number and two argument bytes; the replies follow.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lib/CBaseController.h"
#include "tests/fuzz/FuzzBytes.h"
#include "wire/records/SmartRecords.h"

struct ReplyOp {
    const char *name;  // file name of its seeds
    void (*run)(CBaseController &lib, uint8_t a, uint8_t b);
};

namespace reply_ops {

// Records on the heap at their exact size, so a write past one is seen.
template <class T> void Read(uint32_t (COrvlib::*op)(unsigned char, T *), CBaseController &lib, uint8_t a)
{
    auto record = std::make_unique<T>();
    (lib.*op)(a, record.get());
}

inline void Events(CBaseController &lib, uint8_t a, uint8_t)
{
    int counter = 0;
    lib.OrvPollEvent(&counter);
    int count = 0;
    if (lib.OrvGetReqEventPage(static_cast<char>(a & 1), &count) != ORV_SUCCESS) {
        return;
    }
    for (int i = -1; i <= count; ++i) {
        sEVET_DATA event{};
        lib.OrvGetEventObject(i, &event);
    }
}

inline void Identity(CBaseController &lib, uint8_t, uint8_t)
{
    char text[64] = {};
    lib.OrvGetIdentifyString(text);
    lib.OrvIdentify();
    unsigned int model = 0;
    lib.OrvGetModelNumber(&model);
    lib.IsEnclosure();
    lib.DetermineTableNumber();
}

inline void Descriptor(CBaseController &lib, uint8_t a, uint8_t b)
{
    const int size = 1 + b * 8;
    std::vector<unsigned char> names(static_cast<size_t>(size));
    lib.OrvGetEnclosureDescriptor(a, static_cast<unsigned char>(b % ENC_DESC_TYPES), names.data(), size);
}

inline void Smart(CBaseController &lib, uint8_t a, uint8_t b)
{
    auto data = std::make_unique<unsigned char[]>(SMART_PAGE_SIZE);
    lib.OrvExeSMART(a % 20, b, 1, data.get());
}

inline void SetupPages(CBaseController &lib, uint8_t a, uint8_t)
{
    const int size = (a % 9) * ORV_SETUP_PAGE_SIZE;
    std::vector<unsigned char> pages(static_cast<size_t>(size) + 1);
    lib.OrvGetSetupPage(pages.data(), size);
}

inline void ReadField(CBaseController &lib, uint8_t a, uint8_t b)
{
    std::vector<char> data(static_cast<size_t>(b) + 1);
    int length = 0;
    lib.OrvReadSetupData(a, data.data(), b, &length);
}

inline void Settings(CBaseController &lib, uint8_t a, uint8_t b)
{
    auto net = std::make_unique<_NET_INFO>();
    lib.OrvGetOnBoardNetInfo(net.get());
    auto config = std::make_unique<_SYS_CONFIG_INFO>();
    lib.OrvGetSystemConfigInfo(config.get());
    std::vector<char> password(static_cast<size_t>(b % 32) + 1);
    lib.OrvGetPassword(password.data(), b % 32);
    lib.OrvSetHTTPPort(static_cast<unsigned short>(8000 + a));
}

inline void PassthroughDisk(CBaseController &lib, uint8_t a, uint8_t b)
{
    _PASS_DISK_CAP cap{};
    cap.pdcSize = PASS_DISK_CAP_SIZE;
    cap.pdcChannel = GUI_KEEP_VALUE;
    cap.pdcId = GUI_KEEP_VALUE;
    cap.pdcLun = GUI_KEEP_VALUE;
    cap.pdcTagQueuing = GUI_KEEP_VALUE;
    cap.pdcCacheMode = GUI_KEEP_VALUE;
    cap.pdcSpeed = GUI_KEEP_VALUE;
    if ((a & 1) != 0) {
        lib.OrvSASModifyPassthroughDisk(a, b, &cap);
    } else {
        lib.OrvModifyPassthroughDisk(&cap);
    }
}

}  // namespace reply_ops

inline const std::vector<ReplyOp> &ReplyOps()
{
    using namespace reply_ops;
    static const std::vector<ReplyOp> ops = {
        {"sysinfo",
         [](CBaseController &lib, uint8_t, uint8_t) {
             auto info = std::make_unique<sSYSTEM_INFO>();
             lib.OrvGetSysInfo(info.get());
         }},
        {"raidset",
         [](CBaseController &lib, uint8_t a, uint8_t) { Read(&CBaseController::OrvGetRaidSetInfo, lib, a); }},
        {"volset", [](CBaseController &lib, uint8_t a, uint8_t) { Read(&CBaseController::OrvGetVolSetInfo, lib, a); }},
        {"drive",
         [](CBaseController &lib, uint8_t a, uint8_t) { Read(&CBaseController::OrvGetPhysicalDriveInfo, lib, a); }},
        {"sasdrive",
         [](CBaseController &lib, uint8_t a, uint8_t b) {
             auto info = std::make_unique<sGUI_PHY_DRV>();
             lib.OrvSASGetPhysicalDriveInfo(a, b, info.get());
         }},
        {"hwmon",
         [](CBaseController &lib, uint8_t a, uint8_t) {
             auto info = std::make_unique<_HWMON_INFO>();
             lib.OrvGetHWMon(a, info.get());
         }},
        {"hwmon7105",
         [](CBaseController &lib, uint8_t, uint8_t) {
             auto info = std::make_unique<_HWMON_7105>();
             lib.OrvGetHWMon7105(info.get());
         }},
        {"identify", Identity},
        {"drivemap",
         [](CBaseController &lib, uint8_t, uint8_t) {
             auto map = std::make_unique<_DRV_MAP>();
             lib.OrvHelpBuildDeviceMap(map.get());
         }},
        {"raidmap",
         [](CBaseController &lib, uint8_t, uint8_t) {
             auto map = std::make_unique<_RAID_MAP>();
             lib.OrvHelpBuildRaidSetMap(map.get());
         }},
        {"volmap",
         [](CBaseController &lib, uint8_t, uint8_t) {
             auto map = std::make_unique<_VOL_MAP>();
             lib.OrvHelpBuildVolumeSetMap(map.get());
         }},
        {"events", Events},
        {"encprop",
         [](CBaseController &lib, uint8_t a, uint8_t) {
             auto property = std::make_unique<sGUI_ENC_PROPERTY>();
             lib.OrvGetEnclosureProperty(a, property.get());
         }},
        {"encdesc", Descriptor},
        {"enchw",
         [](CBaseController &lib, uint8_t a, uint8_t) {
             auto sensors = std::make_unique<sSENSORS>();
             lib.OrvGetEnclosureHwMonitor(a, sensors.get());
         }},
        {"smart", Smart},
        {"setuppages", SetupPages},
        {"setupfield", ReadField},
        {"settings", Settings},
        {"passdisk", PassthroughDisk},
    };
    return ops;
}
