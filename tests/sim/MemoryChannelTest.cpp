// The memory channel: setup page reads, field writes and the bit maps, with
// the access-code check.
#include <gtest/gtest.h>

#include "lib/OrvStatus.h"
#include "tests/sim/SimTestSupport.h"
#include "wire/records/InfoRecords.h"
#include "wire/records/SetupRecords.h"

namespace {
// Builds the header every memory-channel request shares, zero-filled to paramLength. Byte 0 holds
// the access-code length, the code is copied in from byte 1, and byte 9 holds the function. Setup
// requests use the default length; the bit-map requests pass MC_MAP_PARAM_LEN.
std::vector<uint8_t> Channel(uint8_t function, int paramLength = MC_SETUP_PARAM_LEN)
{
    std::vector<uint8_t> params(paramLength, 0);
    params[0] = ORV_ACCESS_CODE_LEN;
    memcpy(&params[1], ORV_MEMORY_CHANNEL_CODE, ORV_ACCESS_CODE_LEN);
    params[9] = function;
    return params;
}

std::vector<uint8_t> PageRead(uint8_t page)
{
    // The page number goes in byte 11, after the shared header.
    std::vector<uint8_t> params = Channel(MC_READ_SETUP_PAGE);
    params[11] = page;
    return params;
}

std::vector<uint8_t> FieldWrite(int offset, const std::vector<uint8_t> &data)
{
    // The offset is stored low byte first in bytes 11 and 12, so 1022 goes in as 0xFE, 0x03. The
    // byte count goes in byte 13 and the data from MC_HEADER_LEN on. The count is cut to one byte,
    // and the data must fit in the default parameter length.
    std::vector<uint8_t> params = Channel(MC_WRITE_SETUP_DATA);
    params[10] = 1;
    params[11] = uint8_t(offset);
    params[12] = uint8_t(offset >> 8);
    params[13] = uint8_t(data.size());
    std::copy(data.begin(), data.end(), params.begin() + MC_HEADER_LEN);
    return params;
}

// Every page the controller gives before "End Of Data.", joined.
std::vector<uint8_t> AllPages(CSimEngine &engine)
{
    // Asks for pages in order and stops at the first status reply, which must be End Of Data.
    // Every data reply must be exactly one page. The cap of 16 ends the loop if the controller
    // never says End Of Data.
    std::vector<uint8_t> pages;
    for (int page = 0; page < 16; page++) {
        sReply reply = Ask(engine, ORV_CMD_MEMORY_CHANNEL, PageRead(uint8_t(page)));
        if (reply.isStatus) {
            EXPECT_EQ(reply.status, GUI_END_OF_DATA);
            break;
        }
        EXPECT_EQ(reply.body.size(), size_t(ORV_SETUP_PAGE_SIZE));
        pages.insert(pages.end(), reply.body.begin(), reply.body.end());
    }
    return pages;
}

std::string At(const std::vector<uint8_t> &pages, int offset, size_t length)
{
    // Takes length bytes from offset and cuts the text at the first NUL. A field with no NUL keeps
    // all its bytes, and one starting with NUL gives "".
    std::string text(pages.begin() + offset, pages.begin() + offset + length);
    return text.substr(0, text.find('\0'));
}
}  // namespace

TEST(MemoryChannelTest, PagesEndWithEndOfDataAndFollowTheLayout)
{
    // Each profile gives its page count, its setup layout and the unit serial expected at that
    // layout's serial field. An empty serial means the field's first byte is NUL.
    struct {
        const char *profile;
        size_t pages;
        int layout;
        const char *unitSerial;
    } cases[] = {{"sata", 8, 1, "ORS7151X00000231"},
                 {"sas", 8, 2, "ORS9680X00004417"},
                 {"old", 2, 0, "ORS9220X00001873"},
                 {"sata-newmon", 2, 0, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.profile);
        CSimController model;
        ASSERT_NO_FATAL_FAILURE(LoadProfile(c.profile, model));
        CSimEngine engine(model);
        EXPECT_EQ(model.setup.Layout(), c.layout);
        std::vector<uint8_t> pages = AllPages(engine);
        // Eight pages make 4096 bytes in the sata case, so a page is 512 bytes.
        ASSERT_EQ(pages.size(), c.pages * ORV_SETUP_PAGE_SIZE);
        // Offsets are looked up per layout, so the same field is found at a different byte in each
        // layout; the beeper reads 1 in every profile.
        EXPECT_EQ(pages[SetupFieldInfo(c.layout, SF_BEEPER)->sfOffset], 1);
        EXPECT_EQ(At(pages, SetupFieldInfo(c.layout, SF_UNIT_SERIAL)->sfOffset, 16), c.unitSerial);
    }
}

