#include "lib/COrvlib.h"

#include <cstring>

#include "lib/OrvTrace.h"

namespace {
constexpr int INFO_REPLY_SIZE = 2048;
}

uint32_t COrvlib::OrvGetSysInfo(sSYSTEM_INFO *info)
{
    DbgPrint("In COrvlib::OrvGetSysInfo");
    if (info == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    // A short reply leaves the record's tail as the zeroed buffer gave it.
    unsigned char reply[INFO_REPLY_SIZE] = {};
    int retLen = 0;
    const uint32_t status =
        OrvCmdReadWrite(ORV_CMD_SYSINFO, nullptr, 0, reply, sizeof(reply), retLen, ORV_TIMEOUT_SHORT_MS);
    if (status == ORV_SUCCESS) {
        std::memcpy(info, reply, sizeof(sSYSTEM_INFO));
        std::memcpy(&SysInfo, reply, sizeof(sSYSTEM_INFO));
    }
    return status;
}
