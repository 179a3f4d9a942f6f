// Information records: system information, raid sets, volume sets and drives.
#include "lib/COrvlib.h"

#include <algorithm>
#include <cstring>

#include "lib/OrvReply.h"
#include "lib/OrvTrace.h"

// Runs one exchange with the command's own timeout and records the reply length only after
// checking it. A negative length, or one larger than the reply buffer, becomes ORV_INVALID_DATA.
// Every caller may therefore copy reply.length bytes out of reply.bytes without checking the
// length again.
uint32_t OrvReadReply(COrvlib &lib, unsigned char cmd, const void *params, int paramLen, OrvReplyBuffer &reply)
{
    int retLen = 0;
    const uint32_t status = lib.OrvCmdReadWrite(cmd, const_cast<void *>(params), paramLen, reply.bytes,
                                                sizeof(reply.bytes), retLen, OrvCommandTimeOut(cmd));
    if (status != ORV_SUCCESS) {
        return status;
    }
    if (retLen < 0 || retLen > static_cast<int>(sizeof(reply.bytes))) {
        return ORV_INVALID_DATA;
    }
    reply.length = retLen;
    return ORV_SUCCESS;
}

namespace {

// Reads a record of size bytes with command cmd. A reply shorter than the
// record leaves the record's tail zero; bytes beyond the record are not read.
uint32_t ReadRecord(COrvlib &lib, unsigned char cmd, const void *params, int paramLen, void *record, size_t size)
{
    OrvReplyBuffer reply;
    const uint32_t status = OrvReadReply(lib, cmd, params, paramLen, reply);
    if (status == ORV_SUCCESS) {
        std::memset(record, 0, size);
        std::memcpy(record, reply.bytes, std::min(size, static_cast<size_t>(reply.length)));
    }
    return status;
}

// A record whose existence field is zero stands for an absent item.
template <typename Record> uint32_t AbsentUnless(bool exists, Record *record)
{
    if (exists) {
        return ORV_SUCCESS;
    }
    // The record is zeroed so the caller never sees bytes describing nothing. The map builders
    // read ORV_NO_SUCH_DEVICE as "skip this number" rather than as a failure.
    std::memset(record, 0, sizeof(Record));
    return ORV_NO_SUCH_DEVICE;
}

uint32_t ReadDrive(COrvlib &lib, const _DRV_INFO_REQ &request, sGUI_PHY_DRV *info)
{
    const uint32_t status = ReadRecord(lib, ORV_CMD_DRIVE_INFO, &request, sizeof(request), info, sizeof(*info));
    if (status != ORV_SUCCESS) {
        return status;
    }
    // Only the low byte of gpdFlags decides whether a drive is present; higher flag bits set with
    // a zero low byte still count as absent.
    return AbsentUnless((info->gpdFlags & 0xFF) != 0, info);
}

}  // namespace

uint32_t COrvlib::OrvGetSysInfo(sSYSTEM_INFO *info)
{
    DbgPrint("In COrvlib::OrvGetSysInfo");
    if (info == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    // Reading into a local copy leaves both the caller's record and the cached SysInfo untouched
    // when the exchange fails.
    sSYSTEM_INFO fresh;
    const uint32_t status = ReadRecord(*this, ORV_CMD_SYSINFO, nullptr, 0, &fresh, sizeof(fresh));
    if (status == ORV_SUCCESS) {
        std::memcpy(info, &fresh, sizeof(fresh));
        // Other methods check the controller type, channel and enclosure counts against this
        // cached copy, so their checks only match the controller after this call has succeeded.
        std::memcpy(&SysInfo, &fresh, sizeof(fresh));
    }
    return status;
}

uint32_t COrvlib::OrvGetRaidSetInfo(unsigned char raidSet, sGUI_RAIDSET *info)
{
    DbgPrint("In COrvlib::OrvGetRaidSetInfo");
    if (info == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    const uint32_t status = ReadRecord(*this, ORV_CMD_RAIDSET_INFO, &raidSet, 1, info, sizeof(*info));
    if (status != ORV_SUCCESS) {
        return status;
    }
    return AbsentUnless(info->grsMemberCount != 0, info);
}

uint32_t COrvlib::OrvGetVolSetInfo(unsigned char volumeSet, sGUI_VOLUMESET *info)
{
    DbgPrint("In COrvlib::OrvGetVolSetInfo");
    if (info == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    const uint32_t status = ReadRecord(*this, ORV_CMD_VOLSET_INFO, &volumeSet, 1, info, sizeof(*info));
    if (status != ORV_SUCCESS) {
        return status;
    }
    // Only the low word of the capacity tells whether the volume set exists.
    return AbsentUnless(static_cast<uint32_t>(info->gvsCapacity) != 0, info);
}

uint32_t COrvlib::OrvGetPhysicalDriveInfo(unsigned char channel, sGUI_PHY_DRV *info)
{
    DbgPrint("In COrvlib::OrvGetPhysicalDriveInfo");
    // The SAS check comes before the null check, so a SAS controller answers
    // GUI_UNSUPPORTED_COMMAND even for a null info.
    if (SysInfo.gsiControllerType == ORV_CONTROLLER_SAS) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    if (info == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    // The request's first byte carries the channel here and the slot on SAS; the second is 0 here
    // and the enclosure number there.
    return ReadDrive(*this, _DRV_INFO_REQ{channel, 0}, info);
}

uint32_t COrvlib::OrvSASGetPhysicalDriveInfo(unsigned char enclosure, unsigned char slot, sGUI_PHY_DRV *info)
{
    DbgPrint("In COrvlib::OrvSASGetPhysicalDriveInfo");
    if (SysInfo.gsiControllerType != ORV_CONTROLLER_SAS) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    if (info == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    return ReadDrive(*this, _DRV_INFO_REQ{slot, enclosure}, info);
}
