// A simulated controller presenting itself as an in-band SCSI processor
// device: INQUIRY names it "RaidCtrl" "In Band Device"; request frames come in
// WRITE BUFFER (without their header), reply frames go out in READ BUFFER
// (without their header, padded), and a refusal is a CHECK CONDITION whose
// additional sense code is the controller's status.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "sim/host/SimScsiDevice.h"
#include "sim/host/SimUnit.h"

class CSimInbandDevice : public CSimSgDevice {
public:
    CSimInbandDevice(CSimUnit &unit, sSG_DEVICE_ENTRY entry);

    // A processor device at SCSI id 0, not the kernel driver's id.
    static sSG_DEVICE_ENTRY DeviceEntry(int host);

protected:
    void Execute(sg_io_hdr_t *hdr) override;

private:
    void WriteBuffer(sg_io_hdr_t *hdr);
    void ReadBuffer(sg_io_hdr_t *hdr);
    void StreamOut(sg_io_hdr_t *hdr);
    // Gives the controller's reply to a request: data in, or the status.
    void Reply(sg_io_hdr_t *hdr, unsigned char cmd, const std::vector<uint8_t> &frame, bool withData);

    CSimUnit &unit;
    std::deque<uint8_t> stream;  // reply to streamed requests, without its header
};
