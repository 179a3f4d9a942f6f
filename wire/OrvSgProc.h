// The SCSI generic driver's device list: /proc/scsi/sg/devices (nine integers
// per device) and /proc/scsi/sg/device_strs (vendor, product and revision
// texts per device), one line per sg device in device-number order.
#pragma once

#include <string>

constexpr char ORV_SG_PROC_DEVICES[] = "/proc/scsi/sg/devices";
constexpr char ORV_SG_PROC_DEVICE_STRS[] = "/proc/scsi/sg/device_strs";

// What the kernel driver's controllers show in the list.
constexpr char ORV_SG_CONTROLLER_VENDOR[] = "Orvan";
constexpr int ORV_SG_CONTROLLER_ID = 16;
constexpr int ORV_SG_CONTROLLER_TYPE = 3;  // processor

struct sSG_DEVICE_ENTRY {
    int sgdHost = -1;
    int sgdChannel = -1;
    int sgdId = -1;
    int sgdLun = -1;
    int sgdType = -1;
    int sgdOpens = 0;
    int sgdQueueDepth = 0;
    int sgdBusy = 0;
    int sgdOnline = 0;
    bool sgdComplete = false;  // the devices line held all nine integers
    std::string sgdStrings;    // the device_strs line, without its line end
};

// The entry of sg device n, the files read line by line in step; false when
// either file has no line n. A devices line without nine integers gives an
// entry that is not complete (and never qualifies) without upsetting the
// lines after it.
bool OrvSgProcEntry(const std::string &devices, const std::string &deviceStrs, int n, sSG_DEVICE_ENTRY &entry);

// A controller behind the kernel driver: vendor text beginning "Orvan", SCSI
// id 16, device type processor, online.
bool OrvSgIsDriverController(const sSG_DEVICE_ENTRY &entry);

// The two lines of an entry as the driver lists them, each with its line end.
std::string OrvSgDevicesLine(const sSG_DEVICE_ENTRY &entry);
std::string OrvSgDeviceStrsLine(const std::string &vendor, const std::string &product, const std::string &revision);
