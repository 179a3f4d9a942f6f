// The command words of the shell and their category codes.
#pragma once

#include <cstdint>

enum CategoryCode : int32_t {
    CAT_MAIN = 1,
    CAT_SET = 2,
    CAT_RSF = 3,
    CAT_VSF = 4,
    CAT_DISK = 5,
    CAT_SYS = 6,
    CAT_EVENT = 7,
    CAT_HW = 8,
    CAT_EXIT = 9,
    CAT_NET = 10,
    CAT_MAIL = 11,
    CAT_SNMP = 12,
    CAT_TEST = 13,
};

struct CategoryRow {
    int32_t code;
    const char *word;
};

extern const CategoryRow CAT[13];
