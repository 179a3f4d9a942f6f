// The serial transport on a real pseudo-terminal: the line settings it applies
// and its identification probe, with a scripted device on the other side.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "transport/LinuxCommInterface.h"
#include "wire/OrvFrame.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The real system, with /dev/ttyS<N> standing for the test's pseudo-terminal.
class PtyHost : public COrvRealHost {
public:
    // Records each path the transport asks for, then opens the mapped pseudo-terminal instead when
    // the test has mapped one. This lets the transport's own device names be checked while a real
    // tty carries the bytes.
    int Open(const char *path, int flags, mode_t mode) override
    {
        opened.push_back(path);
        auto mapped = ports.find(path);
        return COrvRealHost::Open(mapped == ports.end() ? path : mapped->second.c_str(), flags, mode);
    }
    std::map<std::string, std::string> ports;
    std::vector<std::string> opened;
};

// Sized at the body plus 6 bytes. For example, the 3000-byte filler body gives a 3006-byte frame.
Bytes DataFrame(const std::string &body)
{
    Bytes frame(body.size() + 6);
    OrvBuildFrame(frame.data(), body.data(), static_cast<int>(body.size()));
    return frame;
}

// The device end of the line: answers each request frame after a delay,
// in pieces of at most pieceBytes.
class LineDevice {
public:
    // If openpty fails, master is -1 and no worker starts, so SetUp's Ready assertion stops the
    // test.
    LineDevice()
    {
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            master = -1;
            return;
        }
        worker = std::thread([this] { Serve(); });
    }
    // stop is set before join. Serve polls with a 20 ms timeout, so the join waits for at most one
    // poll plus any answer in progress.
    ~LineDevice()
    {
        stop = true;
        if (worker.joinable()) {
            worker.join();
        }
        if (master >= 0) {
            close(master);
            close(slave);
        }
    }
    bool Ready() const { return master >= 0; }
    std::string Path() const { return name; }

    std::atomic<bool> stop{false};
    std::atomic<int> delayMs{0};
    std::atomic<size_t> pieceBytes{4096};
    void SetIdentity(const std::string &text)
    {
        std::lock_guard<std::mutex> hold(guard);
        identity = text;
    }
    std::atomic<int> requests{0};

private:
    // Gathers bytes until get_frame_length reports a whole frame, then answers by the command byte
    // at index 5. Command 0x13 gets the current identity text; any other command gets 3000 'D'
    // bytes. Bytes beyond that frame are cleared with it.
    void Serve()
    {
        Bytes pending;
        while (!stop) {
            pollfd fd = {master, POLLIN, 0};
            if (poll(&fd, 1, 20) <= 0) {
                continue;
            }
            unsigned char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) {
                continue;
            }
            pending.insert(pending.end(), buffer, buffer + n);
            const int length = get_frame_length(pending.data(), static_cast<int>(pending.size()));
            // A negative length or a short buffer both mean the frame is not complete yet, so
            // reading continues.
            if (length < 0 || static_cast<int>(pending.size()) < length) {
                continue;
            }
            const unsigned char cmd = pending[5];
            pending.clear();
            ++requests;
            std::string text;
            {
                // The identity is copied under the mutex because the test thread may change it
                // between cases.
                std::lock_guard<std::mutex> hold(guard);
                text = identity;
            }
            Answer(cmd == 0x13 ? DataFrame(text) : DataFrame(std::string(3000, 'D')));
        }
    }
    void Answer(const Bytes &reply)
    {
        // The delay is applied once, before the first piece.
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
        // For example, with pieceBytes 700 a 3006-byte reply goes out as four 700-byte pieces and
        // one of 206, with 30 ms between them so the reader sees separate arrivals.
        for (size_t at = 0; at < reply.size(); at += pieceBytes) {
            const size_t count = std::min(pieceBytes.load(), reply.size() - at);
            if (write(master, reply.data() + at, count) < 0) {
                return;
            }
            if (at + count < reply.size()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
        }
    }

    std::mutex guard;
    std::string identity = "Orvan RAID Subsystem, V1.0";
    int master = -1;
    int slave = -1;
    char name[128] = {};
    std::thread worker;
};

class CommInterfaceTest : public ::testing::Test {
protected:
    // ttyS0 and ttyS2 both map to the same pseudo-terminal, covering the ports the cases use.
    void SetUp() override
    {
        ASSERT_TRUE(device.Ready());
        host.ports["/dev/ttyS0"] = device.Path();
        host.ports["/dev/ttyS2"] = device.Path();
    }

    LineDevice device;
    PtyHost host;
    // Declared after host, so host exists when the scope is built from it.
    COrvHostScope scope{host};
};

