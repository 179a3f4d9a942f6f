// orvsim --state: what the library reads survives a restart, and a crash in
// the middle of saving leaves the previous state readable.
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "tests/e2e/SimClient.h"
#include "tests/e2e/SimProcess.h"
#include "tests/support/ScratchDir.h"
#include "wire/records/SetupRecords.h"

namespace {

// The beeper setting: one byte at the same place in every setup layout.
constexpr int kBeeperOffset = 15;

// The names in a folder, without those that start with a dot.
std::vector<std::string> Files(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *entry = readdir(dir)) {
            if (entry->d_name[0] != '.') {
                names.emplace_back(entry->d_name);
            }
        }
        closedir(dir);
    }
    return names;
}

sMEM_CHANNEL_REQ MemoryChannel(uint8_t function)
{
    sMEM_CHANNEL_REQ request{};
    request.mcCodeLength = ORV_ACCESS_CODE_LEN;
    std::memcpy(request.mcCode, ORV_MEMORY_CHANNEL_CODE, ORV_ACCESS_CODE_LEN);
    request.mcFunction = function;
    return request;
}

sMEM_CHANNEL_REQ BeeperWrite(uint8_t value)
{
    sMEM_CHANNEL_REQ request = MemoryChannel(MC_WRITE_SETUP_DATA);
    request.mcWrite = 1;
    request.mcPageOrOffsetLow = kBeeperOffset;
    request.mcLength = 1;
    request.mcData[0] = value;
    return request;
}

uint32_t WriteBeeper(COrvlib &lib, uint8_t value)
{
    sMEM_CHANNEL_REQ request = BeeperWrite(value);
    int retLen = 0;
    return lib.OrvCmdReadWrite(ORV_CMD_MEMORY_CHANNEL, &request, MC_HEADER_LEN + 1, nullptr, 0, retLen, 0);
}

// The beeper byte of setup page 0, or -1 when the page cannot be read.
int ReadBeeper(COrvlib &lib)
{
    sMEM_CHANNEL_REQ request = MemoryChannel(MC_READ_SETUP_PAGE);
    unsigned char page[1024] = {};
    int retLen = 0;
    if (lib.OrvCmdReadWrite(ORV_CMD_MEMORY_CHANNEL, &request, MC_SETUP_PARAM_LEN, page, sizeof(page), retLen, 0) !=
            ORV_SUCCESS ||
        retLen != ORV_SETUP_PAGE_SIZE) {
        return -1;
    }
    return page[kBeeperOffset];
}

struct Reading {
    std::string controllerName;
    std::string arrays;
    int beeper = -1;
};

// Everything the test compares, read through the library; fails the test
// when the controller does not answer.
void Read(const SimProcess &sim, Reading &reading)
{
    uint32_t status = 1;
    std::unique_ptr<CBaseController> lib = ConnectLibrary(sim, status);
    ASSERT_TRUE(lib != nullptr);
    ASSERT_EQ(status, ORV_SUCCESS);
    reading.controllerName = std::string(lib->GetCachedSysInfo().gsiControllerName, 8);
    reading.arrays = ArraySnapshot(*lib);
    reading.beeper = ReadBeeper(*lib);
}

TEST(SimState, ArraysAndSettingsSurviveARestart)
{
    const ScratchDir dir("orvsim-state");
    const std::string state = dir.File("controller.state");
    ASSERT_FALSE(state.empty());
    Reading before;
    {
        SimProcess sim;
        ASSERT_TRUE(sim.Start(ORVSIM_PATH, {"--profile", "sata", "--state", state})) << sim.Error();
        uint32_t status = 1;
        std::unique_ptr<CBaseController> lib = ConnectLibrary(sim, status);
        ASSERT_TRUE(lib != nullptr);
        // A second raid set from the three free drives (channels 5 to 7).
        char name[] = "Persisted";
        ASSERT_EQ(lib->OrvCreateRaidSet(0xE0, name), ORV_SUCCESS);
        ASSERT_EQ(WriteBeeper(*lib, 0), ORV_SUCCESS);
        ASSERT_NO_FATAL_FAILURE(Read(sim, before));
    }
    // The profile's raid set and volume set, and the new raid set.
    EXPECT_NE(before.arrays.find("raid set 0 \"Raid Set # 000"), std::string::npos) << before.arrays;
    EXPECT_NE(before.arrays.find("volume set 0 "), std::string::npos) << before.arrays;
    EXPECT_NE(before.arrays.find("\"Persisted       \" members 5 6 7"), std::string::npos) << before.arrays;
    EXPECT_EQ(before.beeper, 0);

    // Another profile on the restart: what answers must be the saved controller.
    SimProcess again;
    ASSERT_TRUE(again.Start(ORVSIM_PATH, {"--profile", "sas", "--state", state})) << again.Error();
    Reading after;
    ASSERT_NO_FATAL_FAILURE(Read(again, after));
    EXPECT_EQ(after.controllerName, "ORV-7151");
    EXPECT_EQ(after.arrays, before.arrays);
    EXPECT_EQ(after.beeper, 0);
}

// Sends setting writes as fast as the socket takes them, without waiting for
// the replies, so that orvsim is saving most of the time.
void Flood(const SimProcess &sim, int count)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(sim.Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < count; ++i) {
        sMEM_CHANNEL_REQ request = BeeperWrite(static_cast<uint8_t>(i % 2));
        unsigned char frame[MC_HEADER_LEN + 1 + ORV_REQUEST_OVERHEAD];
        const int length = OrvBuildRequest(frame, ORV_CMD_MEMORY_CHANNEL, &request, MC_HEADER_LEN + 1);
        sendto(fd, frame, static_cast<size_t>(length), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
    }
    close(fd);
}

TEST(SimState, CrashWhileSavingLeavesTheStateReadable)
{
    const ScratchDir dir("orvsim-state");
    const std::string state = dir.File("controller.state");
    ASSERT_FALSE(state.empty());
    Reading first;
    {
        SimProcess sim;
        ASSERT_TRUE(sim.Start(ORVSIM_PATH, {"--profile", "sata", "--state", state})) << sim.Error();
        ASSERT_NO_FATAL_FAILURE(Read(sim, first));
    }
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pause(0, 3000);
    for (int round = 0; round < 10; ++round) {
        SimProcess sim;
        ASSERT_TRUE(sim.Start(ORVSIM_PATH, {"--state", state})) << "round " << round << ": " << sim.Error();
        Flood(sim, 200);
        usleep(static_cast<useconds_t>(pause(random)));
        sim.Kill();

        SimProcess reader;
        ASSERT_TRUE(reader.Start(ORVSIM_PATH, {"--state", state})) << "round " << round << ": " << reader.Error();
        Reading now;
        ASSERT_NO_FATAL_FAILURE(Read(reader, now));
        EXPECT_EQ(now.arrays, first.arrays) << "round " << round;
        EXPECT_TRUE(now.beeper == 0 || now.beeper == 1) << "round " << round << ": " << now.beeper;
    }
    // A crash between creating the temporary file and renaming it leaves that
    // file behind, beside the state and its lock file: at least one round hit
    // a save in progress.
    const std::vector<std::string> files = Files(dir.Path());
    EXPECT_GT(std::count_if(files.begin(), files.end(),
                            [](const std::string &name) { return name.find(".lock") == std::string::npos; }),
              1);
}

}  // namespace
