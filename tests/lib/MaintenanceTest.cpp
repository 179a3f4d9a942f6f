// Maintenance operations: the exact bytes of firmware blocks, logo pages, the
// time request and the reset, the refusals that send nothing, and the image
// file reader's answers for files that are no image.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "lib/COrvlib.h"
#include "tests/lib/ArrayTestSupport.h"
#include "transport/OrvVirtualClock.h"
#include "wire/records/MaintenanceRecords.h"

namespace {

using Frame = std::vector<unsigned char>;

// The channel code that every firmware block request carries right after the length byte 8, which
// is its length in characters; BlockRequest writes it with Bytes::text.
const std::string kChannelCode = "PeLvOrUn";

// Firmware version is preset to "V1.50" so the firmware operations pass their version check by
// default; the file cases lower it to "V1.42" or "v1.30" and expect GUI_UNSUPPORTED_COMMAND.
class MaintenanceController : public ArrayController {
public:
    explicit MaintenanceController(bool sas = false) : ArrayController(sas) { SetFirmware("V1.50"); }
    void SetFirmware(const char *version)
    {
        // Zeroing the whole field first means a shorter version leaves no bytes of an earlier,
        // longer one behind, because memcpy copies only the characters and not the terminator.
        std::memset(Info().gsiFirmwareVersion, 0, sizeof(Info().gsiFirmwareVersion));
        std::memcpy(Info().gsiFirmwareVersion, version, std::strlen(version));
    }
    // Queues one status answer for each request a test expects. The loads stop at the first
    // refusal, so the count queued must match the blocks or pages of each case.
    void Statuses(int count, unsigned char status = GUI_OK)
    {
        for (int i = 0; i < count; ++i) {
            Status(status);
        }
    }
};

// Image byte i is i * 7 modulo 251, so every block differs.
std::vector<char> Image(size_t length)
{
    // Example: byte 36 is 252 % 251 = 1, and block 1 begins at offset 512 with 3584 % 251 = 70,
    // where block 0 begins with 0.
    std::vector<char> image(length);
    for (size_t i = 0; i < length; ++i) {
        image[i] = static_cast<char>((i * 7) % 251);
    }
    return image;
}

// Parameters in order: 8, the code, two zeros, the block number's low byte, its high seven bits
// with 0x80 marking the last block, the data, and a closing zero. That makes 14 bytes besides the
// data, and RequestFrame adds 7 more around them.
Frame BlockRequest(int block, bool last, const std::vector<char> &image)
{
    Bytes params;
    // Block 300 gives 300 & 0xFF = 0x2C and (300 >> 8) | 0x80 = 0x81 when it is the last block.
    params.u8(8).text(kChannelCode).u8(0).u8(0).u8(block & 0xFF).u8(((block >> 8) & 0x7F) | (last ? 0x80 : 0));
    const size_t at = static_cast<size_t>(block) * 512;
    // Only the last block is short. For a 1025-byte image, block 2 starts at 1024 and gets 1025 -
    // 1024 = 1 byte.
    const size_t n = std::min<size_t>(512, image.size() - at);
    for (size_t i = 0; i < n; ++i) {
        params.u8(static_cast<unsigned char>(image[at + i]));
    }
    params.u8(0);
    return RequestFrame(ORV_CMD_MEMORY_CHANNEL, params());
}

TEST(MaintenanceTest, FirmwareImageIsSentInNumberedBlocks)
{
    struct Case {
        size_t length;
        int blocks;
    };
    // 512 bytes make exactly one full block with no empty block after it, 513 bytes spill a single
    // byte into a second block, and 1025 bytes spill one byte into a third.
    for (const Case c : {Case{1025, 3}, Case{512, 1}, Case{1, 1}, Case{513, 2}}) {
        MaintenanceController ctrl;
        ctrl.Statuses(c.blocks);
        std::vector<char> image = Image(c.length);
        std::vector<std::pair<int, int>> progress;
        // The progress callback fires once per block with the blocks sent so far and the total, so
        // the last call must be (blocks, blocks).
        ctrl.firmwareProgress = [&](int sent, int total) { progress.emplace_back(sent, total); };
        EXPECT_EQ(ctrl.OrvUpdateFirmware(image.data(), static_cast<int>(image.size())), ORV_SUCCESS);
        ASSERT_EQ(ctrl.Requests().size(), static_cast<size_t>(c.blocks)) << c.length;
        for (int b = 0; b < c.blocks; ++b) {
            EXPECT_EQ(ctrl.Requests()[b], BlockRequest(b, b == c.blocks - 1, image)) << c.length << " block " << b;
        }
        ASSERT_EQ(progress.size(), static_cast<size_t>(c.blocks));
        EXPECT_EQ(progress.back(), std::make_pair(c.blocks, c.blocks));
    }
    // The 1025-byte image: 512, 512 and 1 data bytes, 0x80 on the third only.
    MaintenanceController ctrl;
    ctrl.Statuses(3);
    std::vector<char> image = Image(1025);
    ASSERT_EQ(ctrl.OrvUpdateFirmware(image.data(), 1025), ORV_SUCCESS);
    // Frame sizes are data + 14 parameter bytes + 7 frame bytes. Parameters start at frame offset
    // 6, which puts the block's low byte at 6 + 11 and its high byte at 6 + 12.
    EXPECT_EQ(ctrl.Requests()[0].size(), 512u + 14 + 7);
    EXPECT_EQ(ctrl.Requests()[2].size(), 1u + 14 + 7);
    // The middle block is below 256 and is not the last, so its high byte carries neither bits nor
    // the mark.
    EXPECT_EQ(ctrl.Requests()[1][6 + 12], 0x00);
    EXPECT_EQ(ctrl.Requests()[2][6 + 11], 2);
    EXPECT_EQ(ctrl.Requests()[2][6 + 12], 0x80);
}

TEST(MaintenanceTest, BlockNumbersUseFifteenBitsAndLongerImagesAreRefused)
{
    // Block 300 of a 301-block image: low byte 0x2C, high bits 1 with the last mark.
    MaintenanceController ctrl;
    // 301 blocks need 301 queued answers. The extra 10 bytes make block 300 a short last block.
    ctrl.Statuses(301);
    std::vector<char> image = Image(300 * 512 + 10);
    ASSERT_EQ(ctrl.OrvUpdateFirmware(image.data(), static_cast<int>(image.size())), ORV_SUCCESS);
    EXPECT_EQ(ctrl.Requests()[300], BlockRequest(300, true, image));
    EXPECT_EQ(ctrl.Requests()[300][6 + 11], 0x2C);
    EXPECT_EQ(ctrl.Requests()[300][6 + 12], 0x81);

    // 32768 blocks fit; one byte more would wrap onto block 0 and sends nothing.
    MaintenanceController big;
    // 32768 * 512 + 1 = 16777217 bytes of zeros. The check happens before any request, so nothing
    // is sent.
    std::vector<char> huge(32768u * 512 + 1);
    EXPECT_EQ(big.OrvUpdateFirmware(huge.data(), static_cast<int>(huge.size())), ORV_PARAMETER_ERROR);
    EXPECT_TRUE(big.Requests().empty());
}

TEST(MaintenanceTest, FirstRefusedBlockEndsTheLoad)
{
    MaintenanceController ctrl;
    // Block 1 is refused with a CRC error, which comes back unchanged, and block 2 is never sent.
    ctrl.Status(GUI_OK);
    ctrl.Status(GUI_FIRMWARE_CRC_ERROR);
    std::vector<char> image = Image(2000);
    EXPECT_EQ(ctrl.OrvUpdateFirmware(image.data(), 2000), GUI_FIRMWARE_CRC_ERROR);
    EXPECT_EQ(ctrl.Requests().size(), 2u);

    // A controller that held half of an earlier, cut-off load refuses the first
    // block 0 (and drops what it held): block 0 goes once more and the load goes on.
    // A second refusal of it ends the load, as does a refusal of any later block.
    MaintenanceController holding;
    // The 2000-byte image needs 4 blocks. The refusal of the first block 0 costs one extra
    // request, so 5 requests go and four OKs cover blocks 0 to 3.
    holding.Status(GUI_FIRMWARE_UPDATE_FAILED);
    holding.Statuses(4);
    EXPECT_EQ(holding.OrvUpdateFirmware(image.data(), 2000), ORV_SUCCESS);
    ASSERT_EQ(holding.Requests().size(), 5u);
    EXPECT_EQ(holding.Requests()[0], BlockRequest(0, false, image));
    EXPECT_EQ(holding.Requests()[1], BlockRequest(0, false, image));
    EXPECT_EQ(holding.Requests()[4], BlockRequest(3, true, image));
    // With onBlockZero, both refusals hit block 0: the first refusal is retried and the second
    // ends the load. Without it, block 0 passes and block 1's refusal ends the load at once,
    // leaving the second queued refusal unused. Either way two requests go.
    for (const bool onBlockZero : {true, false}) {
        MaintenanceController refusing;
        if (!onBlockZero) {
            refusing.Status(GUI_OK);
        }
        refusing.Status(GUI_FIRMWARE_UPDATE_FAILED);
        refusing.Status(GUI_FIRMWARE_UPDATE_FAILED);
        EXPECT_EQ(refusing.OrvUpdateFirmware(image.data(), 2000), GUI_FIRMWARE_UPDATE_FAILED);
        EXPECT_EQ(refusing.Requests().size(), 2u) << onBlockZero;
    }

    MaintenanceController none;
    // A null image or a zero length is refused before any request.
    EXPECT_EQ(none.OrvUpdateFirmware(nullptr, 10), ORV_PARAMETER_ERROR);
    EXPECT_EQ(none.OrvUpdateFirmware(image.data(), 0), ORV_PARAMETER_ERROR);
    EXPECT_TRUE(none.Requests().empty());
}

// Each TempFile is a uniquely named file under /tmp that holds the given bytes, or nothing at all,
// and is unlinked when the object goes out of scope.
class TempFile {
public:
    explicit TempFile(const std::vector<char> &bytes)
    {
        // mkstemp rewrites the XXXXXX in place, so the template must be a writable array and not a
        // string literal.
        char name[] = "/tmp/orvfwXXXXXX";
        const int fd = mkstemp(name);
        path = name;
        if (!bytes.empty()) {
            EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        }
        close(fd);
    }
    ~TempFile() { unlink(path.c_str()); }
    std::string path;
};

TEST(MaintenanceTest, FirmwareFileFormChecksBeforeSending)
{
    std::vector<char> image = Image(700);
    TempFile good(image);
    TempFile empty({});
    MaintenanceController ctrl;
    ctrl.Statuses(2);
    // The file form reads the 700-byte file and sends the same two blocks that the in-memory form
    // would send.
    EXPECT_EQ(ctrl.OrvUpdateFirmware(good.path.data()), ORV_SUCCESS);
    ASSERT_EQ(ctrl.Requests().size(), 2u);
    EXPECT_EQ(ctrl.Requests()[1], BlockRequest(1, true, image));

    std::string folder = "/tmp";
    std::string device = "/dev/zero";
    std::string missing = "/nonexistent/orv.bin";
    std::string longPath(600, 'a');
    char emptyText[] = "";
    // A FIFO nobody writes to: opening it must not wait for a writer.
    TempFile fifo({});
    // The unique name is reused by removing the file and making a FIFO in its place. The
    // destructor then unlinks the FIFO.
    ASSERT_EQ(unlink(fifo.path.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.path.c_str(), 0600), 0);
    // Sparse files past what a load can number (16 MiB), one of them past 4 GiB
    // by a single block, which a 32-bit length would take for that block alone.
    TempFile overLimit({});
    TempFile over4GiB({});
    // truncate grows the file without writing data, so the test gets a huge length cheaply.
    ASSERT_EQ(truncate(overLimit.path.c_str(), ORV_FIRMWARE_MAX_IMAGE + 1), 0);
    // (1 << 32) + 512 = 4294967808 bytes, which is the case named in the comment above.
    ASSERT_EQ(truncate(over4GiB.path.c_str(), (int64_t{1} << 32) + 512), 0);
    struct Case {
        char *path;
        const char *firmware;
        uint32_t status;
    };
    // The cases cover argument checks, version refusals for a good file, paths that cannot be
    // opened as a regular file (missing, a directory, a device, a FIFO), and sizes that are empty
    // or too large. Every case must send nothing.
    const Case cases[] = {
        {nullptr, "V1.50", ORV_PARAMETER_ERROR},
        {emptyText, "V1.50", ORV_PARAMETER_ERROR},
        {longPath.data(), "V1.50", ORV_PARAMETER_ERROR},
        {good.path.data(), "V1.42", GUI_UNSUPPORTED_COMMAND},
        {good.path.data(), "v1.30", GUI_UNSUPPORTED_COMMAND},
        {missing.data(), "V1.50", ORV_OPEN_FILE_FAILED},
        {folder.data(), "V1.50", ORV_OPEN_FILE_FAILED},
        {device.data(), "V1.50", ORV_OPEN_FILE_FAILED},
        {empty.path.data(), "V1.50", ORV_PARAMETER_ERROR},
        {overLimit.path.data(), "V1.50", ORV_PARAMETER_ERROR},
        {over4GiB.path.data(), "V1.50", ORV_PARAMETER_ERROR},
        {fifo.path.data(), "V1.50", ORV_OPEN_FILE_FAILED},
    };
    for (const Case &c : cases) {
        MaintenanceController refused;
        refused.SetFirmware(c.firmware);
        EXPECT_EQ(refused.OrvUpdateFirmware(c.path), c.status) << (c.path ? c.path : "null") << " " << c.firmware;
        EXPECT_TRUE(refused.Requests().empty());
    }
    if (geteuid() != 0) {  // root reads a file whatever its mode
        TempFile unreadable(image);
        // Mode 0 leaves the owner without read permission, so the open itself fails.
        chmod(unreadable.path.c_str(), 0);
        MaintenanceController refused;
        EXPECT_EQ(refused.OrvUpdateFirmware(unreadable.path.data()), ORV_OPEN_FILE_FAILED);
        EXPECT_TRUE(refused.Requests().empty());
    }
}

// A logo page is its page number, four fixed bytes, then the page's data. A clear sends page 255
// with no data.
Frame LogoPage(unsigned char page, const Frame &data)
{
    Bytes params;
    params.u8(page).u8(0x55).u8(0xAA).u8(0xA5).u8(0x5A);
    for (unsigned char byte : data) {
        params.u8(byte);
    }
    return RequestFrame(ORV_CMD_SET_LOGO_PAGE, params());
}

TEST(MaintenanceTest, LogoFillsEveryPageAndKeepsItsLimit)
{
    COrvVirtualClockHost clock;
    COrvHostScope scope(clock);
    struct Case {
        bool sas;
        int pages;
    };
    for (const Case c : {Case{false, 4}, Case{true, 32}}) {
        // The first two bytes of the logo area hold the image length, so the image gets 2 bytes
        // less than the area. With 4 pages that is 8000 - 2 = 7998, and with 32 pages it is 63998.
        const int limit = c.pages * 2000 - 2;
        MaintenanceController ctrl(c.sas);
        ctrl.Statuses(c.pages);
        std::vector<char> image = Image(static_cast<size_t>(limit));
        // The virtual clock is shared across both cases, so the sleep is measured as a difference;
        // each page costs 500000 microseconds.
        const uint64_t slept = clock.GetSleptMicros();
        ASSERT_EQ(ctrl.OrvSetLogo(image.data(), limit), ORV_SUCCESS);
        ASSERT_EQ(ctrl.Requests().size(), static_cast<size_t>(c.pages));
        EXPECT_EQ(clock.GetSleptMicros() - slept, 500000u * static_cast<uint64_t>(c.pages));
        Frame area(static_cast<size_t>(c.pages) * 2000, 0);
        // The length is stored low byte first. For 7998 = 0x1F3E, area[0] is 0x3E and area[1] is
        // 0x1F.
        area[0] = static_cast<unsigned char>(limit & 0xFF);
        area[1] = static_cast<unsigned char>(limit >> 8);
        std::copy(image.begin(), image.end(), area.begin() + 2);
        for (int p = 0; p < c.pages; ++p) {
            const Frame page(area.begin() + p * 2000, area.begin() + (p + 1) * 2000);
            EXPECT_EQ(ctrl.Requests()[static_cast<size_t>(p)], LogoPage(static_cast<unsigned char>(p), page));
        }
        // One byte over the limit is refused before any page goes.
        MaintenanceController over(c.sas);
        std::vector<char> tooLong = Image(static_cast<size_t>(limit + 1));
        EXPECT_EQ(over.OrvSetLogo(tooLong.data(), limit + 1), ORV_PARAMETER_ERROR);
        EXPECT_TRUE(over.Requests().empty());
    }
    // A short image: the rest of the area is zero; the first failure stops the load.
    MaintenanceController ctrl;
    ctrl.Status(GUI_OK);
    ctrl.Status(GUI_PASSWORD_REQUIRED);
    char small[3] = {'a', 'b', 'c'};
    // Every page is sent even when the image fits on page 0. The refusal of page 1 ends the load,
    // and the controller status comes back as ORV_PASSWORD_REQUIRED.
    EXPECT_EQ(ctrl.OrvSetLogo(small, 3), ORV_PASSWORD_REQUIRED);
    ASSERT_EQ(ctrl.Requests().size(), 2u);
    // The area for a 3-byte image: length 3 in byte 0, 0 in byte 1, the image in bytes 2 to 4, and
    // zeros up to 2000.
    Frame first(2000, 0);
    first[0] = 3;
    first[2] = 'a';
    first[3] = 'b';
    first[4] = 'c';
    EXPECT_EQ(ctrl.Requests()[0], LogoPage(0, first));
    EXPECT_EQ(ctrl.Requests()[1], LogoPage(1, Frame(2000, 0)));
}

TEST(MaintenanceTest, LogoClearSendsPage255WithoutData)
{
    COrvVirtualClockHost clock;
    COrvHostScope scope(clock);
    MaintenanceController ctrl(true);
    ctrl.Statuses(32);
    // A null image with length 0 clears the logo. On the SAS shape that sends 32 requests, each
    // numbered 255 with no data, rather than pages 0 to 31.
    EXPECT_EQ(ctrl.OrvSetLogo(nullptr, 0), ORV_SUCCESS);
    ASSERT_EQ(ctrl.Requests().size(), 32u);
    for (const Frame &request : ctrl.Requests()) {
        EXPECT_EQ(request, LogoPage(255, {}));
    }
}

TEST(MaintenanceTest, TimeRequestOfTheLastSecondsOf2009)
{
    MaintenanceController ctrl;
    ctrl.Status(GUI_OK);
    struct tm local {};
    // tm_year counts from 1900 and tm_mon from 0. The request carries year byte 9 for 109 and
    // month byte 12 for tm_mon 11; the day and time fields go as they are.
    local.tm_year = 109;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 58;
    // The time is taken from the struct, so the expected request needs no real clock.
    EXPECT_EQ(ctrl.OrvSetTimeAt(local), ORV_SUCCESS);
    ASSERT_EQ(ctrl.Requests().size(), 1u);
    EXPECT_EQ(
        ctrl.Requests()[0],
        RequestFrame(ORV_CMD_SET_TIME, Bytes().u8(8).text("KiTmUxOl").u8(9).u8(12).u8(31).u8(23).u8(59).u8(58)()));
}

TEST(MaintenanceTest, ResetSendsNoParametersAndTakesASilentControllerForDone)
{
    MaintenanceController ctrl;
    ctrl.Status(GUI_OK);
    EXPECT_EQ(ctrl.OrvResetController(), ORV_SUCCESS);
    ASSERT_EQ(ctrl.Requests().size(), 1u);
    // The reset frame carries no parameter bytes at all.
    EXPECT_EQ(ctrl.Requests()[0], RequestFrame(ORV_CMD_RESET, {}));

    MaintenanceController restarting;
    // A reply cut short by the restart: its checksum does not hold.
    FakeTransport::Answer cut = FakeTransport::Reply({GUI_OK});
    // Flipping the last byte breaks the reply's checksum. The reset still counts as done, although
    // other operations answer ORV_INVALID_DATA to such a reply.
    cut.bytes.back() ^= 0xFF;
    restarting.transport->answers.push_back(cut);
    EXPECT_EQ(restarting.OrvResetController(), ORV_SUCCESS);
}

}  // namespace
