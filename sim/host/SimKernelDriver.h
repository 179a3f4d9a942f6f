// The controller's kernel driver in front of one simulated controller, as a
// device of the SCSI generic driver: it takes the 1060-byte driver messages
// in WRITE BUFFER and READ BUFFER requests, passes the request bytes to the
// controller and hands its reply bytes back in pieces of varying size, some
// polls finding nothing yet, as a real driver does.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "sim/engine/SimFrameAssembler.h"
#include "sim/host/SimScsiDevice.h"
#include "sim/host/SimUnit.h"
#include "transport/OrvHost.h"
#include "wire/OrvSgWire.h"

class CSimKernelDriver : public CSimSgDevice {
public:
    // clock: where delayed replies take their time from (the host's clock).
    // seed: the sequence of piece sizes, so a run can be repeated.
    CSimKernelDriver(CSimUnit &unit, COrvHost &clock, sSG_DEVICE_ENTRY entry, uint32_t seed);

    // The controller's listing: vendor "Orvan", SCSI id 16, type processor, online.
    static sSG_DEVICE_ENTRY ControllerEntry(int host);

    // Reply bytes that have arrived and are not yet read.
    size_t Unread() const { return arrived.size(); }

protected:
    void Execute(sg_io_hdr_t *hdr) override;

private:
    struct Pending {
        uint64_t dueMicros;
        std::vector<uint8_t> bytes;
    };
    void Write(const _ORVMSR_MESSAGE &message, sg_io_hdr_t *hdr);
    void Read(sg_io_hdr_t *hdr);
    void Arrive();
    size_t NextPieceSize();

    CSimUnit &unit;
    COrvHost &clock;
    CSimFrameAssembler assembler;
    std::deque<uint8_t> arrived;
    std::vector<Pending> pending;  // in due order
    size_t pieceLimit = ORVMSR_MAX_WRITE;
    std::minstd_rand pieces;
};
