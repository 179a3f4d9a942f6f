// The controller's calendar clock (command 0x1D).
#include <cstring>
#include <ctime>

#include "lib/COrvlib.h"
#include "lib/OrvTrace.h"
#include "wire/records/MaintenanceRecords.h"

uint32_t COrvlib::OrvSetTime()
{
    DbgPrint("In COrvlib::OrvSetTime");
    // Takes the host's local wall-clock time, not UTC, and hands it to OrvSetTimeAt.
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return OrvSetTimeAt(local);
}

uint32_t COrvlib::OrvSetTimeAt(const struct tm &local)
{
    sTIME_REQ request{};
    request.tmCodeLength = ORV_ACCESS_CODE_LEN;
    std::memcpy(request.tmCode, ORV_VENDOR_CODE, ORV_ACCESS_CODE_LEN);
    // The year travels as an offset from 2000: tm_year 124 gives 124 + 1900 - 2000 = 24.
    request.tmYear = static_cast<uint8_t>(local.tm_year + 1900 - 2000);
    // tm_mon counts from 0, so January (0) is sent as 1.
    request.tmMonth = static_cast<uint8_t>(local.tm_mon + 1);
    request.tmDay = static_cast<uint8_t>(local.tm_mday);
    request.tmHour = static_cast<uint8_t>(local.tm_hour);
    request.tmMinute = static_cast<uint8_t>(local.tm_min);
    request.tmSecond = static_cast<uint8_t>(local.tm_sec);
    return SendSetting(ORV_CMD_SET_TIME, &request, sizeof(request));
}
