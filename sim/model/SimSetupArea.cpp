/*
 * Keeps the whole setup area as one zeroed byte buffer, reached either raw (by page or offset) or
 * by field, where Place looks up a field's offset and size in the layout table. The page count
 * limits only ReadPage and Write. Field access is checked against the whole area, so a field may
 * lie beyond the pages the host can read.
 */
#include "sim/model/SimSetupArea.h"

#include <algorithm>
#include <cstring>

// pages is clamped, so 12 becomes ORV_SETUP_MAX_PAGES and -1 becomes 0. The buffer is full size
// whatever the page count.
CSimSetupArea::CSimSetupArea(int layout, int pages)
    : layout(layout), pages(std::clamp(pages, 0, ORV_SETUP_MAX_PAGES)), bytes(ORV_SETUP_AREA_SIZE, 0)
{}

bool CSimSetupArea::ReadPage(int j, uint8_t out[ORV_SETUP_PAGE_SIZE]) const
{
    if (j < 0 || j >= pages) {
        return false;
    }
    memcpy(out, bytes.data() + j * ORV_SETUP_PAGE_SIZE, ORV_SETUP_PAGE_SIZE);
    return true;
}

bool CSimSetupArea::Write(int offset, const uint8_t *data, int length)
{
    // The end, offset + length, must not pass Size(), which covers the readable pages rather than
    // the whole buffer.
    if (offset < 0 || length <= 0 || offset + length > Size()) {
        return false;
    }
    memcpy(bytes.data() + offset, data, length);
    return true;
}

const _SETUP_FIELD_INFO *CSimSetupArea::Place(int field) const
{
    // A controller without pages (layout -1) uses the layout 0 table. A field whose table entry
    // would run past the area counts as absent.
    const _SETUP_FIELD_INFO *info = SetupFieldInfo(layout < 0 ? 0 : layout, field);
    if (!info || info->sfOffset < 0 || info->sfOffset + info->sfSize > ORV_SETUP_AREA_SIZE) {
        return nullptr;
    }
    return info;
}

bool CSimSetupArea::SetField(int field, const uint8_t *data, int length)
{
    const _SETUP_FIELD_INFO *info = Place(field);
    if (!info || length < 0) {
        return false;
    }
    // Longer input is cut to the field's width.
    memcpy(bytes.data() + info->sfOffset, data, std::min(length, static_cast<int>(info->sfSize)));
    return true;
}

bool CSimSetupArea::SetFieldNumber(int field, uint32_t value)
{
    const _SETUP_FIELD_INFO *info = Place(field);
    if (!info) {
        return false;
    }
    for (int i = 0; i < info->sfSize; i++) {
        // Byte i takes bits 8i to 8i+7. For 0x1234, a 2-byte field gets 0x34 then 0x12 and a
        // 1-byte field just 0x34. Bytes past the fourth are zeroed.
        bytes[info->sfOffset + i] = i < 4 ? static_cast<uint8_t>(value >> (8 * i)) : 0;
    }
    return true;
}

bool CSimSetupArea::SetFieldText(int field, const std::string &text)
{
    const _SETUP_FIELD_INFO *info = Place(field);
    if (!info) {
        return false;
    }
    // Padding to the full width makes SetField overwrite the whole field, so no tail of an older,
    // longer text survives.
    std::vector<uint8_t> padded(info->sfSize, 0);
    memcpy(padded.data(), text.data(), std::min<size_t>(text.size(), padded.size()));
    return SetField(field, padded.data(), static_cast<int>(padded.size()));
}

bool CSimSetupArea::SetFieldIp(int field, const uint8_t ip[4])
{
    return SetField(field, ip, 4);
}

std::vector<uint8_t> CSimSetupArea::Field(int field) const
{
    const _SETUP_FIELD_INFO *info = Place(field);
    if (!info) {
        return {};
    }
    return {bytes.begin() + info->sfOffset, bytes.begin() + info->sfOffset + info->sfSize};
}

uint32_t CSimSetupArea::FieldNumber(int field) const
{
    std::vector<uint8_t> raw = Field(field);
    uint32_t value = 0;
    for (size_t i = 0; i < raw.size() && i < 4; i++) {
        value |= static_cast<uint32_t>(raw[i]) << (8 * i);
    }
    return value;
}

std::string CSimSetupArea::Password() const
{
    const _SETUP_FIELD_INFO *length = SetupFieldInfo(0, SF_PASSWORD_LENGTH);
    const _SETUP_FIELD_INFO *text = SetupFieldInfo(0, SF_PASSWORD);
    size_t n = std::min<size_t>(bytes[length->sfOffset], text->sfSize);
    return std::string(reinterpret_cast<const char *>(bytes.data()) + text->sfOffset, n);
}

void CSimSetupArea::SetPassword(const std::string &password)
{
    const _SETUP_FIELD_INFO *length = SetupFieldInfo(0, SF_PASSWORD_LENGTH);
    const _SETUP_FIELD_INFO *text = SetupFieldInfo(0, SF_PASSWORD);
    size_t n = std::min<size_t>(password.size(), text->sfSize);
    bytes[length->sfOffset] = static_cast<uint8_t>(n);
    memset(bytes.data() + text->sfOffset, 0, text->sfSize);
    memcpy(bytes.data() + text->sfOffset, password.data(), n);
}

bool CSimSetupArea::Restore(const std::vector<uint8_t> &saved)
{
    // Only a buffer of the whole area's size is accepted. The layout and page count stay as they
    // were.
    if (saved.size() != bytes.size()) {
        return false;
    }
    bytes = saved;
    return true;
}

int SimLayoutFor(unsigned modelNumber, uint8_t boardType, uint8_t maxVolumeSets)
{
    // The model check comes first, so these two models get -1 whatever their board type.
    if (modelNumber == 7105 || modelNumber == 7106) {
        return -1;
    }
    if (boardType == 8 || boardType == 9) {
        return maxVolumeSets == 128 ? 2 : 1;
    }
    return 0;
}
