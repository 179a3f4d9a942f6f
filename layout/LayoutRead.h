// Reads a controller's whole layout through the library. Reads only: nothing
// here changes the controller.
#pragma once

#include <string>
#include <vector>

#include "layout/LayoutModel.h"
#include "lib/COrvlib.h"

// 0 with the layout filled, or the status of the read that failed with
// `what` naming it.
uint32_t LayoutReadController(COrvlib &lib, CLayout &out, std::string &what);

// The settings orvlayout manages: section, key, the values it takes (for the
// file's comments and the manual) and whether the value is text.
struct CLayoutSettingInfo {
    enum class Kind {
        Number,
        Address,
        Text
    };
    const char *section;
    const char *key;
    const char *values;  // what the values mean, for the file's comments
    Kind kind;
    int minimum;  // numbers: the range; texts: 0 and the longest value the controller keeps
    int maximum;
};
const std::vector<CLayoutSettingInfo> &LayoutSettingTable();
const CLayoutSettingInfo *LayoutFindSetting(const std::string &section, const std::string &key);
