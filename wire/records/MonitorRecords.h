// Hardware monitor and enclosure records (command 0x1B): the channel
// controller's monitor reply, the ORV-7105 monitor, and the SAS enclosure
// property, descriptor, sensor-value and battery replies with the record the
// library gathers them into.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little);

// Parameter bytes of command 0x1B: none for the channel controller's monitor;
// (enclosure, function) or (enclosure, function, argument) for enclosures.
constexpr uint8_t ENC_PROPERTY = 0;       // 2 parameter bytes
constexpr uint8_t ENC_DESCRIPTOR = 1;     // argument: descriptor type
constexpr uint8_t ENC_SENSOR_VALUES = 2;  // argument 0
constexpr uint8_t ENC_BATTERY = 3;        // argument 0

// Descriptor types, also the order of the count bytes of the property record.
constexpr uint8_t ENC_DESC_SLOTS = 0;
constexpr uint8_t ENC_DESC_VOLTAGES = 1;
constexpr uint8_t ENC_DESC_FANS = 2;
constexpr uint8_t ENC_DESC_POWERS = 3;
constexpr uint8_t ENC_DESC_TEMPS = 4;
constexpr int ENC_DESC_TYPES = 5;

constexpr int ENC_NAME_SIZE = 24;  // one descriptor entry
constexpr int ENC_MAX_ELEMENTS = 32;
constexpr int ENC_VALUE_BLOCK = 8;  // sensor-value bytes per sensor; the first half holds values

// Battery byte: percent of charge, or one of these.
constexpr uint8_t HWMON_BATTERY_NOT_INSTALLED = 0xFF;
constexpr uint8_t HWMON_BATTERY_FAILED = 0xFE;
constexpr uint16_t HWMON_FAN_NOT_AVAILABLE = 0xFFFF;

// Tail of the channel controller's monitor reply: 0x55 0xAA 0x01 then the
// battery byte; a first tail byte 0x55 also says no UPS is attached.
constexpr uint8_t HWMON_BATTERY_MARK[3] = {0x55, 0xAA, 0x01};
constexpr uint8_t HWMON_NO_UPS = 0x55;

// Kinds of OrvGetHWMon.
constexpr unsigned int HWMON_FANS = 1;
constexpr unsigned int HWMON_VOLTAGES = 2;
constexpr unsigned int HWMON_TEMPS = 3;
constexpr unsigned int HWMON_POWERS = 4;
constexpr unsigned int HWMON_UPS = 5;
constexpr unsigned int HWMON_BATTERY = 6;

constexpr int HWMON_MAX_VALUES = 50;

#pragma pack(push, 1)

// Start of the channel controller's monitor reply. Then F 16-bit fan speeds,
// V pairs of 16-bit millivolts (nominal, measured), T temperature bytes, P
// power-supply bytes, and the optional tail.
struct _HWMON_HEADER {
    uint8_t hmhFans;
    uint8_t hmhVoltages;
    uint8_t hmhTemps;
    uint8_t hmhPowers;
};

// One voltage sensor of the monitor reply, millivolts.
struct _HWMON_VOLTAGE {
    uint16_t hmvNominal;
    uint16_t hmvMeasured;
};

// One kind of the monitor, as the library decodes it.
struct _HWMON_INFO {
    uint16_t hmiCount;
    uint16_t hmiValues[HWMON_MAX_VALUES];
};

// The monitor reply of the external enclosure model ORV-7105, as received.
struct _HWMON_7105 {
    _HWMON_HEADER hm7Counts;        // one fan, four voltage sensors, two temperatures
    uint16_t hm7FanSpeed;           // RPM
    _HWMON_VOLTAGE hm7Voltages[4];  // +12 V, +5 V, +3.3 V, +1.5 V
    uint8_t hm7ControllerTemp;
    uint8_t hm7BackplaneTemp;
    uint8_t hm7Reserved[40];  // room for a longer reply; the model sends 24 bytes
};

