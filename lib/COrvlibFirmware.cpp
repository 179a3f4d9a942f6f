// Maintenance: firmware loads (memory channel sub-function 0), logo pages
// (command 0x18) and the controller reset (command 0x36).
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "base/UniqueFd.h"
#include "lib/COrvlib.h"
#include "lib/OrvTrace.h"
#include "transport/OrvHost.h"
#include "wire/records/MaintenanceRecords.h"

namespace {

constexpr char OLDEST_UPDATABLE_FIRMWARE[] = "V1.42";  // this and older load firmware another way
constexpr size_t FIRMWARE_COMPARE_LEN = 5;
constexpr size_t MAX_PATH_LENGTH = 511;
constexpr unsigned int LOGO_PAGE_PAUSE_US = 500000;
constexpr int RESET_REPLY_SIZE = 10240;

}  // namespace

uint32_t OrvReadImageFile(const char *path, std::vector<char> &image)
{
    image.clear();
    // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never
    // come; a FIFO, folder or device is refused below before anything is read.
    const CUniqueFd file(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const int fd = file.Get();
    if (fd < 0) {
        return ORV_OPEN_FILE_FAILED;
    }
    struct stat before {};
    uint32_t status = ORV_SUCCESS;
    if (fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
        status = ORV_OPEN_FILE_FAILED;  // a folder, a FIFO or a device is no image
    } else if (before.st_size > ORV_FIRMWARE_MAX_IMAGE) {
        // Refused before it is read: no controller takes it, and its length
        // would not fit the load's count of bytes.
        status = ORV_PARAMETER_ERROR;
    } else if (before.st_size > 0) {
        image.resize(static_cast<size_t>(before.st_size));
        size_t done = 0;
        for (;;) {
            char spare;
            char *into = done < image.size() ? image.data() + done : &spare;
            const size_t room = done < image.size() ? image.size() - done : 1;
            const ssize_t got = read(fd, into, room);
            if (got < 0) {
                status = ORV_READ_FAILED;
                break;
            }
            if (got == 0) {
                break;
            }
            done += static_cast<size_t>(got);
            if (done > image.size()) {
                break;  // grew while read
            }
        }
        struct stat after {};
        // A file that changed its size while read is not the image the user meant.
        if (status == ORV_SUCCESS &&
            (done != image.size() || fstat(fd, &after) != 0 || after.st_size != before.st_size)) {
            status = ORV_READ_FAILED;
        }
    }
    if (status != ORV_SUCCESS) {
        image.clear();
    }
    return status;
}

uint32_t COrvlib::OrvUpdateFirmware(char *path)
{
    DbgPrint("In COrvlib::OrvUpdateFirmware");
    if (path == nullptr || path[0] == '\0' || strlen(path) > MAX_PATH_LENGTH) {
        return ORV_PARAMETER_ERROR;
    }
    if (strncasecmp(SysInfo.gsiFirmwareVersion, OLDEST_UPDATABLE_FIRMWARE, FIRMWARE_COMPARE_LEN) <= 0) {
        return GUI_UNSUPPORTED_COMMAND;
    }
    std::vector<char> image;
    uint32_t status;
    try {
        status = OrvReadImageFile(path, image);
    } catch (const std::bad_alloc &) {
        return ORV_ALLOC_FAILED;
    }
    if (status != ORV_SUCCESS) {
        return status;
    }
    return OrvUpdateFirmware(image.data(), static_cast<int>(image.size()));
}

uint32_t COrvlib::OrvUpdateFirmware(char *image, int length)
{
    DbgPrint("In COrvlib::OrvUpdateFirmware");
    if (image == nullptr || length <= 0) {
        return ORV_PARAMETER_ERROR;
    }
    const int blocks = (length + ORV_FIRMWARE_BLOCK_SIZE - 1) / ORV_FIRMWARE_BLOCK_SIZE;
    // The block number has 15 bits: a longer image would wrap onto block 0.
    if (blocks > ORV_FIRMWARE_MAX_BLOCKS) {
        DbgPrint("Firmware image of %d blocks is over the limit", blocks);
        return ORV_PARAMETER_ERROR;
    }
    sFIRMWARE_BLOCK_REQ request{};
    request.fbCodeLength = ORV_ACCESS_CODE_LEN;
    std::memcpy(request.fbCode, ORV_MEMORY_CHANNEL_CODE, ORV_ACCESS_CODE_LEN);
    request.fbFunction = MC_FIRMWARE_BLOCK;
    uint32_t status = ORV_SUCCESS;
    for (int block = 0; block < blocks && status == ORV_SUCCESS; ++block) {
        const int at = block * ORV_FIRMWARE_BLOCK_SIZE;
        const int n = std::min(ORV_FIRMWARE_BLOCK_SIZE, length - at);
        const bool last = block == blocks - 1;
        request.fbBlockLow = static_cast<uint8_t>(block & 0xFF);
        request.fbBlockHigh = static_cast<uint8_t>(((block >> 8) & 0x7F) | (last ? ORV_FIRMWARE_LAST_BLOCK : 0));
        std::memcpy(request.fbData, image + at, static_cast<size_t>(n));
        request.fbData[n] = 0;
        unsigned char reply[16];
        int retLen = 0;
        status = OrvCmdReadWrite(ORV_CMD_MEMORY_CHANNEL, &request, n + ORV_FIRMWARE_BLOCK_OVERHEAD, reply,
                                 sizeof(reply), retLen, ORV_TIMEOUT_DEFAULT_MS);
        // A controller still holding part of a load that was cut off (the
        // program killed halfway) may take this block 0 for one out of order,
        // refuse it and drop what it held: block 0 once more starts the load
        // afresh, whatever the controller held before.
        if (block == 0 && status == GUI_FIRMWARE_UPDATE_FAILED) {
            status = OrvCmdReadWrite(ORV_CMD_MEMORY_CHANNEL, &request, n + ORV_FIRMWARE_BLOCK_OVERHEAD, reply,
                                     sizeof(reply), retLen, ORV_TIMEOUT_DEFAULT_MS);
        }
        if (firmwareProgress) {
            firmwareProgress(block + 1, blocks);
        }
    }
    return status;
}

uint32_t COrvlib::SetLogoPage(unsigned char page, unsigned char *data, int length)
{
    DbgPrint("In COrvlib::SetLogoPage");
    if (length < 0 || length > ORV_LOGO_PAGE_SIZE || (length > 0 && data == nullptr)) {
        return ORV_PARAMETER_ERROR;
    }
    sLOGO_PAGE_REQ request{};
    request.lpPage = page;
    std::memcpy(request.lpMarker, ORV_LOGO_MARKER, sizeof(request.lpMarker));
    if (length > 0) {
        std::memcpy(request.lpData, data, static_cast<size_t>(length));
    }
    return SendSetting(ORV_CMD_SET_LOGO_PAGE, &request, static_cast<int>(offsetof(sLOGO_PAGE_REQ, lpData)) + length);
}

uint32_t COrvlib::OrvSetLogo(char *image, int length)
{
    DbgPrint("In COrvlib::OrvSetLogo");
    const int pages = SysInfo.gsiControllerType == ORV_CONTROLLER_SAS ? ORV_LOGO_PAGES_SAS : ORV_LOGO_PAGES;
    COrvHost &host = OrvGetHost();
    if (image == nullptr) {
        for (int i = 0; i < pages; ++i) {
            const uint32_t status = SetLogoPage(ORV_LOGO_CLEAR_PAGE, nullptr, 0);
            host.Sleep(LOGO_PAGE_PAUSE_US);
            if (status != ORV_SUCCESS) {
                return status;
            }
        }
        return ORV_SUCCESS;
    }
    if (length < 0 || length > pages * ORV_LOGO_PAGE_SIZE - 2) {
        return ORV_PARAMETER_ERROR;
    }
    std::vector<unsigned char> area(static_cast<size_t>(pages * ORV_LOGO_PAGE_SIZE), 0);
    area[0] = static_cast<unsigned char>(length & 0xFF);
    area[1] = static_cast<unsigned char>((length >> 8) & 0xFF);
    std::memcpy(area.data() + 2, image, static_cast<size_t>(length));
    for (int i = 0; i < pages; ++i) {
        const uint32_t status =
            SetLogoPage(static_cast<unsigned char>(i), area.data() + i * ORV_LOGO_PAGE_SIZE, ORV_LOGO_PAGE_SIZE);
        host.Sleep(LOGO_PAGE_PAUSE_US);
        if (status != ORV_SUCCESS) {
            return status;
        }
    }
    return ORV_SUCCESS;
}

uint32_t COrvlib::OrvResetController()
{
    DbgPrint("In COrvlib::OrvResetController");
    std::unique_ptr<unsigned char[]> reply(new (std::nothrow) unsigned char[RESET_REPLY_SIZE]);
    if (!reply) {
        return ORV_ALLOC_FAILED;
    }
    int retLen = 0;
    return OrvCmdReadWrite(ORV_CMD_RESET, nullptr, 0, reply.get(), RESET_REPLY_SIZE, retLen, ORV_TIMEOUT_DEFAULT_MS);
}
