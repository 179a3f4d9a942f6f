// Hostile conditions during an exchange of orvcli with orvsim over UDP:
// datagrams from another local socket arriving while orvcli waits for its
// reply (or reaching the controller halfway through a request), a firmware
// file that grows or shrinks while orvcli reads it, firmware paths that are
// a FIFO or a file too large to load, and a load cut off by orvcli killed.
// orvcli reaches orvsim through a relay in the test, which sees every request
// (and can hold back the rest of a load) and lets an intruder socket act at
// the moment a request is on its way.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ChildExec.h"
#include "tests/e2e/CliOnSim.h"
#include "tests/e2e/SimClient.h"
#include "tests/support/ScratchDir.h"
#include "wire/OrvFrame.h"
#include "wire/OrvStatusCodes.h"

namespace {

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

int BoundSocket()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in any = Loopback(0);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&any), sizeof any) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

uint16_t PortOf(int fd)
{
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    return ntohs(address.sin_port);
}

// Passes datagrams between orvcli and orvsim. Each datagram from orvcli is
// first shown to the intruder hook (with orvcli's address), then forwarded.
class Relay {
public:
    using Hook = std::function<void(int intruder, const sockaddr_in &cli, const sockaddr_in &controller)>;

    Relay(uint16_t controllerPort, Hook hook)
        : fd(BoundSocket()), intruder(BoundSocket()), controller(Loopback(controllerPort)), onRequest(std::move(hook))
    {
        worker = std::thread([this] { Run(); });
    }
    ~Relay()
    {
        stop = true;
        worker.join();
        close(fd);
        close(intruder);
    }
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

    std::vector<std::string> CliArgs(const std::vector<std::string> &words) const
    {
        std::vector<std::string> args = {"curctrl=127.0.0.1", "port=" + std::to_string(PortOf(fd))};
        args.insert(args.end(), words.begin(), words.end());
        return args;
    }
    // Request datagrams seen that start a firmware block (memory channel, sub-function 0).
    int FirmwareBlocks() const { return firmwareBlocks; }
    // From the firmware block after the first count on, nothing more reaches the controller.
    void HoldAfterFirmwareBlocks(int count) { holdAfter = count; }

private:
    void Run()
    {
        std::vector<unsigned char> datagram(65536);
        sockaddr_in cli = {};
        while (!stop) {
            pollfd ready = {fd, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0) {
                continue;
            }
            sockaddr_in from = {};
            socklen_t length = sizeof from;
            const ssize_t n =
                recvfrom(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&from), &length);
            if (n <= 0) {
                continue;
            }
            if (from.sin_port == controller.sin_port && from.sin_addr.s_addr == controller.sin_addr.s_addr) {
                sendto(fd, datagram.data(), static_cast<size_t>(n), 0, reinterpret_cast<sockaddr *>(&cli), sizeof cli);
                continue;
            }
            cli = from;
            if (n > 15 && datagram[0] == ORV_FRAME_HEAD0 && datagram[5] == ORV_CMD_MEMORY_CHANNEL &&
                datagram[15] == 0) {
                ++firmwareBlocks;
            }
            if (holdAfter > 0 && firmwareBlocks > holdAfter) {
                continue;
            }
            if (onRequest) {
                onRequest(intruder, cli, controller);
            }
            sendto(fd, datagram.data(), static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr *>(&controller),
                   sizeof controller);
        }
    }

    int fd;
    int intruder;
    sockaddr_in controller;
    Hook onRequest;
    std::atomic<bool> stop{false};
    std::atomic<int> firmwareBlocks{0};
    std::atomic<int> holdAfter{0};
    std::thread worker;
};

