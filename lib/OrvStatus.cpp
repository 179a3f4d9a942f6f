/*
 * Maps status codes to fixed messages through one table, which is walked from the top until it
 * meets the code or the terminator row.
 */
#include "lib/OrvStatus.h"

namespace {

// One row of the table: a status code and its message.
struct StatusMessage {
    unsigned long code;
    const char *message;
};

// Ordered table ended by the terminator row 255; the walk stops there.
constexpr StatusMessage kStatusMessages[] = {
    {ORV_SUCCESS, "Success."},
    {ORV_FAILURE, "Failure."},
    {ORV_INVALID_DATA, "Invalid Data Returned From Media."},
    {ORV_INVALID_HANDLE, "Invalid Handle."},
    {ORV_WRITE_FAILED, "Failed To Write To Media."},
    {ORV_READ_FAILED, "Failed To Read From Media."},
    {ORV_PARAMETER_ERROR, "The Wrong Parameter(s)."},
    {ORV_OPEN_FILE_FAILED, "Failed To Open File."},
    {ORV_PASSWORD_REQUIRED, "Password Required."},
    {ORV_WRONG_PASSWORD, "Wrong Password."},
    {ORV_MEMORY_TOO_SMALL, "Memory Too Small."},
    {ORV_ALLOC_FAILED, "Failed To Allocate Necessary Memory."},
    {ORV_BUFFER_TOO_SMALL, "Buffer Too Small."},
    {ORV_SOCKET_ERROR, "Socket Error."},
    {ORV_INVALID_SOCKET, "Invalid Socket."},
    {ORV_OPEN_COM_FAILED, "Failed To Open COM Port."},
    {ORV_INIT_SOCKET_FAILED, "Failed To Init Socket."},
    {ORV_INVALID_INTERFACE, "Invalid Interface."},
    {ORV_NO_SUCH_DEVICE, "No Such Device."},
    {ORV_UNKNOWN_STATUS, "Unknown Status"},
    {GUI_OK, "Gui Ok."},
    {GUI_RAIDSET_NOT_NORMAL, "RaidSet Not Normal."},
    {GUI_VOLUMESET_NOT_NORMAL, "VolumeSet Not Normal."},
    {GUI_NO_RAIDSET, "No RaidSet."},
    {GUI_NO_VOLUMESET, "No VolumeSet."},
    {GUI_NO_PHYSICAL_DRIVE, "No Physical Drive."},
    {GUI_INVALID_PARAMETER, "Invalid Parameter."},
    {GUI_UNSUPPORTED_COMMAND, "Unsupported Command."},
    {GUI_DISK_CONFIG_CHANGED, "Disk Config Changed."},
    {GUI_INVALID_PASSWORD, "Invalid Password."},
    {GUI_NO_DISK_SPACE, "No Disk Space."},
    {GUI_CHECKSUM_ERROR, "Checksum Error."},
    {GUI_PASSWORD_REQUIRED, "Password Required."},
    {GUI_NO_MORE_DATA, "No More Data."},
    {GUI_INTERNAL_ERROR, "Internal Error."},
    {GUI_FIRMWARE_CRC_ERROR, "Firmware CRC Error."},
    {GUI_FIRMWARE_INVALID, "Firmware Invalid."},
    {GUI_FIRMWARE_UPDATE_FAILED, "Firmware Update Failed."},
    {GUI_FIRMWARE_NO_HDD, "Firmware No HDD."},
    {GUI_END_OF_DATA, "End Of Data."},
    {255, "Unknown Status."},
};

}  // namespace

// The walk stops at the first matching row or at the code-255 row. Any code not listed, and 255
// itself, therefore get "Unknown Status.", and if two rows shared a code, the earlier one would
// win.
const char *GetErrorString(unsigned long code)
{
    const StatusMessage *row = kStatusMessages;
    while (row->code != 255 && row->code != code) {
        ++row;
    }
    return row->message;
}
