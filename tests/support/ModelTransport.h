// A transport that answers the information reads from records the test sets
// up (by raid set, volume set and drive number, as a controller would) and
// records every configuration request, answering it with a chosen status.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "commands/COrvlibCLI.h"
#include "tests/support/OutputCapture.h"
#include "wire/OrvFrame.h"

// Reads of system, raid set, volume set and drive information are answered by copying a whole
// record into a reply frame. Every other command code lands in actions and is answered with
// actionData if it is set, otherwise with a status reply carrying actionStatus.
class ModelTransport : public OrvInterface {
public:
    // Returned as it is for each system-info read. CliUnderTest copies it into SysInfo once at
    // construction, so later changes to sys do not reach that copy.
    sSYSTEM_INFO sys{};
    // Keyed by the first parameter byte of the read request. A number with no entry is answered
    // with a zero-filled record, not an error.
    std::map<int, sGUI_RAIDSET> raidSets;
    std::map<int, sGUI_VOLUMESET> volumes;
    std::map<int, sGUI_PHY_DRV> drives;  // by channel
    // The status byte used by OrvBuildStatusReply for configuration requests while actionData is
    // empty.
    unsigned char actionStatus = 0x41;
    // When set, configuration requests get this data reply instead of the status.
    std::vector<unsigned char> actionData;
    // Configuration requests (code 0x40 and up): the command code, then the parameters.
    std::vector<std::vector<unsigned char>> actions;

    // syncSend answers everything itself and never calls send or recv, so they report nothing
    // transferred.
    int send(_IF_CMD_BLOCK *) override { return 0; }
    int recv(_IF_CMD_BLOCK *) override { return 0; }
    int getMTU() override { return 1024; }
    int getDeviceHandle() override { return 3; }

    int syncSend(_IF_CMD_BLOCK *block) override
    {
        // The command is the first body byte and the record number is the byte after it. Reads use
        // only params[0], so numbers above 255 can never be looked up.
        const unsigned char cmd = block->pSendBuf[ORV_FRAME_BODY_OFFSET];
        const unsigned char *params = block->pSendBuf + ORV_FRAME_BODY_OFFSET + 1;
        switch (cmd) {
        case ORV_CMD_SYSINFO:
            return Data(block, sys);
        case ORV_CMD_RAIDSET_INFO:
            return Data(block, Find(raidSets, params[0]));
        case ORV_CMD_VOLSET_INFO:
            return Data(block, Find(volumes, params[0]));
        case ORV_CMD_DRIVE_INFO:
            return Data(block, Find(drives, params[0]));
        default:
            // The logged action runs from the command byte up to, but not including, the frame's
            // final byte, so it holds only the command and its parameters.
            actions.emplace_back(block->pSendBuf + ORV_FRAME_BODY_OFFSET, block->pSendBuf + block->nSendLen - 1);
            if (!actionData.empty()) {
                return OrvBuildFrame(block->pRecvBuf, actionData.data(), static_cast<int>(actionData.size()));
            }
            return OrvBuildStatusReply(block->pRecvBuf, actionStatus);
        }
    }

private:
    // Returns a copy. When the number is missing it returns a value-initialised T, so unknown
    // numbers produce all-zero records.
    template <typename T> static T Find(const std::map<int, T> &records, int number)
    {
        const auto it = records.find(number);
        return it == records.end() ? T{} : it->second;
    }
    // Sends the record's raw bytes, so the struct's in-memory layout is exactly what the reply
    // carries.
    template <typename T> static int Data(_IF_CMD_BLOCK *block, const T &record)
    {
        return OrvBuildFrame(block->pRecvBuf, &record, sizeof record);
    }
};

// A per-controller object on a ModelTransport, and a way to run command lines on it.
class CliUnderTest : public COrvlibCLI {
public:
    CliUnderTest() : model(new ModelTransport())
    {
        pInterface = model;
        // These fields are set before SysInfo is copied, so the CLI starts with the same system
        // info the transport reports: type 2, 8 channels, 16 raid and 16 volume sets, RAID 6 and
        // RAID 50 support.
        model->sys.gsiControllerType = 2;
        model->sys.gsiIdeChannels = 8;
        model->sys.gsiMaxRaidSets = 16;
        model->sys.gsiMaxVolumeSets = 16;
        model->sys.gsiRaid6Support = 1;
        model->sys.gsiRaid50Support = 1;
        SysInfo = model->sys;
    }

