// The library operations the reply fuzz target runs, each one read or walk of
// controller replies, shared with the seed recorder so that a recorded input
// and a fuzzed one select the same operation the same way. An input starts
// with the operation's number and two argument bytes; the replies follow.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "lib/CBaseController.h"
#include "snmp/SNMP.h"
#include "tests/fuzz/FuzzBytes.h"
#include "wire/PassThrough.h"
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

// The mail and SNMP trap summaries read from the setup pages, then one mail
// address written (a setup field write answered by a status).
inline void Notify(CBaseController &lib, uint8_t a, uint8_t)
{
    auto mail = std::make_unique<_MAIL_CONFIG>();
    lib.OrvGetMailInfo(mail.get());
    auto snmp = std::make_unique<_SNMP_CONFIG>();
    lib.OrvGetSnmpInfo(snmp.get());
    auto address = std::make_unique<_MAIL_ADDR>();
    lib.OrvSetMailAddr(a % (ORV_MAIL_RECIPIENTS + 2), address.get());
}

// Adds up bytes the library hands back, so a length past them is an ASan report.
inline unsigned Touch(const unsigned char *bytes, int length)
{
    unsigned sum = 0;
    for (int i = 0; i < length; ++i) {
        sum += bytes[i];
    }
    return sum;
}

// The controller's SNMP agent: one get (or get-next) by object identifier,
// whose reply is decoded, then the same message passed whole into an output
// buffer of b bytes.
inline void Snmp(CBaseController &lib, uint8_t a, uint8_t b)
{
    long oid[] = {1, 3, 6, 1, 2, 1, 1, 1, 0};
    int oidLength = static_cast<int>(std::size(oid));
    auto replyOid = std::make_unique<long[]>(ORV_SNMP_MAX_OID_LEN);
    unsigned char type = 0;
    unsigned char *value = nullptr;
    int valueLength = 0;
    if (lib.OrvSNMPWithOid(oid, &oidLength, nullptr, replyOid.get(), &type, &value, &valueLength, a & 1) ==
        ORV_SUCCESS) {
        if (oidLength < 1 || oidLength > ORV_SNMP_MAX_OID_LEN) {
            std::abort();  // a success names the object it answers
        }
        if (value != nullptr) {
            Touch(value, valueLength);
        }
    }

    auto *list = new SNMPSequence();
    list->addSNMPObject(new SNMPVariablePair(new SNMPObjectIdentifier("1.3.6.1.2.1.1.5.0"), new SNMPNull()));
    const SNMPMessage message(0, "public", new SNMPPDU(0xA0, 1, 0, 0, list));
    ByteArray encoded;
    message.getBEREncoding(&encoded);
    std::vector<char> output(b);
    int outputLength = b;
    if (lib.OrvSNMP(encoded.getArray(), encoded.getLength(), output.data(), &outputLength) == ORV_SUCCESS &&
        (outputLength < 0 || outputLength > b)) {
        std::abort();  // more reported than the buffer holds
    }
}

// The controller's web server: one request in pieces, the response copied to
// a buffer of a * 256 + b bytes.
inline void Http(CBaseController &lib, uint8_t a, uint8_t b)
{
    char request[] = "GET / HTTP/1.1\r\nHost: orv\r\n\r\n";
    const int capacity = a * 256 + b;
    auto response = std::make_unique<char[]>(static_cast<size_t>(capacity));
    int responseLength = capacity;
    if (lib.OrvHttp(request, static_cast<int>(std::strlen(request)), response.get(), &responseLength) == ORV_SUCCESS) {
        if (responseLength < 0 || responseLength > capacity) {
            std::abort();  // more reported than the buffer holds
        }
        Touch(reinterpret_cast<unsigned char *>(response.get()), responseLength);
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
        {"notify", Notify},
        {"snmp", Snmp},
        {"http", Http},
    };
    return ops;
}