TEST(MemoryChannelTest, FieldsOfTheSataProfile)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    CSimEngine engine(model);
    std::vector<uint8_t> pages = AllPages(engine);
    ASSERT_EQ(pages.size(), 4096u);
    // The four address bytes are stored in the order they are written.
    EXPECT_EQ(std::vector<uint8_t>(pages.begin() + NET_LOCAL_IP_OFFSET, pages.begin() + NET_LOCAL_IP_OFFSET + 4),
              (std::vector<uint8_t>{192, 168, 10, 151}));
    EXPECT_EQ(pages[NET_DHCP_OFFSET], 0);
    // Two-byte fields are little-endian: 80 is stored as 0x50, 0x00.
    EXPECT_EQ(pages[NET_HTTP_PORT_OFFSET] | pages[NET_HTTP_PORT_OFFSET + 1] << 8, 80);
    // Layout 1 keeps the SNMP strings and the SMTP port in the eighth page.
    EXPECT_EQ(At(pages, 3844, 32), "admin@example.com");
    EXPECT_EQ(At(pages, 3908, 32), "ORV-7151-A");
    EXPECT_EQ(pages[3974] | pages[3975] << 8, 25);
    EXPECT_EQ(At(pages, 626, 16), "public");
}

TEST(MemoryChannelTest, FieldWritesAreReadBack)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("old", model));
    CSimEngine engine(model);
    // 0x90 then 0x1F read back as 0x1F90, which is 8080 (checked below).
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, FieldWrite(214, {0x90, 0x1F})).status, GUI_OK);
    // Only the bytes sent are written; the rest of a field stays.
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, FieldWrite(1022, {7, 8})).status, GUI_OK);
    std::vector<uint8_t> pages = AllPages(engine);
    EXPECT_EQ(pages[214] | pages[215] << 8, 8080);
    EXPECT_EQ(pages[1022], 7);
    EXPECT_EQ(pages[1023], 8);

    // The old profile has two pages, bytes 0 to 1023, so two bytes at 1023 would reach byte 1024
    // and the write is refused.
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, FieldWrite(1023, {1, 2})).status, GUI_INVALID_PARAMETER);
    // A write of zero bytes is refused as well.
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, FieldWrite(10, {})).status, GUI_INVALID_PARAMETER);
    std::vector<uint8_t> shortWrite = FieldWrite(10, {1, 2, 3});
    // The header still claims three bytes, but only two follow it, so the write is refused.
    shortWrite.resize(MC_HEADER_LEN + 2);
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, shortWrite).status, GUI_INVALID_PARAMETER);
}

TEST(MemoryChannelTest, AccessCodeIsChecked)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sata", model));
    CSimEngine engine(model);
    std::vector<uint8_t> wrongCode = PageRead(0);
    // One byte inside the copied code is changed, while the length byte stays right.
    wrongCode[8] = 'N';
    std::vector<uint8_t> wrongLength = PageRead(0);
    wrongLength[0] = 7;
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, wrongCode).status, GUI_INVALID_PARAMETER);
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, wrongLength).status, GUI_INVALID_PARAMETER);
    // A single byte is too short to hold the access code.
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, {8}).status, GUI_INVALID_PARAMETER);
    // With a valid code, an unknown function gives Unsupported Command rather than Invalid
    // Parameter.
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, Channel(0x77)).status, GUI_UNSUPPORTED_COMMAND);
}

TEST(MemoryChannelTest, EnclosureModelHasNoSetupPages)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("ext7105", model));
    CSimEngine engine(model);
    // The enclosure profile refuses page reads and field writes alike, before any other check.
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, PageRead(0)).status, GUI_UNSUPPORTED_COMMAND);
    EXPECT_EQ(Ask(engine, ORV_CMD_MEMORY_CHANNEL, FieldWrite(15, {0})).status, GUI_UNSUPPORTED_COMMAND);
}

TEST(MemoryChannelTest, BitMapsOfRaidSetsAndVolumeSets)
{
    CSimController model;
    ASSERT_NO_FATAL_FAILURE(LoadProfile("sas", model));
    // A spanning volume set at number 9 next to the ordinary volume set 0.
    model.volumes[9].exists = true;
    model.volumes[9].flags = GUI_VOL_SPANNING;
    model.raidSets[10] = model.raidSets[0];
    model.raidSets[10].members.clear();
    model.raidSets[10].volumes.clear();
    CSimEngine engine(model);

    sReply raidMap = Ask(engine, ORV_CMD_MEMORY_CHANNEL, Channel(MC_RAIDSET_MAP, MC_MAP_PARAM_LEN));
    ASSERT_EQ(raidMap.body.size(), size_t(MC_BIT_MAP_BYTES));
    // Each bit stands for one set number, counted from bit 0 of byte 0. Raid set 0 gives 0x01 in
    // byte 0, and set 10 is bit 2 of byte 1, which is 0x04.
    EXPECT_EQ(raidMap.body[0], 0x01);
    EXPECT_EQ(raidMap.body[1], 0x04);
    sReply mapA = Ask(engine, ORV_CMD_MEMORY_CHANNEL, Channel(MC_VOLUME_MAP_A, MC_MAP_PARAM_LEN));
    sReply mapB = Ask(engine, ORV_CMD_MEMORY_CHANNEL, Channel(MC_VOLUME_MAP_B, MC_MAP_PARAM_LEN));
    ASSERT_EQ(mapA.body.size(), size_t(MC_BIT_MAP_BYTES));
    // Map A holds only the spanning volume 9 (bit 1 of byte 1, 0x02). Map B holds only the
    // ordinary volume 0 (bit 0 of byte 0).
    EXPECT_EQ(mapA.body[0], 0x00);
    EXPECT_EQ(mapA.body[1], 0x02);
    EXPECT_EQ(mapB.body[0], 0x01);
    EXPECT_EQ(mapB.body[1], 0x00);
}
