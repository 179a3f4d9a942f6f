/*
 * Maps each shell command word to its category code, which CUtility::getCatCode looks up ignoring
 * case.
 */
#include "console/CategoryTable.h"

const CategoryRow CAT[13] = {
    {CAT_MAIN, "main"}, {CAT_SET, "set"},     {CAT_RSF, "rsf"},   {CAT_VSF, "vsf"},   {CAT_DISK, "disk"},
    {CAT_SYS, "sys"},   {CAT_EVENT, "event"}, {CAT_HW, "hw"},     {CAT_EXIT, "exit"}, {CAT_NET, "net"},
    {CAT_MAIL, "mail"}, {CAT_SNMP, "snmp"},   {CAT_TEST, "test"},
};
