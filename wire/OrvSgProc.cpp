/*
 * Parses and formats the SCSI generic driver's two line lists. OrvSgProcEntry pairs line n of the
 * devices text with line n of the device_strs text. OrvSgIsDriverController tests the parsed
 * entry, and the two line builders write entries in the tab-separated layout the parser reads.
 */
#include "wire/OrvSgProc.h"

#include <cstdio>
#include <cstring>

namespace {

// Line n of text without its line end; false when the text has fewer lines.
bool NthLine(const std::string &text, int n, std::string &line)
{
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            return false;
        }
        start = end + 1;
    }
    // A text ending in a line end has no empty line after it: for "a\nb\n", n = 2 leaves start at
    // 4, the text size, and gives false.
    if (start >= text.size()) {
        return false;
    }
    const size_t end = text.find('\n', start);
    line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

}  // namespace

bool OrvSgProcEntry(const std::string &devices, const std::string &deviceStrs, int n, sSG_DEVICE_ENTRY &entry)
{
    // Reset first, so a false return or a short scan leaves the defaults: -1 addresses, 0 counts,
    // not complete.
    entry = sSG_DEVICE_ENTRY{};
    std::string numbers;
    if (n < 0 || !NthLine(deviceStrs, n, entry.sgdStrings) || !NthLine(devices, n, numbers)) {
        return false;
    }
    const int fields = std::sscanf(numbers.c_str(), "%d%d%d%d%d%d%d%d%d", &entry.sgdHost, &entry.sgdChannel,
                                   &entry.sgdId, &entry.sgdLun, &entry.sgdType, &entry.sgdOpens, &entry.sgdQueueDepth,
                                   &entry.sgdBusy, &entry.sgdOnline);
    // sscanf gives fewer than 9 on a short line (EOF on an empty one); the entry is still
    // returned, so later device numbers keep their own lines.
    entry.sgdComplete = fields == 9;
    return true;
}

bool OrvSgIsDriverController(const sSG_DEVICE_ENTRY &entry)
{
    // The size minus one drops the terminator, so the five vendor characters are compared as a
    // prefix.
    const size_t vendorLen = sizeof ORV_SG_CONTROLLER_VENDOR - 1;
    return entry.sgdComplete && entry.sgdStrings.compare(0, vendorLen, ORV_SG_CONTROLLER_VENDOR) == 0 &&
           entry.sgdId == ORV_SG_CONTROLLER_ID && entry.sgdType == ORV_SG_CONTROLLER_TYPE && entry.sgdOnline == 1;
}

std::string OrvSgDevicesLine(const sSG_DEVICE_ENTRY &entry)
{
    char line[160];
    std::snprintf(line, sizeof line, "%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", entry.sgdHost, entry.sgdChannel,
                  entry.sgdId, entry.sgdLun, entry.sgdType, entry.sgdOpens, entry.sgdQueueDepth, entry.sgdBusy,
                  entry.sgdOnline);
    return line;
}

std::string OrvSgDeviceStrsLine(const std::string &vendor, const std::string &product, const std::string &revision)
{
    // The driver pads vendor to 8, product to 16 and revision to 4 characters.
    char line[160];
    std::snprintf(line, sizeof line, "%-8.8s\t%-16.16s\t%-4.4s\n", vendor.c_str(), product.c_str(), revision.c_str());
    return line;
}
