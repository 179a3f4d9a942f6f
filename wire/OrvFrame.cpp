/*
 * Builds, sizes and checks the controller's frames: three header bytes, a two-byte little-endian
 * body length at bytes 3 and 4, the body from ORV_FRAME_BODY_OFFSET, and a one-byte checksum last.
 * The builders fill a caller's buffer and return its total length. get_frame_length is the
 * exchange's frame-length probe and OrvCkFrameValid checks a received frame. The command tables
 * say how long to wait and which commands answer with a status byte alone.
 */
#include "wire/OrvFrame.h"

#include <cstring>

unsigned int OrvCommandTimeOut(unsigned char cmd)
{
    // The system information read is the first request a probed device gets,
    // so an absent controller must be given up on quickly.
    if (cmd == ORV_CMD_SYSINFO || cmd == ORV_CMD_MUTE_BEEPER) {
        return ORV_TIMEOUT_SHORT_MS;
    }
    return ORV_TIMEOUT_DEFAULT_MS;
}

// The sum wraps at 256 and runs from ORV_FRAME_LENGTH_OFFSET up to the byte before the checksum,
// so the checksum byte is never summed; bytes 0xF0 and 0x20 give 0x10.
int CalCheckSum(unsigned char *frame, int frameLength)
{
    unsigned char sum = 0;
    for (int i = ORV_FRAME_LENGTH_OFFSET; i <= frameLength - 2; ++i) {
        sum = static_cast<unsigned char>(sum + frame[i]);
    }
    return sum;
}

static bool HasHeader(const unsigned char *bytes)
{
    return bytes[0] == ORV_FRAME_HEAD0 && bytes[1] == ORV_FRAME_HEAD1 && bytes[2] == ORV_FRAME_HEAD2;
}

// Returns -1 while too few bytes are in, and -2 when the header is wrong, which
// COrvStdExchange::Receive treats as not a frame. Otherwise it returns the whole frame length; the
// exchange stops calling it once a length comes back, so the rewrite below happens once.
int get_frame_length(unsigned char *bytes, int count)
{
    if (count <= ORV_FRAME_BODY_OFFSET) {
        return -1;
    }
    if (!HasHeader(bytes)) {
        return -2;
    }
    const int length = OrvFrameBodyLength(bytes);
    if (length != ORV_EXTENDED_LENGTH_MARK) {
        return length + ORV_FRAME_OVERHEAD;
    }
    // The extended length and the bytes rewritten over it must have arrived;
    // a byte that arrives later would land on top of the rewrite.
    if (count < ORV_EXTENDED_MIN_BYTES) {
        return -1;
    }
    // The extended length is 24-bit little-endian from bytes 5 to 7: 0x00, 0x00, 0x01 gives 65536.
    const int extended = bytes[5] | (bytes[6] << 8) | (bytes[7] << 16);
    std::memcpy(bytes + ORV_FRAME_BODY_OFFSET, "HTTP", 4);
    return extended + ORV_FRAME_OVERHEAD;
}

int OrvCkFrameValid(unsigned char *frame, int count)
{
    if (count < ORV_FRAME_HEADER_SIZE || !HasHeader(frame)) {
        return 0;
    }
    if (count < ORV_FRAME_BODY_OFFSET) {
        return 0;
    }
    const int length = OrvFrameBodyLength(frame);
    // Bytes beyond the announced frame are allowed; only a frame shorter than its length field
    // says is refused.
    if (count - ORV_FRAME_OVERHEAD < length) {
        return 0;
    }
    if (CalCheckSum(frame, length + ORV_FRAME_OVERHEAD) != frame[ORV_FRAME_BODY_OFFSET + length]) {
        return 0;
    }
    return 1;
}

char *AddHeader(char *frame)
{
    frame[0] = static_cast<char>(ORV_FRAME_HEAD0);
    frame[1] = static_cast<char>(ORV_FRAME_HEAD1);
    frame[2] = static_cast<char>(ORV_FRAME_HEAD2);
    return frame + 2;
}