TEST_F(CommInterfaceTest, InitConfiguresTheLineAndAcceptsTheIdentity)
{
    // Each case pairs a port and speed code with the baud rate the line must end up with.
    struct Case {
        char port;
        char speedCode;
        speed_t speed;
        const char *identity;
    } cases[] = {
        {0, 7, B115200, "Orvan RAID Subsystem"},
        {2, 3, B9600, "Orvan JBOD Subsystem V2"},
    };
    for (const Case &c : cases) {
        device.SetIdentity(c.identity);
        LinuxCommInterface transport;
        host.opened.clear();
        ASSERT_TRUE(transport.init(c.port, c.speedCode, 0)) << c.identity;
        const std::string path = std::string("/dev/ttyS") + char('0' + c.port);
        const std::string lock = std::string("/tmp/orvttyS") + char('0' + c.port);
        // The transport opens the device first and then a lock file under /tmp named after the
        // port, in that order.
        EXPECT_EQ(host.opened, (std::vector<std::string>{path, lock}));

        const int fd = transport.getDeviceHandle();
        ASSERT_GE(fd, 0);
        // After init the descriptor is in blocking mode. VMIN and VTIME of 0 make reads return at
        // once with whatever has arrived.
        EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        termios settings = {};
        ASSERT_EQ(tcgetattr(fd, &settings), 0);
        EXPECT_EQ(cfgetispeed(&settings), c.speed);
        EXPECT_EQ(cfgetospeed(&settings), c.speed);
        EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_NE(settings.c_cflag & CREAD, 0u);
        EXPECT_NE(settings.c_cflag & CLOCAL, 0u);
        // Only IGNPAR is set, so no other input translation happens.
        EXPECT_EQ(settings.c_iflag, static_cast<tcflag_t>(IGNPAR));
        EXPECT_EQ(settings.c_oflag, 0u);
        EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(settings.c_cc[VMIN], 0);
        EXPECT_EQ(settings.c_cc[VTIME], 0);
        EXPECT_EQ(transport.getTimeOut(), 30);
    }
}

TEST_F(CommInterfaceTest, DevicesThatDoNotIdentifyInTimeAreRejected)
{
    struct Case {
        const char *what;
        const char *identity;
        int delayMs;
    } cases[] = {
        {"other identity", "Orvan SCSI Subsystem", 0},
        {"late answer", "Orvan RAID Subsystem", 800},
    };
    for (const Case &c : cases) {
        device.SetIdentity(c.identity);
        // 800 ms is long enough that the answer comes only after init has given up.
        device.delayMs = c.delayMs;
        LinuxCommInterface transport;
        EXPECT_FALSE(transport.init(0, 7, 0)) << c.what;
        EXPECT_EQ(transport.getDeviceHandle(), -1) << c.what;
        // Let a late answer drain before the next case.
        std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
    }
}

TEST_F(CommInterfaceTest, PortsAndSpeedsOutsideTheTablesAreRefused)
{
    LinuxCommInterface transport;
    // Ports 10 and -1 and speed codes 8 and -1 are refused before anything is opened, which is why
    // opened stays empty.
    EXPECT_FALSE(transport.init(10, 7, 0));
    EXPECT_FALSE(transport.init(-1, 7, 0));
    EXPECT_FALSE(transport.init(0, 8, 0));
    EXPECT_FALSE(transport.init(0, -1, 0));
    EXPECT_TRUE(host.opened.empty());
    EXPECT_EQ(transport.getDeviceHandle(), -1);
}

TEST_F(CommInterfaceTest, ReplyInPiecesIsJoinedByTheExchange)
{
    LinuxCommInterface transport;
    ASSERT_TRUE(transport.init(0, 7, 0));
    // pieceBytes is set after init, so the identity reply itself arrived whole.
    device.pieceBytes = 700;
    Bytes request(7);
    // Command 0x20 is not 0x13, so the device answers with the 3000-byte filler.
    OrvBuildRequest(request.data(), 0x20, nullptr, 0);
    Bytes reply(196608, 0);
    _IF_CMD_BLOCK block = {};
    block.nTimeOut = 60000;
    block.pSendBuf = request.data();
    block.nSendLen = static_cast<int32_t>(request.size());
    block.pRecvBuf = reply.data();
    block.nRecvBufSize = static_cast<int32_t>(reply.size());
    block.pfnGetFrameLength = get_frame_length;
    // 3006 is the 3000-byte body plus the 6 bytes the device adds around it.
    ASSERT_EQ(transport.syncSend(&block), 3006);
    EXPECT_EQ(OrvCkFrameValid(reply.data(), 3006), 1);
    // Index 5 is the first body byte.
    EXPECT_EQ(reply[5], 'D');
}

}  // namespace
