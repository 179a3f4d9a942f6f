/*
 * Fills the fixed layouts that go through SG_IO: the request header, the kernel driver's message
 * record with its READ or WRITE BUFFER CDB, and the in-band device's INQUIRY and buffer CDBs.
 * OrvMsrCdbControlCode decodes a CDB by rebuilding it with OrvMsrCdb and comparing, so building
 * and reading share one layout. OrvInbandClassify tells which in-band CDB a frame's command code
 * needs.
 */
#include "wire/OrvSgWire.h"

#include <algorithm>

void OrvSgRequest(sg_io_hdr_t &hdr, unsigned char *cdb, int cdbLen, int direction, void *data, unsigned int dataLen,
                  unsigned char *sense, unsigned int timeOutMs)
{
    // Zeroing leaves every field not set below, such as flags and the iovec count, at zero.
    std::memset(&hdr, 0, sizeof hdr);
    hdr.interface_id = ORV_SG_INTERFACE_ID;
    hdr.cmdp = cdb;
    hdr.cmd_len = static_cast<unsigned char>(cdbLen);
    hdr.dxfer_direction = direction;
    hdr.dxferp = data;
    hdr.dxfer_len = dataLen;
    hdr.sbp = sense;
    hdr.mx_sb_len = ORV_SG_SENSE_SIZE;
    hdr.timeout = timeOutMs;
}

void OrvMsrBuild(_ORVMSR_MESSAGE &message, uint32_t controlCode, const unsigned char *data, int dataLen)
{
    std::memset(&message, 0, sizeof message);
    message.msgHeaderLength = ORVMSR_HEADER_LENGTH;
    // Six signature bytes are copied without the terminator; the last two stay zero from the
    // memset.
    std::memcpy(message.msgSignature, ORVMSR_SIGNATURE, sizeof ORVMSR_SIGNATURE - 1);
    message.msgTimeOut = ORVMSR_MESSAGE_TIMEOUT;
    message.msgControlCode = controlCode;
    // Null data carries nothing; otherwise the length is held to 0..1032, so 2000 becomes 1032 and
    // -5 becomes 0, and msgLength reports the clamped count.
    const int count = data == nullptr ? 0 : std::clamp(dataLen, 0, ORVMSR_DATA_SIZE);
    message.msgLength = count;
    if (count > 0) {
        std::memcpy(message.msgData, data, static_cast<size_t>(count));
    }
}

bool OrvMsrHeaderValid(const _ORVMSR_MESSAGE &message)
{
    // Only the header length and the six signature bytes are checked here, not the control code or
    // length.
    return message.msgHeaderLength == ORVMSR_HEADER_LENGTH &&
           std::memcmp(message.msgSignature, ORVMSR_SIGNATURE, sizeof ORVMSR_SIGNATURE - 1) == 0;
}

void OrvMsrCdb(uint32_t controlCode, unsigned char cdb[ORV_SG_CDB10_SIZE])
{
    cdb[0] = controlCode == ORVMSR_READ_DATA ? SCSI_OP_READ_BUFFER : SCSI_OP_WRITE_BUFFER;
    cdb[1] = 0x01;
    cdb[2] = 0xF0;
    cdb[3] = 0x00;
    cdb[4] = 0x00;
    // For ORVMSR_WRITE_DATA this gives 3B 01 F0 00 00 90 00 08 02 00.
    cdb[5] = static_cast<unsigned char>(controlCode >> 24);
    cdb[6] = static_cast<unsigned char>(controlCode >> 16);
    cdb[7] = static_cast<unsigned char>(controlCode >> 8);
    cdb[8] = static_cast<unsigned char>(controlCode);
    cdb[9] = 0x00;
}

