/*
 * Carries controller frames in SCSI buffer commands. WriteBuffer rebuilds a request frame by
 * putting the frame head before the WRITE BUFFER data and passes it to the unit. ReadBuffer builds
 * a one-command request from CDB bytes 5 and 6. Hold spends the answer's time on the host's clock,
 * and then Reply maps the unit's answer onto the SG_IO status. A streamed request leaves its reply
 * body in stream with a due time, and READ BUFFERs for ORV_CMD_HTTP_PIECE drain it.
 */
#include "sim/host/SimInbandDevice.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "wire/OrvFrame.h"
#include "wire/OrvSgWire.h"
#include "wire/OrvStatusCodes.h"

namespace {

bool IsCdb(const sg_io_hdr_t *hdr, unsigned char opcode)
{
    // Both buffer commands share this 10-byte CDB form; any other value in bytes 1, 2, 7 or 8
    // makes the request an invalid opcode.
    return hdr->cmd_len == ORV_SG_CDB10_SIZE && hdr->cmdp[0] == opcode && hdr->cmdp[1] == 0x01 &&
           hdr->cmdp[2] == 0xF0 && hdr->cmdp[7] == 0x08 && hdr->cmdp[8] == 0x00;
}

}  // namespace

CSimInbandDevice::CSimInbandDevice(CSimUnit &unitRef, sSG_DEVICE_ENTRY entry, COrvHost &clockRef)
    : CSimSgDevice(std::move(entry), "RaidCtrl", "In Band Device", "1.0"), unit(unitRef), clock(clockRef)
{}

bool CSimInbandDevice::Hold(sg_io_hdr_t *hdr, const sSimReply &reply)
{
    if (reply.frame.empty()) {
        return true;  // no answer at all: Reply times the request out
    }
    const uint64_t hold = reply.HoldMicros();
    // The time-out is in milliseconds, and 0 sets no limit; a 3 ms time-out allows 3000 us.
    const uint64_t limit = hdr->timeout == 0 ? UINT64_MAX : static_cast<uint64_t>(hdr->timeout) * 1000;
    // The request's own wait, on the host's clock (a virtual one passes at once).
    const uint64_t wait = std::min({hold, limit, static_cast<uint64_t>(UINT32_MAX)});
    if (wait > 0) {
        clock.Sleep(static_cast<unsigned int>(wait));
    }
    if (hold > limit) {
        hdr->host_status = SIM_DID_TIME_OUT;
        return false;
    }
    return true;
}

sSG_DEVICE_ENTRY CSimInbandDevice::DeviceEntry(int host)
{
    return SimSgEntry(host, 0, 0, 0, ORV_INQUIRY_PROCESSOR);
}

void CSimInbandDevice::Execute(sg_io_hdr_t *hdr)
{
    // The length is checked before the command, so any request other than INQUIRY with a different
    // transfer length is an invalid field, whatever its opcode.
    if (hdr->dxfer_len != ORV_INBAND_TRANSFER) {
        CheckCondition(hdr, SIM_SENSE_ILLEGAL_REQUEST, SIM_ASC_INVALID_FIELD);
    } else if (IsCdb(hdr, SCSI_OP_WRITE_BUFFER) && hdr->dxfer_direction == SG_DXFER_TO_DEV) {
        WriteBuffer(hdr);
    } else if (IsCdb(hdr, SCSI_OP_READ_BUFFER) && hdr->dxfer_direction == SG_DXFER_FROM_DEV) {
        ReadBuffer(hdr);
    } else {
        CheckCondition(hdr, SIM_SENSE_ILLEGAL_REQUEST, SIM_ASC_INVALID_OPCODE);
    }
}

void CSimInbandDevice::Reply(sg_io_hdr_t *hdr, unsigned char cmd, const std::vector<uint8_t> &frame, bool withData)
{
    if (frame.empty()) {
        // The controller did not answer: the request times out.
        hdr->host_status = SIM_DID_TIME_OUT;
        return;
    }
    auto *bytes = const_cast<uint8_t *>(frame.data());
    const int count = static_cast<int>(frame.size());
    // A refusing status becomes the additional sense code. An accepted status reply to a read
    // still goes on to deliver its bytes as data.
    if (OrvIsStatusReply(cmd, bytes, count)) {
        const uint8_t status = frame[ORV_FRAME_BODY_OFFSET];
        if (status != GUI_OK) {
            CheckCondition(hdr, SIM_SENSE_ILLEGAL_REQUEST, status);
            return;
        }
        if (!withData) {
            Good(hdr);
            return;
        }
    }
    if (withData) {
        std::vector<uint8_t> data(frame.begin() + ORV_FRAME_HEADER_SIZE, frame.end());
        data.resize(ORV_INBAND_TRANSFER, 0);
        DataIn(hdr, data.data(), data.size());
    }
    Good(hdr);
}

