// Lookup tables: the shell's command words (the S.M.A.R.T. attribute names are the library's).
#include "console/CUtility.h"

#include <strings.h>

#include <cstdio>

#include "console/CategoryTable.h"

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
    return OrvSmartAttributeName(number);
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
