/*
 * Simulates the controller's driver on SG_IO. Write feeds message bytes to the frame assembler and
 * queues each frame's reply with the time it is due. Arrive moves due replies into arrived. Read
 * hands out arrived bytes in pieces whose sizes come from the seeded generator. The clear codes
 * drop the arrived replies or the partly assembled request.
 */
#include "sim/host/SimKernelDriver.h"

#include <algorithm>
#include <cstring>

namespace {

// One poll in this many finds nothing even when reply bytes are there.
constexpr uint32_t kEmptyPollEvery = 8;

}  // namespace

CSimKernelDriver::CSimKernelDriver(CSimUnit &unitRef, COrvHost &clockRef, sSG_DEVICE_ENTRY entry, uint32_t seed)
    : CSimSgDevice(std::move(entry), ORV_SG_CONTROLLER_VENDOR, unitRef.Model().identity.model, "1.0"), unit(unitRef),
      clock(clockRef), pieces(seed == 0 ? 1 : seed)
{}

sSG_DEVICE_ENTRY CSimKernelDriver::ControllerEntry(int host)
{
    return SimSgEntry(host, 0, ORV_SG_CONTROLLER_ID, 0, ORV_SG_CONTROLLER_TYPE);
}

void CSimKernelDriver::Execute(sg_io_hdr_t *hdr)
{
    const uint32_t code = OrvMsrCdbControlCode(hdr->cmdp, hdr->cmd_len);
    if (code == 0) {
        CheckCondition(hdr, SIM_SENSE_ILLEGAL_REQUEST, SIM_ASC_INVALID_OPCODE);
        return;
    }
    auto *message = static_cast<_ORVMSR_MESSAGE *>(hdr->dxferp);
    // Besides a known code in the CDB, the message must fill the transfer exactly, travel in the
    // code's direction, have a valid header and repeat the same code.
    if (hdr->dxfer_len != sizeof(_ORVMSR_MESSAGE) || hdr->dxfer_direction != OrvMsrDirection(code) ||
        !OrvMsrHeaderValid(*message) || message->msgControlCode != code) {
        CheckCondition(hdr, SIM_SENSE_ILLEGAL_REQUEST, SIM_ASC_INVALID_FIELD);
        return;
    }
    switch (code) {
    case ORVMSR_WRITE_DATA:
        Write(*message, hdr);
        return;
    case ORVMSR_READ_DATA:
        Read(hdr);
        return;
    case ORVMSR_CLEAR_READ:
        // Replies already due are moved in first and so are dropped with the rest; replies still
        // pending survive the clear.
        Arrive();
        arrived.clear();
        break;
    case ORVMSR_CLEAR_WRITE:
        assembler.Reset();
        break;
    default:
        break;
    }
    Good(hdr);
}

void CSimKernelDriver::Write(const _ORVMSR_MESSAGE &message, sg_io_hdr_t *hdr)
{
    if (message.msgLength < 0 || message.msgLength > ORVMSR_MAX_WRITE) {
        CheckCondition(hdr, SIM_SENSE_ILLEGAL_REQUEST, SIM_ASC_INVALID_FIELD);
        return;
    }
    assembler.Push(message.msgData, static_cast<size_t>(message.msgLength));
    std::vector<uint8_t> frame;
    while (assembler.Next(frame)) {
        sSimReply reply = unit.Process(frame);
        if (reply.frame.empty()) {
            continue;
        }
        Pending item{clock.NowMicros() + reply.HoldMicros(), {}};
        for (int copy = 0; copy < reply.copies; ++copy) {
            item.bytes.insert(item.bytes.end(), reply.frame.begin(), reply.frame.end());
        }
        // The latest reply sets the piece limit for every read that follows, and 0 means a whole
        // message.
        pieceLimit = reply.pieceBytes == 0 ? ORVMSR_MAX_WRITE : std::min<size_t>(reply.pieceBytes, ORVMSR_MAX_WRITE);
        // upper_bound puts an item after others with the same due time, so replies due together
        // come out in the order they were written.
        const auto at = std::upper_bound(pending.begin(), pending.end(), item.dueMicros,
                                         [](uint64_t due, const Pending &p) { return due < p.dueMicros; });
        pending.insert(at, std::move(item));
    }
    Good(hdr);
}

void CSimKernelDriver::Arrive()
{
    const uint64_t now = clock.NowMicros();
    size_t done = 0;
    while (done < pending.size() && pending[done].dueMicros <= now) {
        arrived.insert(arrived.end(), pending[done].bytes.begin(), pending[done].bytes.end());
        ++done;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(done));
}

size_t CSimKernelDriver::NextPieceSize()
{
    // Each call draws twice, and a first draw divisible by 8 gives an empty poll.
    if (pieces() % kEmptyPollEvery == 0) {
        return 0;
    }
    // Mostly small pieces, now and then as much as a message holds.
    const uint32_t draw = static_cast<uint32_t>(pieces());
    // For example, with pieceLimit 100 and a draw of 257, 257 % 4 is 1, so the size is 1 + 257 %
    // 100 = 58.
    const size_t size = draw % 4 == 0 ? pieceLimit : 1 + draw % std::min<size_t>(pieceLimit, 300);
    return std::min(size, pieceLimit);
}

void CSimKernelDriver::Read(sg_io_hdr_t *hdr)
{
    Arrive();
    auto *message = static_cast<_ORVMSR_MESSAGE *>(hdr->dxferp);
    // No draw is made while nothing has arrived, so the piece sequence advances only on polls that
    // could return bytes.
    const size_t count = std::min(arrived.empty() ? 0 : NextPieceSize(), arrived.size());
    std::copy_n(arrived.begin(), count, message->msgData);
    arrived.erase(arrived.begin(), arrived.begin() + static_cast<long>(count));
    message->msgLength = static_cast<int32_t>(count);
    message->msgReturnCode = 0;
    Good(hdr);
}
