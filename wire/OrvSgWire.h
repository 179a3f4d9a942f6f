// What crosses the SCSI generic driver: the messages of the controller's
// kernel driver (pass-through transport) and the SCSI commands of an in-band
// controller device. One definition, used by the transports and by whatever
// stands in the place of the driver or the device.
#pragma once

#include <scsi/sg.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Driver messages are read and written in place, so the host must share
// their byte order.
static_assert(std::endian::native == std::endian::little);

// Fields of every SG_IO request of both transports.
constexpr unsigned char ORV_SG_INTERFACE_ID = 'S';
constexpr int ORV_SG_SENSE_SIZE = 32;
constexpr int ORV_SG_CDB10_SIZE = 10;
constexpr int ORV_SG_SENSE_ASC_OFFSET = 12;  // additional sense code in the sense data

// An SG_IO header with every field zero but those of the request.
void OrvSgRequest(sg_io_hdr_t &hdr, unsigned char *cdb, int cdbLen, int direction, void *data, unsigned int dataLen,
                  unsigned char *sense, unsigned int timeOutMs);

// ---- Kernel driver messages --------------------------------------------------

constexpr int ORVMSR_DATA_SIZE = 1032;  // data area of one message
constexpr int ORVMSR_MAX_WRITE = 1031;  // most request bytes per write message
constexpr uint32_t ORVMSR_HEADER_LENGTH = 28;
constexpr uint32_t ORVMSR_MESSAGE_TIMEOUT = 10000;
constexpr unsigned int ORVMSR_SG_TIMEOUT_MS = 60000;
constexpr char ORVMSR_SIGNATURE[] = "ORVMSR";

enum OrvMsrControlCode : uint32_t {
    ORVMSR_READ_DATA = 0x90000801,    // reply bytes from the controller
    ORVMSR_WRITE_DATA = 0x90000802,   // request bytes to the controller
    ORVMSR_CLEAR_READ = 0x90000803,   // discard reply bytes not yet read
    ORVMSR_CLEAR_WRITE = 0x90000804,  // discard request bytes not yet passed on
};

#pragma pack(push, 1)
struct _ORVMSR_MESSAGE {
    uint32_t msgHeaderLength;  // 28
    char msgSignature[8];      // "ORVMSR", two bytes not set
    uint32_t msgTimeOut;       // 10000
    uint32_t msgControlCode;
    uint32_t msgReturnCode;  // not set by the host, not read
    int32_t msgLength;       // data bytes sent (write) or delivered (read)
    unsigned char msgData[ORVMSR_DATA_SIZE];
};
#pragma pack(pop)
static_assert(sizeof(_ORVMSR_MESSAGE) == 1060);
static_assert(offsetof(_ORVMSR_MESSAGE, msgHeaderLength) == 0);
static_assert(offsetof(_ORVMSR_MESSAGE, msgSignature) == 4);
static_assert(offsetof(_ORVMSR_MESSAGE, msgTimeOut) == 12);
static_assert(offsetof(_ORVMSR_MESSAGE, msgControlCode) == 16);
static_assert(offsetof(_ORVMSR_MESSAGE, msgReturnCode) == 20);
static_assert(offsetof(_ORVMSR_MESSAGE, msgLength) == 24);
static_assert(offsetof(_ORVMSR_MESSAGE, msgData) == 28);

// A zeroed message with its header and control code, carrying dataLen bytes
// (at most the data area) from data.
void OrvMsrBuild(_ORVMSR_MESSAGE &message, uint32_t controlCode, const unsigned char *data, int dataLen);
// True when the header length and signature are those of a driver message.
bool OrvMsrHeaderValid(const _ORVMSR_MESSAGE &message);

// The CDB of a message: READ BUFFER for ORVMSR_READ_DATA, WRITE BUFFER for the
// others, buffer id F0, bytes 5 to 8 the control code most significant first.
void OrvMsrCdb(uint32_t controlCode, unsigned char cdb[ORV_SG_CDB10_SIZE]);
// The control code a CDB carries, 0 when it is no driver message CDB.
uint32_t OrvMsrCdbControlCode(const unsigned char *cdb, int cdbLen);
// SG_DXFER_FROM_DEV for reads, SG_DXFER_TO_DEV for the others.
int OrvMsrDirection(uint32_t controlCode);

// ---- In-band controller device -----------------------------------------------

constexpr unsigned char SCSI_OP_INQUIRY = 0x12;
constexpr unsigned char SCSI_OP_WRITE_BUFFER = 0x3B;
constexpr unsigned char SCSI_OP_READ_BUFFER = 0x3C;
constexpr unsigned char SCSI_STATUS_GOOD = 0x00;
constexpr unsigned char SCSI_STATUS_CHECK_CONDITION = 0x02;

constexpr int ORV_INQUIRY_CDB_SIZE = 6;
constexpr int ORV_INQUIRY_DATA_SIZE = 256;    // dxfer_len of the identification request
constexpr int ORV_INQUIRY_ALLOCATION = 0x32;  // allocation length in the CDB
constexpr unsigned int ORV_INQUIRY_TIMEOUT_MS = 5000;
constexpr unsigned char ORV_INQUIRY_PROCESSOR = 3;  // byte 0: qualifier 0, device type processor
constexpr int ORV_INQUIRY_ID_OFFSET = 8;
constexpr char ORV_INBAND_INQUIRY_ID[] = "RaidCtrlIn Band Device";  // 22 characters compared
constexpr int ORV_INBAND_INQUIRY_ID_LEN = sizeof(ORV_INBAND_INQUIRY_ID) - 1;

constexpr int ORV_INBAND_TRANSFER = 2048;  // dxfer_len of READ and WRITE BUFFER
constexpr int ORV_INBAND_BUFFER = 4096;    // data buffer the host sets aside per request
constexpr unsigned int ORV_INBAND_TIMEOUT_MS = 60000;
constexpr int ORV_INBAND_MAX_STEP = 1031;  // bytes per WRITE BUFFER of a streamed request

// How the in-band transport carries a request, by its command code.
enum class OrvInbandClass {
    Read,        // one READ BUFFER naming the command in its CDB
    Write,       // one WRITE BUFFER with the frame; the host makes up the acknowledgement
    Streamed,    // 0x16: WRITE BUFFER steps, then READ BUFFER until the reply is whole
    NotCarried,  // nothing reaches the device
};
OrvInbandClass OrvInbandClassify(unsigned char cmd);

void OrvInquiryCdb(unsigned char cdb[ORV_INQUIRY_CDB_SIZE]);
// True when inquiry data (count bytes) names an in-band controller device.
bool OrvInbandInquiryMatches(const unsigned char *data, int count);
// WRITE BUFFER 3B 01 F0 00 00 00 00 08 00 00.
void OrvInbandWriteCdb(unsigned char cdb[ORV_SG_CDB10_SIZE]);
// READ BUFFER 3C 01 F0 00 00 I C 08 00 00 for command cmd whose first
// parameter byte is param (ignored except for the commands that name it).
void OrvInbandReadCdb(unsigned char cmd, unsigned char param, unsigned char cdb[ORV_SG_CDB10_SIZE]);
// Whether the READ BUFFER CDB of cmd carries its first parameter byte.
bool OrvInbandReadNamesParam(unsigned char cmd);
