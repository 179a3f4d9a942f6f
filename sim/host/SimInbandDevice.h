// A simulated controller presenting itself as an in-band SCSI processor
// device: INQUIRY names it "RaidCtrl" "In Band Device"; request frames come in
// WRITE BUFFER (without their header), reply frames go out in READ BUFFER
// (without their header, padded), and a refusal is a CHECK CONDITION whose
// additional sense code is the controller's status. A WRITE BUFFER or READ
// BUFFER that carries a request completes once the controller has answered
// (its answer time on the host's clock), or ends as timed out when that is
// longer than the request allows; the reply to a streamed request is read
// back as zeros until it is there.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "sim/host/SimScsiDevice.h"
#include "sim/host/SimUnit.h"
#include "transport/OrvHost.h"

class CSimInbandDevice : public CSimSgDevice {
public:
    // clock: the host's clock and sleeps, which the answer time takes.
    CSimInbandDevice(CSimUnit &unit, sSG_DEVICE_ENTRY entry, COrvHost &clock);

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
    // Waits out the reply's hold within the request's time-out; false (the
    // request timed out) when the hold is longer.
    bool Hold(sg_io_hdr_t *hdr, const sSimReply &reply);

    CSimUnit &unit;
    COrvHost &clock;
    std::deque<uint8_t> stream;    // reply to streamed requests, without its header
    uint64_t streamDueMicros = 0;  // when the reply in stream is there
};