    // Runs "rsf ...", "vsf ..." or "disk ..." and returns what it printed; result gets the handler's result.
    std::string Run(const std::string &line, int *result = nullptr)
    {
        // Splits on whitespace. For example, "rsf create x" gives three words; words[0] picks the
        // handler, and argc is 2 with argv starting at "create".
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) {
            words.push_back(word);
        }
        // The pointers point into the strings in words, which stay alive and unmoved until Run
        // returns.
        std::vector<char *> argv;
        for (std::string &word : words) {
            argv.push_back(word.data());
        }
        // Lives until Run returns, so Text() is read while output still goes to memory.
        OutputCapture capture;
        const int argc = static_cast<int>(argv.size()) - 1;
        // Any first word other than "rsf" or "disk" goes to the volume-set handler.
        const int value = words[0] == "rsf"    ? ExeRSFCmd(argc, argv.data() + 1)
                          : words[0] == "disk" ? ExeDISKCmd(argc, argv.data() + 1)
                                               : ExeVSFCmd(argc, argv.data() + 1);
        if (result != nullptr) {
            *result = value;
        }
        return capture.Text();
    }

    // Test records.
    void Drive(int channel, uint16_t flags, uint8_t raidSet = GUI_NO_RAIDSET_INDEX)
    {
        // Replaces any drive already on that channel. Every drive gets the same 976773168
        // capacity.
        sGUI_PHY_DRV drive{};
        drive.gpdFlags = flags;
        drive.gpdRaidSet = raidSet;
        drive.gpdCapacity = 976773168;
        model->drives[channel] = drive;
    }
    sGUI_RAIDSET &RaidSet(int number, const char *name, std::vector<uint8_t> members, std::vector<uint8_t> volumeList)
    {
        // operator[] creates the entry if it is missing, and the reset that follows makes a
        // repeated number start clean. The returned reference lets a test adjust fields while the
        // map entry lives.
        sGUI_RAIDSET &raidSet = model->raidSets[number];
        raidSet = sGUI_RAIDSET{};
        // The name is padded with spaces to 16 bytes and is not NUL-terminated.
        std::memset(raidSet.grsName, ' ', 16);
        std::memcpy(raidSet.grsName, name, std::strlen(name));
        raidSet.grsMinDiskSize = 976773168;  // 500.1 GB
        for (size_t i = 0; i < members.size(); ++i) {
            raidSet.grsMembers[i] = members[i];
        }
        // Setting both member counts to the list size, with state complete, makes the set look
        // whole.
        raidSet.grsMemberCount = static_cast<uint8_t>(members.size());
        raidSet.grsCurMemberCount = static_cast<uint8_t>(members.size());
        raidSet.grsState = GUI_RAIDSET_COMPLETE;
        raidSet.grsVolumeCount = static_cast<uint8_t>(volumeList.size());
        for (size_t i = 0; i < volumeList.size(); ++i) {
            raidSet.grsVolumes[i] = volumeList[i];
        }
        raidSet.grsFreeSegmentCount = 1;
        // One free segment covering the whole minimum disk size, expressed in
        // GUI_FREE_SEGMENT_UNIT units.
        raidSet.grsFreeSegments[0] = 976773168 / GUI_FREE_SEGMENT_UNIT;
        return raidSet;
    }
    sGUI_VOLUMESET &Volume(int number, const char *name, uint8_t raidSet, uint8_t level, uint8_t disks)
    {
        // Same create-then-reset pattern as RaidSet, so earlier values for this number are
        // discarded.
        sGUI_VOLUMESET &volume = model->volumes[number];
        volume = sGUI_VOLUMESET{};
        std::memset(volume.gvsName, ' ', 16);
        std::memcpy(volume.gvsName, name, std::strlen(name));
        volume.gvsCapacity = 19531250;  // 10.0 GB
        volume.gvsStripeSize = 128;
        volume.gvsTagQueuing = 1;
        volume.gvsCacheMode = 1;
        volume.gvsSpeed = 4;
        volume.gvsMemberDisks = disks;
        volume.gvsRaidLevel = level;
        volume.gvsRaidSet = raidSet;
        volume.gvsReserved56[0] = 1;
        return volume;
    }

    ModelTransport *model;  // owned by the library object
};