int OrvBuildFrame(unsigned char *frame, const void *body, int bodyLen)
{
    // The body length must fit the two length bytes, so at most 0xFFFF; memmove lets the body
    // already sit inside frame.
    if (bodyLen < 0 || bodyLen > 0xFFFF || (body == nullptr && bodyLen > 0)) {
        return -1;
    }
    AddHeader(reinterpret_cast<char *>(frame));
    if (bodyLen > 0) {
        std::memmove(frame + ORV_FRAME_BODY_OFFSET, body, static_cast<size_t>(bodyLen));
    }
    frame[3] = static_cast<unsigned char>(bodyLen & 0xFF);
    frame[4] = static_cast<unsigned char>(bodyLen >> 8);
    const int total = bodyLen + ORV_FRAME_OVERHEAD;
    // Written last, after the length and body, because the sum covers every byte before it.
    frame[total - 1] = static_cast<unsigned char>(CalCheckSum(frame, total));
    return total;
}

int OrvBuildRequest(unsigned char *frame, unsigned char cmd, const void *params, int paramLen)
{
    if (paramLen < 0 || paramLen > ORV_MAX_PARAM_LEN || (params == nullptr && paramLen > 0)) {
        return -1;
    }
    AddHeader(reinterpret_cast<char *>(frame));
    if (paramLen > 0) {
        // The parameters are moved before the command byte is written, so parameters placed at the
        // body offset are not overwritten. With two parameters, the length field is 3.
        std::memmove(frame + ORV_FRAME_BODY_OFFSET + 1, params, static_cast<size_t>(paramLen));
    }
    frame[ORV_FRAME_BODY_OFFSET] = cmd;
    const int length = paramLen + 1;
    frame[3] = static_cast<unsigned char>(length & 0xFF);
    frame[4] = static_cast<unsigned char>(length >> 8);
    const int total = paramLen + ORV_REQUEST_OVERHEAD;
    frame[total - 1] = static_cast<unsigned char>(CalCheckSum(frame, total));
    return total;
}

int OrvBuildStatusReply(unsigned char *frame, unsigned char status)
{
    return OrvBuildFrame(frame, &status, 1);
}

bool OrvIsStatusReply(unsigned char cmd, const unsigned char *frame, int count)
{
    // Even a reply of status size is not taken as a status reply to the event poll.
    if (count != ORV_STATUS_REPLY_SIZE || cmd == ORV_CMD_POLL_EVENT) {
        return false;
    }
    const unsigned char body = frame[ORV_FRAME_BODY_OFFSET];
    return body >= ORV_STATUS_REPLY_FIRST && body <= ORV_STATUS_REPLY_LAST;
}

bool OrvAnswersStatusOnly(unsigned char cmd)
{
    switch (cmd) {
    case ORV_CMD_SET_SERIAL:
    case ORV_CMD_SET_VENDOR:
    case ORV_CMD_SET_MODEL:
    case ORV_CMD_CHECK_PASSWORD:
    case ORV_CMD_LOGOUT:
    case ORV_CMD_SET_MAC:
    case ORV_CMD_SET_LOGO_PAGE:
    case ORV_CMD_SET_TIME:
    case ORV_CMD_CLEAR_EVENT:
    case ORV_CMD_MUTE_BEEPER:
    case ORV_CMD_SET_BEEPER:
    case ORV_CMD_SET_PASSWORD:
    case ORV_CMD_SET_HOST_MODE:
    case ORV_CMD_SET_REBUILD_PRIORITY:
    case ORV_CMD_SET_MAX_ATA_MODE:
    case ORV_CMD_SET_TERM_PORT:
    case ORV_CMD_SET_DHCP_IP:
    case ORV_CMD_CREATE_PASSTHROUGH:
    case ORV_CMD_MODIFY_PASSTHROUGH:
    case ORV_CMD_DELETE_PASSTHROUGH:
    case ORV_CMD_IDENTIFY_DISK:
    case ORV_CMD_CREATE_RAIDSET:
    case ORV_CMD_DELETE_RAIDSET:
    case ORV_CMD_EXPAND_RAIDSET:
    case ORV_CMD_ACTIVATE_RAIDSET:
    case ORV_CMD_CREATE_HOTSPARE:
    case ORV_CMD_DELETE_HOTSPARE:
    case ORV_CMD_OFFLINE_RAIDSET:
    case ORV_CMD_CREATE_VOLSET:
    case ORV_CMD_MODIFY_VOLSET:
    case ORV_CMD_DELETE_VOLSET:
    case ORV_CMD_START_CHECK:
    case ORV_CMD_STOP_CHECK:
    case ORV_CMD_CREATE_VOLSET_R5060:
    case ORV_CMD_SET_UNIT_SERIAL:
        return true;
    default:
        return false;
    }
}