// Enclosure property, reply to (enclosure, ENC_PROPERTY).
struct sGUI_ENC_PROPERTY {
    char gepVendor[8];
    char gepProduct[16];
    char gepRevision[4];
    uint8_t gepType;  // 0: no enclosure; 1, 2, 3 hold drive slots
    uint8_t gepReserved29;
    uint8_t gepSlots;
    uint8_t gepVoltages;
    uint8_t gepFans;
    uint8_t gepPowers;
    uint8_t gepTemps;
    uint8_t gepReserved35[29];
};

// Enclosure descriptor, reply to (enclosure, ENC_DESCRIPTOR, type): consecutive
// names, one per element of that kind.
struct _ENC_DESCRIPTOR {
    char edNames[ENC_MAX_ELEMENTS][ENC_NAME_SIZE];
};

// One sensor group of sSENSORS: the names of the descriptor and the values
// block of the sensor-value reply (sensor i is 32-bit word i).
struct _SENSOR_GROUP {
    uint8_t sgCount;
    char sgNames[ENC_MAX_ELEMENTS][ENC_NAME_SIZE];
    int32_t sgValues[64];
};

// Everything the library gathers about one enclosure's sensors.
struct sSENSORS {
    uint8_t ssSlotCount;
    char ssSlotNames[ENC_MAX_ELEMENTS][ENC_NAME_SIZE];  // not filled
    _SENSOR_GROUP ssVoltages;                           // millivolts
    _SENSOR_GROUP ssFans;                               // RPM
    _SENSOR_GROUP ssPowers;                             // 1: OK
    _SENSOR_GROUP ssTemps;                              // degrees Celsius
    _SENSOR_GROUP ssBattery;                            // one value: the battery byte
};

#pragma pack(pop)

static_assert(sizeof(_HWMON_HEADER) == 4);
static_assert(sizeof(_HWMON_VOLTAGE) == 4);
static_assert(sizeof(_HWMON_INFO) == 102);

static_assert(offsetof(_HWMON_7105, hm7FanSpeed) == 4);
static_assert(offsetof(_HWMON_7105, hm7Voltages) == 6);
static_assert(offsetof(_HWMON_7105, hm7Voltages) + 2 == 8);    // +12 V measured
static_assert(offsetof(_HWMON_7105, hm7Voltages) + 14 == 20);  // +1.5 V measured
static_assert(offsetof(_HWMON_7105, hm7ControllerTemp) == 22);
static_assert(offsetof(_HWMON_7105, hm7BackplaneTemp) == 23);
static_assert(offsetof(_HWMON_7105, hm7Reserved) == 24);

static_assert(sizeof(sGUI_ENC_PROPERTY) == 64);
static_assert(offsetof(sGUI_ENC_PROPERTY, gepVendor) == 0);
static_assert(offsetof(sGUI_ENC_PROPERTY, gepProduct) == 8);
static_assert(offsetof(sGUI_ENC_PROPERTY, gepRevision) == 24);
static_assert(offsetof(sGUI_ENC_PROPERTY, gepType) == 28);
static_assert(offsetof(sGUI_ENC_PROPERTY, gepSlots) == 30);
static_assert(offsetof(sGUI_ENC_PROPERTY, gepVoltages) == 31);
static_assert(offsetof(sGUI_ENC_PROPERTY, gepFans) == 32);
static_assert(offsetof(sGUI_ENC_PROPERTY, gepPowers) == 33);
static_assert(offsetof(sGUI_ENC_PROPERTY, gepTemps) == 34);

static_assert(sizeof(_ENC_DESCRIPTOR) == 768);
static_assert(sizeof(_SENSOR_GROUP) == 1025);
static_assert(sizeof(sSENSORS) == 5894);
static_assert(offsetof(sSENSORS, ssVoltages) == 769);
static_assert(offsetof(sSENSORS, ssFans) == 1794);
static_assert(offsetof(sSENSORS, ssPowers) == 2819);
static_assert(offsetof(sSENSORS, ssTemps) == 3844);
static_assert(offsetof(sSENSORS, ssBattery) == 4869);
static_assert(offsetof(_SENSOR_GROUP, sgNames) == 1);
static_assert(offsetof(_SENSOR_GROUP, sgValues) == 769);
