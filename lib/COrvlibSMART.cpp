// The S.M.A.R.T. and drive-test request: one exchange of command 0x1C whose
// reply is read according to the sub-function.
#include "lib/COrvlibSMART.h"

#include <cstring>

#include "lib/OrvTrace.h"

namespace {

// Sends one S.M.A.R.T. or drive-test request to a drive on a channel and copies part of the reply
// into the caller's buffer, choosing how much by sub-function and by reply length. CopyOut skips a
// null buffer, so a caller that wants only the status may pass null. Refused turns a non-zero
// 2-byte reply into status 1. A failing exchange returns its status before data is touched.
void CopyOut(unsigned char *data, const unsigned char *reply, int length)
{
    if (data != nullptr) {
        std::memcpy(data, reply, static_cast<size_t>(length));
    }
}

// A 2-byte refusal reply: either byte set means the drive did not take the request.
bool Refused(const unsigned char *reply, int length)
{
    return length == 2 && (reply[0] != 0 || reply[1] != 0);
}

}  // namespace

uint32_t COrvlibSMART::OrvExeSMART(int subFunction, unsigned char channel, unsigned char argument, unsigned char *data)
{
    DbgPrint("In COrvlibSMART::OrvExeSMART");
    unsigned char reply[SMART_REPLY_SIZE] = {};
    _SMART_REQ req{};
    req.smrSubFunction = static_cast<uint8_t>(subFunction);
    std::memcpy(req.smrSignature, "SmrT", 4);
    req.smrChannel = channel;
    // The argument byte is sent only when starting an offline collection or a read-write test, and
    // is 0 for every other sub-function.
    const bool takesArgument = subFunction == SMART_START_OFFLINE || subFunction == SMART_START_RW_TEST;
    req.smrArgument = takesArgument ? argument : 0;

    int length = 0;
    const uint32_t status = OrvCmdReadWrite(ORV_CMD_SMART, &req, sizeof req, reply, sizeof reply, length, 0);
    if (status != ORV_SUCCESS) {
        return status;
    }
    switch (subFunction) {
    case SMART_READ_DATA:
    case SMART_READ_THRESHOLDS:
        // A reply of any other length leaves data untouched but still returns ORV_SUCCESS.
        if (length == SMART_REPLY_SIZE) {
            CopyOut(data, reply, SMART_PAGE_SIZE);
        }
        return ORV_SUCCESS;
    case SMART_START_OFFLINE:
    case SMART_PREPARE_TEST:
    case SMART_CHECK_9:
        // Status 1 means the drive refused; a reply that is not exactly 2 bytes counts as
        // accepted.
        return Refused(reply, length) ? 1u : static_cast<uint32_t>(ORV_SUCCESS);
    case SMART_READ_4:
        if (length == 4) {
            CopyOut(data, reply, 4);
        }
        return ORV_SUCCESS;
    case SMART_START_RW_TEST:
    case SMART_STOP_RW_TEST:
        if (length >= 2 && length <= SMART_REPLY_SIZE) {
            CopyOut(data, reply, 2);
        }
        return ORV_SUCCESS;
    case SMART_RW_TEST_STATE:
        if (length == SMART_RW_STATE_SIZE || length == SMART_RW_STATE_SHORT_SIZE) {
            // The copy is as long as the reply, so data must hold whichever of SMART_RW_STATE_SIZE
            // and SMART_RW_STATE_SHORT_SIZE is larger.
            CopyOut(data, reply, length);
        }
        return ORV_SUCCESS;
    // An unknown sub-function is still sent, and returns success without copying anything.
    default:
        return ORV_SUCCESS;
    }
}
