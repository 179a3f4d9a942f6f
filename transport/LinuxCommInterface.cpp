/*
 * Opens a numbered serial port, sets it raw at a chosen speed, takes a lock file for that port and
 * checks the device by sending an identification request and matching one of two identity strings
 * in the reply. send and recv are each a single write or read that reports an interrupted or
 * would-block call as 0. syncSend hands the block to the standard exchange, which drives those
 * steps. init must succeed before any exchange, and it begins with CloseAll, so it can be called
 * again.
 */
#include "transport/LinuxCommInterface.h"

#include "wire/OrvFrame.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const speed_t kSpeeds[LinuxCommInterface::kSpeedCodes] = {B1200, B2400, B4800, B9600, B19200, B38400, B57600, B115200};

// Identification request: command 0x13 without parameters.
constexpr int kProbeReplySize = 256;
constexpr int kIdentityOffset = 5;  // the reply body
const char *const kIdentities[] = {"Orvan RAID Subsystem", "Orvan JBOD Subsystem"};
constexpr size_t kIdentityLen = 20;

}  // namespace

speed_t LinuxCommInterface::SpeedOf(int speedCode)
{
    // Codes index kSpeeds: code 3 gives B9600, code 7 gives B115200, and -1 or 8 give B0.
    return speedCode >= 0 && speedCode < kSpeedCodes ? kSpeeds[speedCode] : B0;
}

// host is declared before lock and exchange, which both take it, so it is set up first.
LinuxCommInterface::LinuxCommInterface() : host(OrvGetHost()), lock(host), exchange(*this, host, kSendChunk, kAccumSize)
{
    setTimeOut(kDefaultTimeOut);
}

LinuxCommInterface::~LinuxCommInterface()
{
    CloseAll();
}

void LinuxCommInterface::CloseAll()
{
    lock.Close();
    if (hDevice >= 0) {
        host.Close(hDevice);
        hDevice = -1;
    }
}

bool LinuxCommInterface::init(char port, char speedCode, char)
{
    CloseAll();
    // The device name holds one digit, and the speed table eight entries.
    if (port < 0 || port > 9 || speedCode < 0 || speedCode >= kSpeedCodes) {
        return false;
    }
    char name[16];
    char path[32];
    // The range check keeps this to one character: port 3 gives '3', so the name is "ttyS3".
    std::snprintf(name, sizeof name, "ttyS%c", '0' + port);
    std::snprintf(path, sizeof path, "/dev/%s", name);
    // O_NONBLOCK lets the open return without waiting on the modem lines; Configure clears it
    // again.
    hDevice = host.Open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
    if (hDevice < 0) {
        // Any negative result becomes -1, the value that every closed-device test compares
        // against.
        hDevice = -1;
        return false;
    }
    char lockPath[32];
    // The lock file is named after the port number, so every user of the same port shares it.
    std::snprintf(lockPath, sizeof lockPath, "/tmp/orvttyS%d", port);
    // Probe writes to the line, so it runs last. A failure at any step closes both the device and
    // the lock.
    if (!Configure(speedCode) || !lock.Open(lockPath) || !Probe()) {
        CloseAll();
        return false;
    }
    return true;
}

bool LinuxCommInterface::Configure(int speedCode)
{
    // Back to blocking calls: with VMIN and VTIME 0 a read still returns at once.
    if (fcntl(hDevice, F_SETFL, 0) != 0) {
        return false;
    }
    struct termios settings;
    if (tcgetattr(hDevice, &settings) != 0) {
        return false;
    }
    // Whole fields are assigned, so earlier flags are dropped: eight data bits, no parity, one
    // stop bit, receiver on, modem lines ignored.
    settings.c_cflag = CS8 | CREAD | CLOCAL;
    settings.c_iflag = IGNPAR;
    settings.c_oflag = 0;
    settings.c_lflag = 0;
    std::memset(settings.c_cc, 0, sizeof settings.c_cc);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    const speed_t speed = SpeedOf(speedCode);
    if (cfsetispeed(&settings, speed) != 0 || cfsetospeed(&settings, speed) != 0) {
        return false;
    }
    // Input received before the new settings is dropped, so it cannot be read as the probe's
    // reply.
    tcflush(hDevice, TCIFLUSH);
    return tcsetattr(hDevice, TCSANOW, &settings) == 0;
}

bool LinuxCommInterface::Probe()
{
    unsigned char request[sizeof ORV_IDENTITY_PROBE];
    unsigned char reply[kProbeReplySize] = {};
    std::memcpy(request, ORV_IDENTITY_PROBE, sizeof request);
    _IF_CMD_BLOCK step = {};
    step.pSendBuf = request;
    step.nSendLen = sizeof request;
    step.pRecvBuf = reply;
    step.nRecvBufSize = sizeof reply;
    if (send(&step) != static_cast<int>(sizeof request)) {
        return false;
    }
    // Reads never wait, so the pause is what gives the device time to answer before the single
    // read.
    host.Sleep(kProbeWaitMicros);
    if (recv(&step) <= 0) {
        return false;
    }
    for (const char *identity : kIdentities) {
        // The reply starts out zeroed, so a short reply compares as zeros and not as leftover
        // bytes.
        if (std::memcmp(reply + kIdentityOffset, identity, kIdentityLen) == 0) {
            return true;
        }
    }
    return false;
}

int LinuxCommInterface::send(_IF_CMD_BLOCK *block)
{
    if (hDevice < 0 || block->pSendBuf == nullptr || block->nSendLen <= 0) {
        return 0;
    }
    const ssize_t written = write(hDevice, block->pSendBuf, static_cast<size_t>(block->nSendLen));
    // Other errors pass through as -1.
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) {
        return 0;
    }
    return static_cast<int>(written);
}

int LinuxCommInterface::recv(_IF_CMD_BLOCK *block)
{
    if (hDevice < 0 || block->pRecvBuf == nullptr || block->nRecvBufSize <= 0) {
        return 0;
    }
    const ssize_t received = read(hDevice, block->pRecvBuf, static_cast<size_t>(block->nRecvBufSize));
    if (received < 0 && (errno == EINTR || errno == EAGAIN)) {
        return 0;
    }
    return static_cast<int>(received);
}

int LinuxCommInterface::syncSend(_IF_CMD_BLOCK *block)
{
    // The clearing callback calls ClearReadWriteBuffer, which does nothing here.
    return exchange.Run(block, [this] { ClearReadWriteBuffer(); });
}
