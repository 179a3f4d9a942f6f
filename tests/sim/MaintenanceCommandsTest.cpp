// The simulated controller's maintenance: firmware blocks reassembled in
// order and the whole image checked, logo pages, the silent restart of a
// reset, and the settings with a command of their own kept where the host
// reads them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "sim/engine/SimFirmwareImage.h"
#include "sim/store/SimState.h"
#include "tests/sim/SimTestSupport.h"
#include "wire/OrvStatusCodes.h"
#include "wire/records/MaintenanceRecords.h"

namespace {

std::vector<uint8_t> Block(int number, bool last, const std::vector<uint8_t> &image)
{
    std::vector<uint8_t> params = {8, 'P', 'e', 'L', 'v', 'O', 'r', 'U', 'n', 0, 0};
    params.push_back(static_cast<uint8_t>(number & 0xFF));
    params.push_back(static_cast<uint8_t>(((number >> 8) & 0x7F) | (last ? 0x80 : 0)));
    const size_t at = static_cast<size_t>(number) * 512;
    const size_t n = std::min<size_t>(512, image.size() - at);
    params.insert(params.end(), image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + n));
    params.push_back(0);
    return params;
}

// Sends the image block by block in order; the status of the last block sent.
uint8_t Load(CSimEngine &engine, const std::vector<uint8_t> &image)
{
    const int blocks = static_cast<int>((image.size() + 511) / 512);
    uint8_t status = 0;
    for (int b = 0; b < blocks; ++b) {
        status = Ask(engine, ORV_CMD_MEMORY_CHANNEL, Block(b, b == blocks - 1, image)).status;
        if (status != GUI_OK) {
            break;
        }
    }
    return status;
}

class Maintenance : public ::testing::Test {
protected:
    void SetUp() override { LoadProfile("sata", model); }
    CManualClock clock;
    CSimController model{clock};
    CSimEngine engine{model};
};

TEST_F(Maintenance, ImageIsCheckedAfterTheLastBlockAndInstalledByTheReset)
{
    const std::string running = model.identity.firmware;
    std::vector<uint8_t> good = SimMakeFirmwareImage("ORV-7151", "V1.60 2026-12-13", 1500);
    std::vector<uint8_t> crc = good;
    crc[700] ^= 0x01;
    std::vector<uint8_t> magic = good;
    magic[0] = 'X';
    std::vector<uint8_t> shortened(good.begin(), good.end() - 1);
    struct Case {
        const char *name;
        std::vector<uint8_t> image;
        uint8_t status;
    };
    const Case cases[] = {
        {"payload byte changed", crc, GUI_FIRMWARE_CRC_ERROR},
        {"another model", SimMakeFirmwareImage("ORV-9680", "V1.60", 1500), GUI_FIRMWARE_INVALID},
        {"not the form", magic, GUI_FIRMWARE_INVALID},
        {"length unlike its header", shortened, GUI_FIRMWARE_INVALID},
        {"good", good, GUI_OK},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Load(engine, c.image), c.status) << c.name;
        EXPECT_EQ(model.identity.firmware, running) << "installed before the reset: " << c.name;
    }
    EXPECT_EQ(Ask(engine, ORV_CMD_RESET).status, GUI_OK);
    EXPECT_EQ(model.identity.firmware, "V1.60 2026-12-13");
}

TEST_F(Maintenance, BlocksOutOfOrderEndTheLoad)
{
    std::vector<uint8_t> image = SimMakeFirmwareImage("ORV-7151", "V1.61", 2000);
    // Block 1 before block 0; block 2 after block 0; a short block that is not the last.
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, Block(1, false, image)).status, GUI_FIRMWARE_UPDATE_FAILED);
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, Block(0, false, image)).status, GUI_OK);
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, Block(2, false, image)).status, GUI_FIRMWARE_UPDATE_FAILED);
    std::vector<uint8_t> shortBlock = Block(0, false, image);
    shortBlock.erase(shortBlock.begin() + 20);
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, shortBlock).status, GUI_FIRMWARE_UPDATE_FAILED);
    // After a whole load a second "last" block is no continuation.
    EXPECT_EQ(Load(engine, image), GUI_OK);
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, Block(3, true, image)).status, GUI_FIRMWARE_UPDATE_FAILED);
    // A failed load leaves the verified image waiting for the reset.
    EXPECT_EQ(model.pendingFirmware, "V1.61");
}

// A load cut off halfway (its sender killed) is dropped by the next block 0:
// the next image loads whole and is the one installed, not a mix of both.
TEST_F(Maintenance, BlockZeroStartsANewLoadWhateverWasHeld)
{
    std::vector<uint8_t> first = SimMakeFirmwareImage("ORV-7151", "V1.61", 4000);
    std::vector<uint8_t> second = SimMakeFirmwareImage("ORV-7151", "V1.62", 3000);
    for (int b = 0; b < 5; ++b) {
        ASSERT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, Block(b, false, first)).status, GUI_OK) << b;
    }
    EXPECT_EQ(Load(engine, second), GUI_OK);
    EXPECT_EQ(model.pendingFirmware, "V1.62");
    // Block 0 once more in the middle of a load starts it again, too.
    ASSERT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, Block(0, false, first)).status, GUI_OK);
    EXPECT_EQ(Load(engine, first), GUI_OK);
    EXPECT_EQ(model.pendingFirmware, "V1.61");
}

