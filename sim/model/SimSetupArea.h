// The controller's setup pages: 512-byte pages of non-volatile settings that
// the host reads whole and writes a field at a time, laid out by one of the
// three layout tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wire/records/SetupRecords.h"

class CSimSetupArea {
public:
    // layout: 0, 1, 2, or -1 for a controller without setup pages; pages: how
    // many pages the host can read (0 to 8).
    CSimSetupArea(int layout = 0, int pages = 2);

    int Layout() const { return layout; }
    int Pages() const { return pages; }
    int Size() const { return pages * ORV_SETUP_PAGE_SIZE; }

    // Page j into out; false when there is no such page.
    bool ReadPage(int j, uint8_t out[ORV_SETUP_PAGE_SIZE]) const;
    // Bytes written as the memory channel does; false when they do not lie
    // inside the pages.
    bool Write(int offset, const uint8_t *data, int length);

    // A field of the layout (false when the layout lacks it). Values shorter
    // than the field leave the rest of it as it was.
    bool SetField(int field, const uint8_t *data, int length);
    bool SetFieldNumber(int field, uint32_t value);         // little-endian, the field's width
    bool SetFieldText(int field, const std::string &text);  // zero-padded
    bool SetFieldIp(int field, const uint8_t ip[4]);
    std::vector<uint8_t> Field(int field) const;  // empty when absent
    uint32_t FieldNumber(int field) const;        // 0 when absent

    // The controller password, fields 20 and 21 (the same place in every
    // layout, kept even by a controller without pages).
    std::string Password() const;
    void SetPassword(const std::string &password);

    // The raw bytes, for saving and restoring state.
    const std::vector<uint8_t> &Bytes() const { return bytes; }
    bool Restore(const std::vector<uint8_t> &saved);

private:
    const _SETUP_FIELD_INFO *Place(int field) const;

    int layout;
    int pages;
    std::vector<uint8_t> bytes;  // always the whole eight-page area
};

// The layout a controller uses, as the host works it out from the model
// number and the system information: -1 for the external enclosures 7105 and
// 7106; 2 for board types 8 and 9 with 128 volume sets; 1 for other board
// types 8 and 9; 0 otherwise.
int SimLayoutFor(unsigned modelNumber, uint8_t boardType, uint8_t maxVolumeSets);
