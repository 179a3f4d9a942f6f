// The controller's calendar clock (command 0x1D).
#include <ctime>

#include "lib/COrvlib.h"
#include "lib/OrvTrace.h"

namespace {

constexpr unsigned char TIME_REQUEST_MARK = 8;
constexpr char TIME_ACCESS_CODE[] = "KiTmUxOl";
constexpr int TIME_REQUEST_SIZE = 15;

}  // namespace

uint32_t COrvlib::OrvSetTime()
{
    DbgPrint("In COrvlib::OrvSetTime");
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    unsigned char params[TIME_REQUEST_SIZE];
    params[0] = TIME_REQUEST_MARK;
    for (int i = 0; i < 8; ++i) {
        params[1 + i] = static_cast<unsigned char>(TIME_ACCESS_CODE[i]);
    }
    params[9] = static_cast<unsigned char>(local.tm_year + 1900 - 2000);
    params[10] = static_cast<unsigned char>(local.tm_mon + 1);
    params[11] = static_cast<unsigned char>(local.tm_mday);
    params[12] = static_cast<unsigned char>(local.tm_hour);
    params[13] = static_cast<unsigned char>(local.tm_min);
    params[14] = static_cast<unsigned char>(local.tm_sec);
    unsigned char reply[16];
    int retLen = 0;
    return OrvCmdReadWrite(ORV_CMD_SET_TIME, params, sizeof(params), reply, sizeof(reply), retLen,
                           ORV_TIMEOUT_DEFAULT_MS);
}
