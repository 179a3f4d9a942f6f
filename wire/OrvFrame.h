// The controller's framed message protocol: one definition of the frame, its
// checksum, the command codes and the reply tests, shared by the library (which
// builds requests and reads replies) and the simulated controller (which reads
// requests and builds replies).
//
// Frame: 5E 01 61 | L (16-bit little-endian) | L body bytes | checksum.
// In a request the body is the command code followed by its parameter bytes.
// The checksum is the low 8 bits of the sum of the two length bytes and the body.
#pragma once

#include <cstdint>

constexpr unsigned char ORV_FRAME_HEAD0 = 0x5E;
constexpr unsigned char ORV_FRAME_HEAD1 = 0x01;
constexpr unsigned char ORV_FRAME_HEAD2 = 0x61;

constexpr int ORV_FRAME_HEADER_SIZE = 3;    // 5E 01 61
constexpr int ORV_FRAME_LENGTH_OFFSET = 3;  // L, low byte first
constexpr int ORV_FRAME_BODY_OFFSET = 5;    // command code of a request, body of a reply
constexpr int ORV_FRAME_OVERHEAD = 6;       // header, length field and checksum
constexpr int ORV_REQUEST_OVERHEAD = 7;     // the same plus the command code
constexpr int ORV_STATUS_REPLY_SIZE = 7;    // a reply whose body is one status byte

// The length field counts the command code too, so at most 65534 parameter bytes.
constexpr int ORV_MAX_PARAM_LEN = 0xFFFF - 1;

// Request and reply buffers of one exchange.
constexpr int ORV_EXCHANGE_BUFFER_SIZE = 0x30000;  // 196608

// Extended-length reply (raw HTTP pass-through only): both length bytes 0xFF,
// the frame length N + 6 is in the 24 bits at offsets 5..7, and the receiver
// overwrites offsets 5..8 with "HTTP". The probe needs those four bytes present.
constexpr int ORV_EXTENDED_LENGTH_MARK = 0xFFFF;
constexpr int ORV_EXTENDED_MIN_BYTES = 9;

// Status replies: a one-byte body in this range, except in answer to
// ORV_CMD_POLL_EVENT whose one-byte body is always data.
constexpr unsigned char ORV_STATUS_REPLY_FIRST = 0x41;
constexpr unsigned char ORV_STATUS_REPLY_LAST = 0x54;

// Command codes (byte 5 of a request).
enum OrvCommandCode : unsigned char {
    ORV_CMD_SET_SERIAL = 0x10,
    ORV_CMD_SET_VENDOR = 0x11,
    ORV_CMD_SET_MODEL = 0x12,
    ORV_CMD_IDENTIFY = 0x13,
    ORV_CMD_CHECK_PASSWORD = 0x14,
    ORV_CMD_LOGOUT = 0x15,
    ORV_CMD_HTTP_PIECE = 0x16,  // only inside a raw pass-through buffer
    ORV_CMD_SET_MAC = 0x17,
    ORV_CMD_SET_LOGO_PAGE = 0x18,
    ORV_CMD_POLL_EVENT = 0x19,
    ORV_CMD_GET_EVENT = 0x1A,
    ORV_CMD_HWMON = 0x1B,
    ORV_CMD_SMART = 0x1C,
    ORV_CMD_SET_TIME = 0x1D,
    ORV_CMD_SNMP = 0x1E,
    ORV_CMD_MEMORY_CHANNEL = 0x1F,  // setup pages, firmware blocks, raid/volume maps
    ORV_CMD_RAIDSET_INFO = 0x20,
    ORV_CMD_VOLSET_INFO = 0x21,
    ORV_CMD_DRIVE_INFO = 0x22,
    ORV_CMD_SYSINFO = 0x23,
    ORV_CMD_CLEAR_EVENT = 0x24,
    ORV_CMD_MUTE_BEEPER = 0x30,
    ORV_CMD_SET_BEEPER = 0x31,
    ORV_CMD_SET_PASSWORD = 0x32,
    ORV_CMD_SET_HOST_MODE = 0x33,
    ORV_CMD_SET_REBUILD_PRIORITY = 0x34,
    ORV_CMD_SET_MAX_ATA_MODE = 0x35,
    ORV_CMD_RESET = 0x36,
    ORV_CMD_SET_TERM_PORT = 0x37,
    ORV_CMD_SET_DHCP_IP = 0x39,
    ORV_CMD_CREATE_PASSTHROUGH = 0x40,
    ORV_CMD_MODIFY_PASSTHROUGH = 0x41,
    ORV_CMD_DELETE_PASSTHROUGH = 0x42,
    ORV_CMD_IDENTIFY_DISK = 0x43,
    ORV_CMD_CREATE_RAIDSET = 0x50,
    ORV_CMD_DELETE_RAIDSET = 0x51,
    ORV_CMD_EXPAND_RAIDSET = 0x52,
    ORV_CMD_ACTIVATE_RAIDSET = 0x53,
    ORV_CMD_CREATE_HOTSPARE = 0x54,
    ORV_CMD_DELETE_HOTSPARE = 0x55,
    ORV_CMD_OFFLINE_RAIDSET = 0x56,
    ORV_CMD_CREATE_VOLSET = 0x60,
    ORV_CMD_MODIFY_VOLSET = 0x61,
    ORV_CMD_DELETE_VOLSET = 0x62,
    ORV_CMD_START_CHECK = 0x63,
    ORV_CMD_STOP_CHECK = 0x64,
    ORV_CMD_CREATE_VOLSET_R5060 = 0x65,
    ORV_CMD_RAW = 0xEE,  // caller's bytes sent unframed, raw reply returned
    ORV_CMD_SET_UNIT_SERIAL = 0xEF,
};

