// Layer of the per-controller object whose virtual operations follow those of
// COrvlib in the operation table (password read, unit serial numbers, taking
// a raid set offline).
#pragma once

#include "lib/COrvlibSMART.h"

class COrvlibALL : public COrvlibSMART {
public:
    COrvlibALL() = default;

    // Slot 92: the controller password (setup fields 21 and 20) into password,
    // without a terminator; 6 when size cannot hold it.
    virtual uint32_t OrvGetPassword(char *password, int size);
    // Slot 93: the unit serial number, command 0xEF on an enclosure, else setup field 72.
    virtual uint32_t OrvSetUnitSerial(char *serial, int length);
    // Slot 94: command 0xEF; 0x48 on anything but an enclosure.
    virtual uint32_t OrvSetEnclosureUnitSerialNumber(char *serial, int length);
    // Slot 95: command 0x56, takes a raid set offline.
    virtual uint32_t OrvOfflineRaidSet(char raidSet);
};
