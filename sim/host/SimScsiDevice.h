// A device of the simulated SCSI generic driver: what it lists in
// /proc/scsi/sg/devices and device_strs, and how it answers SG_IO requests.
// The kernel driver's controllers, in-band controller devices and the disks
// and drives that are no controller at all are all devices of this kind.
#pragma once

#include <scsi/sg.h>

#include <cstdint>
#include <string>
#include <vector>

#include "wire/OrvSgProc.h"

// SCSI sense keys and host statuses the simulated devices give.
constexpr uint8_t SIM_SENSE_ILLEGAL_REQUEST = 0x05;
constexpr uint8_t SIM_ASC_INVALID_OPCODE = 0x20;
constexpr uint8_t SIM_ASC_INVALID_FIELD = 0x24;
constexpr unsigned short SIM_DID_TIME_OUT = 0x03;

class CSimSgDevice {
public:
    CSimSgDevice(sSG_DEVICE_ENTRY entry, std::string vendor, std::string product, std::string revision);
    virtual ~CSimSgDevice() = default;
    CSimSgDevice(const CSimSgDevice &) = delete;
    CSimSgDevice &operator=(const CSimSgDevice &) = delete;

    // One SG_IO request: 0 with the request's status fields set, or -1 with
    // errno for a header the SCSI generic driver itself refuses.
    int ScsiIo(sg_io_hdr_t *hdr);

    const sSG_DEVICE_ENTRY &Entry() const { return entry; }
    std::string DevicesLine() const { return OrvSgDevicesLine(entry); }
    std::string DeviceStrsLine() const { return OrvSgDeviceStrsLine(vendor, product, revision); }
    uint64_t Requests() const { return requests; }

protected:
    // A request whose header the driver accepted; INQUIRY has been answered
    // already. The default refuses every other command.
    virtual void Execute(sg_io_hdr_t *hdr);

    // Request outcomes.
    static void Good(sg_io_hdr_t *hdr);
    static void CheckCondition(sg_io_hdr_t *hdr, uint8_t senseKey, uint8_t asc);
    // Copies reply data into the request's buffer (at most dxfer_len bytes)
    // and sets resid.
    static void DataIn(sg_io_hdr_t *hdr, const uint8_t *data, size_t length);
    // The request's outgoing data.
    static std::vector<uint8_t> DataOut(const sg_io_hdr_t *hdr);

private:
    void Inquiry(sg_io_hdr_t *hdr);

    sSG_DEVICE_ENTRY entry;
    std::string vendor;
    std::string product;
    std::string revision;
    uint64_t requests = 0;
};

// A device that is no controller: a disk, an optical drive, an Orvan volume.
// It answers INQUIRY and refuses every other command.
class CSimPlainDevice : public CSimSgDevice {
public:
    using CSimSgDevice::CSimSgDevice;
};

// A devices-list entry with the given SCSI address, type and online flag.
sSG_DEVICE_ENTRY SimSgEntry(int host, int channel, int id, int lun, int type, int online = 1);