// The identification request as a whole frame: a controller that answers it is
// there. Sent before anything else on the network and serial transports.
constexpr unsigned char ORV_IDENTITY_PROBE[] = {
    ORV_FRAME_HEAD0, ORV_FRAME_HEAD1, ORV_FRAME_HEAD2, 0x01, 0x00, ORV_CMD_IDENTIFY, ORV_CMD_IDENTIFY + 1,
};

// Time allowed for one exchange, in milliseconds.
constexpr unsigned int ORV_TIMEOUT_DEFAULT_MS = 60000;
constexpr unsigned int ORV_TIMEOUT_SHORT_MS = 3000;  // system information, mute beeper
unsigned int OrvCommandTimeOut(unsigned char cmd);

// The checksum of a whole frame of frameLength bytes: the 8-bit sum of bytes
// 3 to frameLength - 2.
int CalCheckSum(unsigned char *frame, int frameLength);

// The total length the frame will have, from the first count bytes received:
// -1 while more bytes are needed to tell, -2 when the header is wrong,
// otherwise L + 6 (N + 6 in the extended form, whose offsets 5..8 it rewrites
// to "HTTP").
int get_frame_length(unsigned char *bytes, int count);

// 1 when the count bytes hold a valid reply frame (surplus bytes after it are
// allowed), else 0. The extended-length form is not accepted.
int OrvCkFrameValid(unsigned char *frame, int count);

// Writes the three header bytes and returns a pointer to offset 2.
char *AddHeader(char *frame);

// Builders. The caller provides room for the whole frame.
// A frame around bodyLen body bytes (0 <= bodyLen <= 65535); returns its length.
int OrvBuildFrame(unsigned char *frame, const void *body, int bodyLen);
// A request: cmd then paramLen parameter bytes; returns paramLen + 7.
int OrvBuildRequest(unsigned char *frame, unsigned char cmd, const void *params, int paramLen);
// A one-byte status reply; returns 7.
int OrvBuildStatusReply(unsigned char *frame, unsigned char status);

// Readers of a frame known to hold at least its header and length field.
inline int OrvFrameBodyLength(const unsigned char *frame)
{
    return frame[ORV_FRAME_LENGTH_OFFSET] | (frame[ORV_FRAME_LENGTH_OFFSET + 1] << 8);
}
inline unsigned char OrvFrameCommand(const unsigned char *request)
{
    return request[ORV_FRAME_BODY_OFFSET];
}

// True when a reply of count bytes to command cmd is a status reply.
bool OrvIsStatusReply(unsigned char cmd, const unsigned char *frame, int count);
// True for the commands whose only valid answer is a status reply: the changes
// and settings. A data reply to one of them is malformed (a late reply to an
// earlier request, for one), never a sign of success.
bool OrvAnswersStatusOnly(unsigned char cmd);