uint32_t OrvMsrCdbControlCode(const unsigned char *cdb, int cdbLen)
{
    if (cdb == nullptr || cdbLen != ORV_SG_CDB10_SIZE) {
        return 0;
    }
    const uint32_t code = static_cast<uint32_t>(cdb[5]) << 24 | static_cast<uint32_t>(cdb[6]) << 16 |
                          static_cast<uint32_t>(cdb[7]) << 8 | cdb[8];
    unsigned char expected[ORV_SG_CDB10_SIZE];
    // Comparing all ten bytes with a rebuilt CDB also ties the opcode to the code: READ BUFFER
    // carrying ORVMSR_WRITE_DATA, or a nonzero byte 3, 4 or 9, gives 0.
    OrvMsrCdb(code, expected);
    const bool known = code >= ORVMSR_READ_DATA && code <= ORVMSR_CLEAR_WRITE;
    return known && std::memcmp(cdb, expected, sizeof expected) == 0 ? code : 0;
}

int OrvMsrDirection(uint32_t controlCode)
{
    // Both clear codes travel as writes too.
    return controlCode == ORVMSR_READ_DATA ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
}

OrvInbandClass OrvInbandClassify(unsigned char cmd)
{
    switch (cmd) {
    case 0x13:
    case 0x19:
    case 0x1A:
    case 0x1B:
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23:
        return OrvInbandClass::Read;
    case 0x16:
        return OrvInbandClass::Streamed;
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x14:
    case 0x15:
    case 0x17:
    case 0x18:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x24:
        return OrvInbandClass::Write;
    default:
        break;
    }
    // Codes neither listed above nor in these ranges, such as 0x1F, 0x65 and 0xEE, give
    // NotCarried.
    const bool writeRange = (cmd >= 0x30 && cmd <= 0x39) || (cmd >= 0x40 && cmd <= 0x43) ||
                            (cmd >= 0x50 && cmd <= 0x55) || (cmd >= 0x60 && cmd <= 0x64);
    return writeRange ? OrvInbandClass::Write : OrvInbandClass::NotCarried;
}

void OrvInquiryCdb(unsigned char cdb[ORV_INQUIRY_CDB_SIZE])
{
    const unsigned char inquiry[ORV_INQUIRY_CDB_SIZE] = {SCSI_OP_INQUIRY, 0, 0, 0, ORV_INQUIRY_ALLOCATION, 0};
    std::memcpy(cdb, inquiry, sizeof inquiry);
}

bool OrvInbandInquiryMatches(const unsigned char *data, int count)
{
    // Needs 8 + 22 = 30 bytes; byte 0 must be exactly 3, so a nonzero qualifier fails.
    if (data == nullptr || count < ORV_INQUIRY_ID_OFFSET + ORV_INBAND_INQUIRY_ID_LEN) {
        return false;
    }
    return data[0] == ORV_INQUIRY_PROCESSOR &&
           std::memcmp(data + ORV_INQUIRY_ID_OFFSET, ORV_INBAND_INQUIRY_ID, ORV_INBAND_INQUIRY_ID_LEN) == 0;
}

void OrvInbandWriteCdb(unsigned char cdb[ORV_SG_CDB10_SIZE])
{
    // Bytes 6..8 form the 24-bit parameter list length 0x000800, that is 2048, matching
    // ORV_INBAND_TRANSFER.
    const unsigned char write[ORV_SG_CDB10_SIZE] = {SCSI_OP_WRITE_BUFFER, 0x01, 0xF0, 0, 0, 0, 0, 0x08, 0, 0};
    std::memcpy(cdb, write, sizeof write);
}

bool OrvInbandReadNamesParam(unsigned char cmd)
{
    return cmd == 0x1A || cmd == 0x20 || cmd == 0x21 || cmd == 0x22;
}

void OrvInbandReadCdb(unsigned char cmd, unsigned char param, unsigned char cdb[ORV_SG_CDB10_SIZE])
{
    // For cmd 0x21 with param 2 this gives 3C 01 F0 00 00 02 21 08 00 00; for 0x23 byte 5 stays 0
    // whatever param is.
    const unsigned char read[ORV_SG_CDB10_SIZE] = {SCSI_OP_READ_BUFFER,
                                                   0x01,
                                                   0xF0,
                                                   0,
                                                   0,
                                                   OrvInbandReadNamesParam(cmd) ? param : static_cast<unsigned char>(0),
                                                   cmd,
                                                   0x08,
                                                   0,
                                                   0};
    std::memcpy(cdb, read, sizeof read);
}