void SendTo(int fd, const sockaddr_in &to, const std::vector<unsigned char> &bytes)
{
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

std::vector<unsigned char> StatusReply(unsigned char status)
{
    std::vector<unsigned char> frame(ORV_STATUS_REPLY_SIZE);
    OrvBuildStatusReply(frame.data(), status);
    return frame;
}

std::vector<unsigned char> DataReply(std::vector<unsigned char> body)
{
    std::vector<unsigned char> frame(body.size() + ORV_FRAME_OVERHEAD);
    OrvBuildFrame(frame.data(), body.data(), static_cast<int>(body.size()));
    return frame;
}

// While orvcli waits for each reply, another local socket sends it a reply of
// its own first, or sends the controller half a request. What orvcli prints
// and ends with must be what it gets without the intruder: only the
// controller's address and port answer, and the controller keeps another
// sender's half request apart from this one's.
TEST(HostileExchange, DatagramsFromAnotherLocalSocketChangeNothing)
{
    CliOnSim cli;
    // The rebuild priority refused, so that a forged success would show.
    ASSERT_TRUE(cli.Start({"--fail", "0x34=0x47"})) << cli.sim.Error();

    // A system information reply naming another controller, whole and well formed.
    std::vector<unsigned char> sysInfo(256, 0);
    std::memcpy(sysInfo.data(), "ORV-FAKE", 8);
    std::vector<unsigned char> garbage(300);
    std::mt19937 random(5);
    for (unsigned char &byte : garbage) {
        byte = static_cast<unsigned char>(random());
    }
    const std::vector<unsigned char> halfRequest = {
        ORV_FRAME_HEAD0, ORV_FRAME_HEAD1, ORV_FRAME_HEAD2, 0x40, 0x00, 0x23};

    struct Case {
        const char *what;
        std::vector<std::string> words;
        std::vector<unsigned char> bytes;
        bool toController;  // else to orvcli
    };
    const Case cases[] = {
        {"a success for a refused change", {"sys", "changept", "p=1"}, StatusReply(GUI_OK), false},
        {"another controller's information", {"sys", "info"}, DataReply(sysInfo), false},
        {"bytes that are no frame", {"rsf", "info"}, garbage, false},
        {"half a request to the controller", {"vsf", "info"}, halfRequest, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessResult direct = cli.Cli(c.words);
        Relay relay(cli.sim.Port(), [&c](int intruder, const sockaddr_in &orvcli, const sockaddr_in &controller) {
            SendTo(intruder, c.toController ? controller : orvcli, c.bytes);
        });
        const ProcessResult hostile = RunProcess(ORVCLI_PATH, relay.CliArgs(c.words));
        EXPECT_EQ(hostile.output, direct.output);
        EXPECT_EQ(hostile.exitStatus, direct.exitStatus);
    }
    EXPECT_EQ(cli.Cli({"sys", "changept", "p=1"}).output, "GuiErrMsg<0x47>: Invalid Parameter.\n")
        << "the check itself";
}

// Holds each read of one file until the test has changed the file: fanotify
// tells of the read before it happens and waits for an answer.
class ReadInterceptor {
public:
    explicit ReadInterceptor(const std::string &path, std::function<void()> change)
        : fd(fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY)), onFirstRead(std::move(change))
    {
        if (fd >= 0 && fanotify_mark(fd, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, path.c_str()) != 0) {
            close(fd);
            fd = -1;
        }
        if (fd >= 0) {
            worker = std::thread([this] { Run(); });
        }
    }
    ~ReadInterceptor()
    {
        stop = true;
        if (worker.joinable()) {
            worker.join();
        }
        if (fd >= 0) {
            close(fd);
        }
    }
    ReadInterceptor(const ReadInterceptor &) = delete;
    ReadInterceptor &operator=(const ReadInterceptor &) = delete;

    bool Working() const { return fd >= 0; }
    int Reads() const { return reads; }

private:
    void Run()
    {
        alignas(fanotify_event_metadata) char buffer[4096];
        while (!stop) {
            pollfd ready = {fd, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0) {
                continue;
            }
            const ssize_t n = read(fd, buffer, sizeof buffer);
            auto *event = reinterpret_cast<fanotify_event_metadata *>(buffer);
            for (ssize_t left = n; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if ((event->mask & FAN_ACCESS_PERM) != 0) {
                    if (reads++ == 0 && onFirstRead) {
                        onFirstRead();
                    }
                    fanotify_response answer = {event->fd, FAN_ALLOW};
                    (void)!write(fd, &answer, sizeof answer);
                }
                if (event->fd >= 0) {
                    close(event->fd);
                }
            }
        }
    }

    int fd;
    std::function<void()> onFirstRead;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread worker;
};

// The image is read whole before anything is sent; a file whose size changes
// while it is read is not the image the user meant, and no block of it goes out.
TEST(HostileExchange, FirmwareFileThatChangesWhileReadSendsNothing)
{
    const ScratchDir dir("orv-hostile-fw");
    ASSERT_FALSE(dir.Path().empty());
    const std::string image = dir.File("fw.bin");
    CliOnSim cli;
    ASSERT_TRUE(cli.Start({})) << cli.sim.Error();
    const std::string updating = "Message: Updating...Please Wait, It May Takes 1 To 5 Minutes\n";
    struct Case {
        const char *what;
        long change;  // bytes added to (or, negative, taken from) the file at its first read
        std::string output;
        int status;
        int blocks;
    };
    const Case cases[] = {
        {"unchanged", 0, updating + "Message: Please Restart Controller To Take Effect\nGuiErrMsg<0x00>: Success.\n", 0,
         513},
        {"grows", 1000, "GuiErrMsg<0x05>: Failed To Read From Media.\n", ORV_READ_FAILED, 0},
        {"shrinks", -1000, "GuiErrMsg<0x05>: Failed To Read From Media.\n", ORV_READ_FAILED, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessResult made =
            RunProcess(ORVSIM_PATH, {"--make-firmware", "--profile", "sata", "--version", "V1.60 2026-12-13", image});
        ASSERT_EQ(made.exitStatus, 0) << made.errors;
        ProcessResult result;
        int reads = 0;
        int blocks = 0;
        {
            ReadInterceptor interceptor(image, [&image, &c] {
                if (c.change > 0) {
                    const int fd = open(image.c_str(), O_WRONLY | O_APPEND);
                    const std::string more(static_cast<size_t>(c.change), 'x');
                    EXPECT_EQ(write(fd, more.data(), more.size()), c.change);
                    close(fd);
                } else if (c.change < 0) {
                    struct stat st = {};
                    ASSERT_EQ(stat(image.c_str(), &st), 0);
                    ASSERT_EQ(truncate(image.c_str(), st.st_size + c.change), 0);
                }
            });
            if (!interceptor.Working()) {
                GTEST_SKIP() << "fanotify permission events are not available here (needs CAP_SYS_ADMIN)";
            }
            Relay relay(cli.sim.Port(), nullptr);
            result = RunProcess(ORVCLI_PATH, relay.CliArgs({"sys", "updatefw", "path=" + image}));
            reads = interceptor.Reads();
            blocks = relay.FirmwareBlocks();
        }
        EXPECT_GE(reads, 1) << "the file was read while watched";
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_EQ(blocks, c.blocks);
        unlink(image.c_str());
    }
}

// A path that is a FIFO nobody writes to would hold orvcli in open() for ever;
// a file past what a load can number (16 MiB), here past 4 GiB by one block
// (sparse), would be loaded as that one block by a 32-bit length. Both are
// refused at once and no block goes out.
TEST(HostileExchange, FirmwarePathThatIsAFifoOrTooLargeSendsNothing)
{
    const ScratchDir dir("orv-hostile-fw");
    ASSERT_FALSE(dir.Path().empty());
    const std::string fifo = dir.File("fifo.bin");
    const std::string huge = dir.File("huge.bin");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int fd = open(huge.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, (int64_t{1} << 32) + 512), 0);
    close(fd);
    CliOnSim cli;
    ASSERT_TRUE(cli.Start({})) << cli.sim.Error();
    struct Case {
        std::string path;
        std::string output;
        int status;
    };
    const Case cases[] = {
        {huge, "GuiErrMsg<0x06>: The Wrong Parameter(s).\n", ORV_PARAMETER_ERROR},
        {fifo, "GuiErrMsg<0x07>: Failed To Open File.\n", ORV_OPEN_FILE_FAILED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        Relay relay(cli.sim.Port(), nullptr);
        const ProcessResult result = RunProcess(ORVCLI_PATH, relay.CliArgs({"sys", "updatefw", "path=" + c.path}));
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_EQ(relay.FirmwareBlocks(), 0);
    }
}

// orvcli killed in the middle of a firmware load leaves the controller holding
// part of that image. The next load, of another image, starts afresh: it
// succeeds, and the controller installs that image, not a mix.
TEST(HostileExchange, FirmwareLoadKilledHalfwayLeavesTheNextLoadWorking)
{
    const ScratchDir dir("orv-hostile-fw");
    ASSERT_FALSE(dir.Path().empty());
    const std::string first = dir.File("first.bin");
    const std::string second = dir.File("second.bin");
    for (const auto &[image, version] : {std::pair{first, "V1.60 2026-12-13"}, std::pair{second, "V1.61 2026-12-14"}}) {
        const ProcessResult made =
            RunProcess(ORVSIM_PATH, {"--make-firmware", "--profile", "sata", "--version", version, image});
        ASSERT_EQ(made.exitStatus, 0) << made.errors;
    }
    CliOnSim cli;
    ASSERT_TRUE(cli.Start({"--profile", "sata", "--reset-time", "0"})) << cli.sim.Error();
    {
        Relay relay(cli.sim.Port(), nullptr);
        constexpr int kBlocksLoaded = 20;
        relay.HoldAfterFirmwareBlocks(kBlocksLoaded);
        const std::vector<std::string> args = relay.CliArgs({"sys", "updatefw", "path=" + first});
        const pid_t parent = getpid();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DieWithParent(parent, SIGKILL);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            ExecProgram(ORVCLI_PATH, args);
        }
        // orvcli waits for the reply to the block held back; it is killed there.
        for (int polls = 0; relay.FirmwareBlocks() <= kBlocksLoaded && polls < 30000; ++polls) {
            usleep(1000);
        }
        EXPECT_GT(relay.FirmwareBlocks(), kBlocksLoaded);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
    }
    const std::string updating = "Message: Updating...Please Wait, It May Takes 1 To 5 Minutes\n";
    cli.Expect({"sys", "updatefw", "path=" + second},
               updating + "Message: Please Restart Controller To Take Effect\nGuiErrMsg<0x00>: Success.\n", 0);
    uint32_t status = 1;
    std::unique_ptr<CBaseController> lib = ConnectLibrary(cli.sim, status);
    ASSERT_TRUE(lib);
    ASSERT_EQ(status, 0u);
    EXPECT_EQ(lib->OrvResetController(), 0u);
    const std::string info = cli.Cli({"sys", "info"}).output;
    EXPECT_NE(info.find("Firmware Version   : V1.61 2026-12-14\n"), std::string::npos) << info;
}

}  // namespace
