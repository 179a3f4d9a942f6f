/*
 * Checks the SCSI generic device lists under /proc to find a controller that belongs to the
 * driver, then opens /dev/sg<n> and a lock file for it. Every operation is one driver message sent
 * through Transfer, which issues one SG_IO request. The message's control code selects a write, a
 * read or a buffer clear. A host status of 0 counts as success. syncSend runs the standard
 * exchange over send and recv, with ClearReadWriteBuffer as its clearing callback.
 */
#include "transport/LinuxPassIoctlInterface.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "wire/OrvSgProc.h"

LinuxPassIoctlInterface::LinuxPassIoctlInterface()
    : host(OrvGetHost()), lock(host), exchange(*this, host, kSendChunk, kAccumSize)
{
    setTimeOut(kDefaultTimeOut);
}

LinuxPassIoctlInterface::~LinuxPassIoctlInterface()
{
    CloseDevice();
    lock.Close();
}

void LinuxPassIoctlInterface::CloseDevice()
{
    if (hDevice >= 0) {
        host.Close(hDevice);
        hDevice = -1;
    }
}

bool LinuxPassIoctlInterface::init(int n)
{
    CloseDevice();
    lock.Close();
    std::string devices;
    std::string deviceStrs;
    // Both lists are read again on every init, so a device that has been renumbered is judged by
    // the current lists.
    if (!host.ReadProcFile(ORV_SG_PROC_DEVICES, devices) || !host.ReadProcFile(ORV_SG_PROC_DEVICE_STRS, deviceStrs)) {
        return false;
    }
    sSG_DEVICE_ENTRY entry;
    if (!OrvSgProcEntry(devices, deviceStrs, n, entry) || !OrvSgIsDriverController(entry)) {
        return false;
    }
    char path[255];
    std::snprintf(path, sizeof path, "/dev/sg%d", n);
    hDevice = host.Open(path, O_RDWR | O_CLOEXEC, 0);
    if (hDevice < 0) {
        hDevice = -1;
        return false;
    }
    // The lock file is named after the device number, so users of the same sg device share it.
    std::snprintf(path, sizeof path, "/tmp/orvpassioctl%d", n);
    if (!lock.Open(path)) {
        CloseDevice();
        return false;
    }
    return true;
}

int LinuxPassIoctlInterface::Transfer(_ORVMSR_MESSAGE &message)
{
    // The whole message is the data buffer in both directions, and the control code sets the
    // direction.
    unsigned char cdb[ORV_SG_CDB10_SIZE];
    unsigned char sense[ORV_SG_SENSE_SIZE] = {};
    OrvMsrCdb(message.msgControlCode, cdb);
    sg_io_hdr_t hdr;
    OrvSgRequest(hdr, cdb, sizeof cdb, OrvMsrDirection(message.msgControlCode), &message, sizeof message, sense,
                 ORVMSR_SG_TIMEOUT_MS);
    // A closed device fails after the request is built but before any ioctl is made.
    if (hDevice < 0 || host.ScsiIo(hDevice, &hdr) < 0) {
        return -1;
    }
    return hdr.host_status;
}

int LinuxPassIoctlInterface::send(_IF_CMD_BLOCK *block)
{
    // Long requests are cut to one message: a 3000-byte request sends 1031 bytes, and the exchange
    // sends the rest in later steps.
    const int count = block->pSendBuf == nullptr ? 0 : std::min<int>(block->nSendLen, ORVMSR_MAX_WRITE);
    if (count <= 0) {
        return 0;
    }
    _ORVMSR_MESSAGE message;
    OrvMsrBuild(message, ORVMSR_WRITE_DATA, block->pSendBuf, count);
    const int status = Transfer(message);
    if (status < 0) {
        return -1;
    }
    // A nonzero host status means the driver did not take the bytes; the caller may send them
    // again.
    return status == 0 ? count : 0;
}

int LinuxPassIoctlInterface::recv(_IF_CMD_BLOCK *block)
{
    _ORVMSR_MESSAGE message;
    OrvMsrBuild(message, ORVMSR_READ_DATA, nullptr, 0);
    const int status = Transfer(message);
    if (status < 0) {
        return -1;
    }
    // A host status that is not 0, or an empty message, means no reply bytes have arrived yet.
    if (status != 0 || message.msgLength <= 0) {
        return 0;
    }
    // A length beyond the message or the step's buffer cannot be taken without
    // losing reply bytes or writing past the buffer.
    if (message.msgLength > ORVMSR_DATA_SIZE || block->pRecvBuf == nullptr || message.msgLength > block->nRecvBufSize) {
        return -1;
    }
    std::copy_n(message.msgData, message.msgLength, block->pRecvBuf);
    return message.msgLength;
}

bool LinuxPassIoctlInterface::Clear(uint32_t controlCode)
{
    _ORVMSR_MESSAGE message;
    OrvMsrBuild(message, controlCode, nullptr, 0);
    return Transfer(message) == 0;
}

bool LinuxPassIoctlInterface::ClearReadBuffer()
{
    return Clear(ORVMSR_CLEAR_READ);
}

bool LinuxPassIoctlInterface::ClearWriteBuffer()
{
    return Clear(ORVMSR_CLEAR_WRITE);
}

bool LinuxPassIoctlInterface::ClearReadWriteBuffer()
{
    // If clearing the write buffer fails, the read buffer is left as it is.
    return ClearWriteBuffer() && ClearReadBuffer();
}

int LinuxPassIoctlInterface::syncSend(_IF_CMD_BLOCK *block)
{
    return exchange.Run(block, [this] { ClearReadWriteBuffer(); });
}
