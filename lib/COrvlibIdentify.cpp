// The controller's identify string (command 0x13): product text and model name.
#include <algorithm>
#include <cstring>

#include "lib/COrvlib.h"
#include "lib/OrvReply.h"
#include "lib/OrvTrace.h"

namespace {

constexpr int IDENTIFY_STRING_SIZE = 44;

}  // namespace

uint32_t COrvlib::OrvGetIdentifyString(char *text)
{
    DbgPrint("In COrvlib::OrvGetIdentifyString");
    if (text == nullptr) {
        return ORV_PARAMETER_ERROR;
    }
    OrvReplyBuffer reply;
    const uint32_t status = OrvReadReply(*this, ORV_CMD_IDENTIFY, nullptr, 0, reply);
    if (status == ORV_SUCCESS) {
        // A shorter reply leaves the rest of the 44 bytes zero.
        std::memset(text, 0, IDENTIFY_STRING_SIZE);
        std::memcpy(text, reply.bytes, static_cast<size_t>(std::min(reply.length, IDENTIFY_STRING_SIZE)));
    }
    return status;
}