TEST_F(Maintenance, ResetKeepsTheControllerSilentForItsRestart)
{
    model.restartMs = 2000;
    model.setup.SetPassword("abc");
    ASSERT_TRUE(model.Login("abc"));
    std::vector<uint8_t> reset = Request(ORV_CMD_RESET);
    EXPECT_EQ(Parse(ORV_CMD_RESET, engine.Process(reset).frame).status, GUI_OK);
    std::vector<uint8_t> info = Request(ORV_CMD_SYSINFO);
    EXPECT_TRUE(engine.Process(info).frame.empty());
    clock.Advance(1999000);
    EXPECT_TRUE(engine.Process(info).frame.empty());
    clock.Advance(2000);
    EXPECT_FALSE(engine.Process(info).frame.empty());
    EXPECT_FALSE(model.LoggedIn());
}

// A logo page request: page number, the four marker bytes, 2000 bytes of fill.
// Built at its full size (growing a five-byte vector trips GCC 12's array-bounds
// analysis at -O3).
std::vector<uint8_t> LogoPage(uint8_t number, uint8_t fill)
{
    std::vector<uint8_t> page(5 + 2000, fill);
    const uint8_t head[] = {number, 0x55, 0xAA, 0xA5, 0x5A};
    std::copy(std::begin(head), std::end(head), page.begin());
    return page;
}

TEST_F(Maintenance, LogoPagesAreStoredAndCleared)
{
    std::vector<uint8_t> page = LogoPage(3, 0x77);
    EXPECT_EQ(Ask(engine, ORV_CMD_SET_LOGO_PAGE, page).status, GUI_OK);
    ASSERT_EQ(model.logo.size(), 8000u);
    EXPECT_EQ(model.logo[3 * 2000], 0x77);
    EXPECT_EQ(model.logo[3 * 2000 - 1], 0);
    page[0] = 4;  // past the four pages of a channel controller
    EXPECT_EQ(Ask(engine, ORV_CMD_SET_LOGO_PAGE, page).status, GUI_INVALID_PARAMETER);
    page[0] = 0;
    page[1] = 0;  // no marker
    EXPECT_EQ(Ask(engine, ORV_CMD_SET_LOGO_PAGE, page).status, GUI_INVALID_PARAMETER);
    const CSimController restored = [&] {
        CSimController copy;
        std::string error;
        EXPECT_TRUE(SimStateFromBytes(SimStateBytes(model), copy, error)) << error;
        return copy;
    }();
    EXPECT_EQ(restored.logo, model.logo);
    EXPECT_EQ(Ask(engine, ORV_CMD_SET_LOGO_PAGE, {255, 0x55, 0xAA, 0xA5, 0x5A}).status, GUI_OK);
    EXPECT_EQ(model.logo, std::vector<uint8_t>(8000, 0));

    CSimController sas;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sas", sas));
    CSimEngine sasEngine(sas);
    std::vector<uint8_t> last = LogoPage(31, 1);
    EXPECT_EQ(Ask(sasEngine, ORV_CMD_SET_LOGO_PAGE, last).status, GUI_OK);
    EXPECT_EQ(sas.logo.size(), 64000u);
}

TEST_F(Maintenance, SettingsOfTheirOwnCommandLandInTheSetupPages)
{
    EXPECT_EQ(Ask(engine, ORV_CMD_SET_HOST_MODE, {1}).status, GUI_OK);
    EXPECT_EQ(model.setup.FieldNumber(SF_JBOD_RAID), 1u);
    EXPECT_EQ(model.identity.jbodMode, 1);
    std::vector<uint8_t> vendor = {8, 'K', 'i', 'T', 'm', 'U', 'x', 'O', 'l'};
    vendor.resize(17, ' ');
    const std::string name = "Orvan Test Systems";
    vendor.insert(vendor.end(), name.begin(), name.end());
    vendor.resize(17 + 40, ' ');
    EXPECT_EQ(Ask(engine, ORV_CMD_SET_VENDOR, vendor).status, GUI_OK);
    std::vector<uint8_t> stored = model.setup.Field(18);
    EXPECT_EQ(std::string(stored.begin(), stored.end()), name + std::string(40 - name.size(), ' '));
    EXPECT_EQ(Ask(engine, ORV_CMD_SET_TERM_PORT, {1, 5, 1, 1, 0, 0}).status, GUI_OK);
    EXPECT_EQ(model.setup.FieldNumber(10), 1u);
    EXPECT_EQ(model.setup.FieldNumber(11), 5u);
    EXPECT_EQ(model.setup.FieldNumber(12), 1u);
}

TEST(FirmwareImage, CrcIsTheZipCrc)
{
    const std::string text = "123456789";
    EXPECT_EQ(SimCrc32(reinterpret_cast<const uint8_t *>(text.data()), text.size()), 0xCBF43926u);
}

}  // namespace
