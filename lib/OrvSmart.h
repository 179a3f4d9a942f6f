// A drive's S.M.A.R.T. attributes as "disk smart" shows them, read from the
// attribute and threshold pages of OrvExeSMART (sub-functions 0 and 1), and
// the one rule that calls an attribute failing. orvcli's screen and orvstat
// both use it, so the screen's "pre-Failure" and orvstat's count agree.
#pragma once

#include <cstdint>
#include <vector>

struct SmartAttribute {
    uint32_t number;   // compared on its low 8 bits
    const char *name;  // null ends the table
};
// The attributes with a name, which are the ones shown.
extern const SmartAttribute SmartAttTable[];

// The name of an attribute number (its low 8 bits), null when it has none.
const char *OrvSmartAttributeName(uint32_t number);

struct OrvSmartAttribute {
    uint8_t id = 0;
    const char *name = nullptr;
    uint16_t flags = 0;
    uint8_t value = 0;
    uint8_t worst = 0;
    uint8_t threshold = 0;
    uint64_t raw = 0;  // the 48-bit raw value, little-endian in the page
};

// The attributes of the 30 slots whose number has a name, in slot order, as
// the screen lists them. Both pages are the first 512 bytes of their replies.
std::vector<OrvSmartAttribute> OrvSmartAttributes(const uint8_t *data, const uint8_t *thresholds);

// A self-test running (the four high bits of the execution status all set):
// the drive's values are not read then.
bool OrvSmartSelfTestRunning(const uint8_t *data);

// "pre-Failure" on the screen: the value is not above its threshold.
bool OrvSmartAttributeFailing(const OrvSmartAttribute &attribute);
