// A host whose SCSI generic devices are scripted by the test: it records every
// SG_IO request (header, CDB and outgoing data) and lets the test answer it.
// Its clock moves only when something sleeps.
#pragma once

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "transport/OrvHost.h"

class FakeSgHost : public COrvHost {
public:
    struct Request {
        sg_io_hdr_t hdr;  // as the transport filled it in
        std::vector<unsigned char> cdb;
        std::vector<unsigned char> data;  // the data buffer as it went out
    };
    // Answers one request: fills the data buffer, the status fields and the
    // sense data; returns what the ioctl returns.
    using Answer = std::function<int(sg_io_hdr_t *hdr)>;

    static constexpr int kDeviceFdBase = 100;
    static constexpr int kLockFdBase = 500;

    int Open(const char *path, int flags, mode_t mode) override
    {
        opened.push_back(path);
        openFlags[path] = flags;
        openModes[path] = mode;
        int number = -1;
        if (std::sscanf(path, "/dev/sg%d", &number) == 1) {
            if (missingDevices.count(number) != 0) {
                return -1;
            }
            return kDeviceFdBase + number;
        }
        if (failLockFiles) {
            return -1;
        }
        return kLockFdBase + static_cast<int>(opened.size());
    }
    int Close(int fd) override
    {
        closed.push_back(fd);
        return 0;
    }
    int ScsiIo(int fd, sg_io_hdr_t *hdr) override
    {
        Request request;
        request.hdr = *hdr;
        request.cdb.assign(hdr->cmdp, hdr->cmdp + hdr->cmd_len);
        const auto *data = static_cast<const unsigned char *>(hdr->dxferp);
        request.data.assign(data, data + hdr->dxfer_len);
        requests.push_back(request);
        ioctlFds.push_back(fd);
        events.push_back("sgio");
        return answer ? answer(hdr) : 0;
    }
    bool ReadProcFile(const char *path, std::string &text) override
    {
        auto found = procFiles.find(path);
        if (found == procFiles.end()) {
            return false;
        }
        text = found->second;
        return true;
    }
    int FileStatus(int, struct stat *status) override
    {
        *status = {};
        status->st_mode = S_IFREG | 0600;
        status->st_uid = geteuid();
        return 0;
    }
    int RecordLock(int, int cmd, struct flock *range) override
    {
        lockCalls.push_back(cmd);
        events.push_back(range->l_type == F_UNLCK ? "unlock" : "lock");
        return 0;
    }
    void Sleep(unsigned int microseconds) override
    {
        now += microseconds;
        ++sleeps;
    }
    uint64_t NowMicros() override { return now; }

    // The requests whose CDB starts with opcode.
    std::vector<Request> WithOpcode(unsigned char opcode) const
    {
        std::vector<Request> found;
        for (const Request &request : requests) {
            if (!request.cdb.empty() && request.cdb[0] == opcode) {
                found.push_back(request);
            }
        }
        return found;
    }

    Answer answer;
    std::map<std::string, std::string> procFiles;
    std::map<int, bool> missingDevices;
    bool failLockFiles = false;
    std::vector<std::string> opened;
    std::map<std::string, int> openFlags;
    std::map<std::string, mode_t> openModes;
    std::vector<int> closed;
    std::vector<Request> requests;
    std::vector<int> ioctlFds;
    std::vector<int> lockCalls;
    std::vector<std::string> events;  // "lock", "sgio", "unlock" in order
    uint64_t now = 0;
    uint64_t sleeps = 0;
};