void CSimInbandDevice::WriteBuffer(sg_io_hdr_t *hdr)
{
    const std::vector<uint8_t> data = DataOut(hdr);
    // The first two data bytes give the body length, low byte first; a body of 0, or one longer
    // than the data sent, is refused.
    const int bodyLength = data[0] | data[1] << 8;
    const size_t frameLength = static_cast<size_t>(bodyLength) + ORV_FRAME_OVERHEAD;
    if (bodyLength == 0 || frameLength - ORV_FRAME_HEADER_SIZE > data.size()) {
        CheckCondition(hdr, SIM_SENSE_ILLEGAL_REQUEST, SIM_ASC_INVALID_FIELD);
        return;
    }
    std::vector<uint8_t> frame = {ORV_FRAME_HEAD0, ORV_FRAME_HEAD1, ORV_FRAME_HEAD2};
    frame.insert(frame.end(), data.begin(), data.begin() + static_cast<long>(frameLength - ORV_FRAME_HEADER_SIZE));
    const unsigned char cmd = OrvFrameCommand(frame.data());
    const OrvInbandClass kind = OrvInbandClassify(cmd);
    // Only writes and streamed requests come this way; reads come in READ BUFFER.
    if (kind != OrvInbandClass::Write && kind != OrvInbandClass::Streamed) {
        CheckCondition(hdr, SIM_SENSE_ILLEGAL_REQUEST, GUI_UNSUPPORTED_COMMAND);
        return;
    }
    const sSimReply reply = unit.Process(frame);
    if (kind == OrvInbandClass::Streamed) {
        // The reply to a streamed request waits for the READ BUFFERs that follow;
        // pieces that complete nothing get no reply yet.
        if (reply.frame.empty()) {
            Good(hdr);
            return;
        }
        if (OrvIsStatusReply(cmd, const_cast<uint8_t *>(reply.frame.data()), static_cast<int>(reply.frame.size()))) {
            if (Hold(hdr, reply)) {
                Reply(hdr, cmd, reply.frame, false);
            }
            return;
        }
        // The body is appended after any body not yet read back. This WRITE BUFFER ends at once
        // without waiting, and the due time below holds the bytes back instead.
        stream.insert(stream.end(), reply.frame.begin() + ORV_FRAME_HEADER_SIZE, reply.frame.end());
        streamDueMicros = clock.NowMicros() + reply.HoldMicros();
        Good(hdr);
        return;
    }
    if (Hold(hdr, reply)) {
        Reply(hdr, cmd, reply.frame, false);
    }
}

void CSimInbandDevice::StreamOut(sg_io_hdr_t *hdr)
{
    std::vector<uint8_t> data(ORV_INBAND_TRANSFER, 0);
    // Zeros until the controller has answered.
    const size_t count = clock.NowMicros() < streamDueMicros ? 0 : std::min(stream.size(), data.size());
    std::copy_n(stream.begin(), count, data.begin());
    stream.erase(stream.begin(), stream.begin() + static_cast<long>(count));
    DataIn(hdr, data.data(), data.size());
    Good(hdr);
}

void CSimInbandDevice::ReadBuffer(sg_io_hdr_t *hdr)
{
    const unsigned char cmd = hdr->cmdp[6];
    if (cmd == ORV_CMD_HTTP_PIECE) {
        StreamOut(hdr);
        return;
    }
    if (OrvInbandClassify(cmd) != OrvInbandClass::Read) {
        CheckCondition(hdr, SIM_SENSE_ILLEGAL_REQUEST, GUI_UNSUPPORTED_COMMAND);
        return;
    }
    const unsigned char param = hdr->cmdp[5];
    // The buffer has room for the request with one parameter byte. It is then shrunk to the length
    // built, which leaves the parameter out for commands that do not name it.
    std::vector<uint8_t> frame(ORV_REQUEST_OVERHEAD + 1);
    const int length = OrvBuildRequest(frame.data(), cmd, &param, OrvInbandReadNamesParam(cmd) ? 1 : 0);
    frame.resize(static_cast<size_t>(length));
    const sSimReply reply = unit.Process(frame);
    if (Hold(hdr, reply)) {
        Reply(hdr, cmd, reply.frame, true);
    }
}
