// Lookup tables: S.M.A.R.T. attribute names and the shell's command words.
#include "console/CUtility.h"

#include <strings.h>

#include <cstdio>

#include "console/CategoryTable.h"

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

uint64_t CUtility::MakeUint64(uint32_t low, uint32_t high)
{
    return (static_cast<uint64_t>(high) << 32) | low;
}

char *CUtility::itoa(int value, char *buffer, int)
{
    snprintf(buffer, 12, "%d", value);
    return buffer;
}

const char *CUtility::FoundAttrString(uint32_t number)
{
    for (const SmartAttribute *row = SmartAttTable; row->name != nullptr; ++row) {
        if ((row->number & 0xFF) == (number & 0xFF)) {
            return row->name;
        }
    }
    return nullptr;
}

int CUtility::getCatCode(const char *word)
{
    for (const CategoryRow &row : CAT) {
        if (strcasecmp(row.word, word) == 0) {
            return row.code;
        }
    }
    return -1;
}
