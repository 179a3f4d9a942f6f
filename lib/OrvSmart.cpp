/*
 * Decodes the fixed attribute slots of a S.M.A.R.T. data page, pairing each slot with the same
 * slot of the threshold page and naming it from SmartAttTable. Slots whose number has no name are
 * dropped. Two small checks complete it: a running self-test, read from the status nibble, and the
 * rule that an attribute is failing when its value is at or below its threshold.
 */
#include "lib/OrvSmart.h"

#include "wire/records/SmartRecords.h"

// The lookup walks the table linearly until the null name, so row order (253 after 254) does not
// matter. The 0 row only ends the walk.
const SmartAttribute SmartAttTable[] = {
    {1, "Raw Read Error Rate"},
    {2, "Throughput Performance"},
    {3, "Spin Up Time"},
    {4, "Start/Stop Count"},
    {5, "Reallocated Sector Count"},
    {7, "Seek Error Rate"},
    {8, "Seek Time Performance"},
    {9, "Power-on Hours Count"},
    {10, "Spin Retry Count"},
    {11, "Calibration Retry Count"},
    {12, "Device Power Cycle Count"},
    {192, "Power-off Retract Count"},
    {193, "Load Cycle Count"},
    {194, "Temperature"},
    {196, "Reallocation Event Count"},
    {197, "Current Pending Sector Count"},
    {198, "Off-line Scan Uncorrectable Sector Count"},
    {199, "Ultra DMA CRC Error Count"},
    {254, "Timeout Count"},
    {253, "Media Error Count"},
    {0, nullptr},
};

const char *OrvSmartAttributeName(uint32_t number)
{
    for (const SmartAttribute *row = SmartAttTable; row->name != nullptr; ++row) {
        // Only the low 8 bits are compared. For example, 0x1C2 matches 194, "Temperature".
        if ((row->number & 0xFF) == (number & 0xFF)) {
            return row->name;
        }
    }
    return nullptr;
}

std::vector<OrvSmartAttribute> OrvSmartAttributes(const uint8_t *data, const uint8_t *thresholds)
{
    std::vector<OrvSmartAttribute> attributes;
    for (int i = 0; i < SMART_ENTRIES; ++i) {
        const uint8_t *entry = data + SMART_ENTRY_FIRST + i * SMART_ENTRY_SIZE;
        OrvSmartAttribute attribute;
        attribute.id = entry[0];
        attribute.name = OrvSmartAttributeName(attribute.id);
        if (attribute.name == nullptr) {
            continue;
        }
        attribute.flags = static_cast<uint16_t>(entry[1] | (entry[2] << 8));
        attribute.value = entry[3];
        attribute.worst = entry[4];
        // The six raw bytes, entry[5] to entry[10], are little-endian. Starting at b=5 puts
        // entry[10] in the most significant position, so bytes 10 00 00 00 00 00 give 16.
        for (int b = 5; b >= 0; --b) {
            attribute.raw = (attribute.raw << 8) | entry[5 + b];
        }
        // In the threshold page, the threshold is the byte right after the attribute number in the
        // same slot.
        attribute.threshold = thresholds[SMART_ENTRY_FIRST + i * SMART_ENTRY_SIZE + 1];
        attributes.push_back(attribute);
    }
    return attributes;
}

bool OrvSmartSelfTestRunning(const uint8_t *data)
{
    return (data[SMART_SELF_TEST_STATUS] & 0xF0) == 0xF0;
}

bool OrvSmartAttributeFailing(const OrvSmartAttribute &attribute)
{
    // A value equal to its threshold counts as failing. For example, value 10 with threshold 10
    // returns true.
    return attribute.value <= attribute.threshold;
}
