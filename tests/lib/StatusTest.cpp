/*
 * Checks that GetErrorString gives the exact text for each listed status code, and the message
 * with a trailing period for any code outside the table. Each case is checked on its own, so one
 * wrong row does not hide the others.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/OrvStatus.h"

namespace {

struct StatusCase {
    unsigned long code;
    const char *message;
};

TEST(StatusTest, EveryCodeHasItsMessage)
{
    // The codes fall in two runs, 0x00 to 0x12 and 0x41 to 0x54, plus a 0x3F row whose text has no
    // final period. Some texts repeat, such as "Password Required." at 0x08 and 0x4D, so the
    // lookup must go by code and not by message.
    const StatusCase cases[] = {
        {0x00, "Success."},
        {0x01, "Failure."},
        {0x02, "Invalid Data Returned From Media."},
        {0x03, "Invalid Handle."},
        {0x04, "Failed To Write To Media."},
        {0x05, "Failed To Read From Media."},
        {0x06, "The Wrong Parameter(s)."},
        {0x07, "Failed To Open File."},
        {0x08, "Password Required."},
        {0x09, "Wrong Password."},
        {0x0A, "Memory Too Small."},
        {0x0B, "Failed To Allocate Necessary Memory."},
        {0x0C, "Buffer Too Small."},
        {0x0D, "Socket Error."},
        {0x0E, "Invalid Socket."},
        {0x0F, "Failed To Open COM Port."},
        {0x10, "Failed To Init Socket."},
        {0x11, "Invalid Interface."},
        {0x12, "No Such Device."},
        {0x3F, "Unknown Status"},
        {0x41, "Gui Ok."},
        {0x42, "RaidSet Not Normal."},
        {0x43, "VolumeSet Not Normal."},
        {0x44, "No RaidSet."},
        {0x45, "No VolumeSet."},
        {0x46, "No Physical Drive."},
        {0x47, "Invalid Parameter."},
        {0x48, "Unsupported Command."},
        {0x49, "Disk Config Changed."},
        {0x4A, "Invalid Password."},
        {0x4B, "No Disk Space."},
        {0x4C, "Checksum Error."},
        {0x4D, "Password Required."},
        {0x4E, "No More Data."},
        {0x4F, "Internal Error."},
        {0x50, "Firmware CRC Error."},
        {0x51, "Firmware Invalid."},
        {0x52, "Firmware Update Failed."},
        {0x53, "Firmware No HDD."},
        {0x54, "End Of Data."},
    };
    for (const StatusCase &c : cases) {
        // Streaming the code in hex names the failing row in the message.
        EXPECT_STREQ(GetErrorString(c.code), c.message) << std::hex << c.code;
    }
}

// These codes lie in the gaps between the runs or past both ends, up to 0xFFFFFFFF.
TEST(StatusTest, CodesWithoutARowGetTheTerminatorMessage)
{
    // 0x13 and 0x14 are the exchange's time-outs, which have no message.
    for (unsigned long code : {0x13ul, 0x14ul, 0x15ul, 0x3Eul, 0x40ul, 0x55ul, 0xFFul, 0x100ul, 0xFFFFFFFFul}) {
        // With its period, this text differs from the 0x3F row's text.
        EXPECT_STREQ(GetErrorString(code), "Unknown Status.") << std::hex << code;
    }
}

}  // namespace
