// set savecfg: one text report per controller, "Controller<nn>.txt" in the
// folder given, holding the screens of sys, rsf, vsf, disk, hw and event info.
//
// Each report is written to a temporary file beside its final name and renamed
// into place only once it is complete, so a controller that stops answering
// halfway, or a full disk, leaves the previous report as it was rather than a
// half report under the final name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "console/CUtility.h"
#include "shell/CCLI.h"

namespace {

constexpr size_t kMaxReportFolder = 512;

struct ReportPart {
    const char *title;  // written before the screen; null for none
    const char *command;
};

// The screens of a report, in order; every one after the first is set off by
// a blank line of carriage return and line feed pairs.
constexpr ReportPart kReportParts[] = {
    {nullptr, "sys info"},
    {"RaidSet Information\n", "rsf info"},
    {"VolumeSet Information\n", "vsf info"},
    {"Physical Drive Information\n", "disk info"},
    {nullptr, "hw info"},
    {"Event Information\n", "event info"},
};

// Results of a screen that mean the controller did not answer (or answered
// garbage): the report would be half, so it is not kept.
bool ControllerStoppedAnswering(int result)
{
    switch (result) {
    case ORV_INVALID_DATA:
    case ORV_INVALID_HANDLE:
    case ORV_WRITE_FAILED:
    case ORV_READ_FAILED:
    case ORV_SOCKET_ERROR:
    case ORV_INVALID_SOCKET:
    case ORV_INVALID_INTERFACE:
    case ORV_NO_SUCH_DEVICE:
    case ORV_SEND_TIMEOUT:
    case ORV_REPLY_TIMEOUT:
    case ORV_UNKNOWN_STATUS:
        return true;
    default:
        return false;
    }
}

// The folder part of a file name ("." when it has none), without trailing
// slashes: "dir/" would follow a link named dir.
std::string FolderOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    while (slash > 0 && path[slash - 1] == '/') {
        --slash;
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens the report folder. A folder named through a symbolic link is taken
// only when the link is this user's or root's: in a folder every local user
// can write to, such as /tmp, another user could otherwise point the reports
// of a privileged process at a folder of their choosing. -1 with a message.
int OpenReportFolder(const std::string &folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat link {};
    // A link is refused with ELOOP, or with ENOTDIR beside O_DIRECTORY.
    if (fd >= 0 || (errno != ELOOP && errno != ENOTDIR) || lstat(folder.c_str(), &link) != 0 ||
        !S_ISLNK(link.st_mode)) {
        return fd;
    }
    if (link.st_uid == geteuid() || link.st_uid == 0) {
        return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    CUtility::ErrMsg("Report Folder %s Is A Symbolic Link Of Another User; Not Used.", folder.c_str());
    return -1;
}

// Creates a new file with a name of its own in the folder, never through a
// link; the descriptor, or -1. The names are random, so another user cannot
// take them all beforehand.
int CreateTemporary(int folder, std::string &name)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char candidate[64];
        snprintf(candidate, sizeof candidate, ".Controller.%08x%08x", random(), random());
        const int fd = openat(folder, candidate, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            name = candidate;
            return fd;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return -1;
}

}  // namespace

int CCLI::SaveConfiguration(const char *folder)
{
    if (strlen(folder) > kMaxReportFolder) {
        CUtility::ErrMsg("Report Folder Too Long (At Most %zu Characters).", kMaxReportFolder);
        return 1;
    }
    int result = 0;
    const int count = CtrlSet.GetCtrlCount();
    for (int i = 0; i < count; ++i) {
        char name[1024];
        snprintf(name, sizeof(name), "%s/Controller%02d.txt", folder, i + 1);
        const unsigned int status = SaveRaidCfgIntoFile(i, name);
        result = CUtility::ReportStatus(status);
    }
    return result;
}

unsigned int CCLI::SaveRaidCfgIntoFile(int controller, const char *path)
{
    // Everything below goes through the folder opened once, so the folder
    // cannot be swapped for a link between the checks and the writes.
    const int folder = OpenReportFolder(FolderOf(path));
    if (folder < 0) {
        return ORV_OPEN_FILE_FAILED;
    }
    const std::string finalName = NameOf(path);
    // A report name that is a link is neither followed nor replaced: whatever
    // it points at is not this program's to write.
    struct stat existing {};
    if (fstatat(folder, finalName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(existing.st_mode)) {
        CUtility::ErrMsg("Report File %s Is Not A Regular File; Not Written.", path);
        close(folder);
        return ORV_OPEN_FILE_FAILED;
    }
    std::string temporary;
    const int fd = CreateTemporary(folder, temporary);
    if (fd < 0) {
        close(folder);
        return ORV_OPEN_FILE_FAILED;
    }
    FILE *file = fdopen(fd, "w");
    if (file == nullptr) {
        close(fd);
        unlinkat(folder, temporary.c_str(), 0);
        close(folder);
        return ORV_OPEN_FILE_FAILED;
    }

    COrvlibCLI *target = CtrlSet.at(controller);
    sSYSTEM_INFO info{};
    unsigned int status = target->OrvGetSysInfo(&info);
    if (status == ORV_SUCCESS) {
        CUtility::Msg("Please Wait...");
        const int current = nCurrentUseCtrlNumber;
        FILE *terminal = g_Fm;
        nCurrentUseCtrlNumber = controller;
        CUtility::SetOutput(file);
        bool first = true;
        for (const ReportPart &part : kReportParts) {
            if (!first) {
                CUtility::Output("\r\n\r\n");
            }
            first = false;
            if (part.title != nullptr) {
                CUtility::Output("%s", part.title);
            }
            const int screen = cmdParser(part.command);
            if (ControllerStoppedAnswering(screen)) {
                status = static_cast<unsigned int>(screen);
                break;
            }
        }
        CUtility::SetOutput(terminal);
        nCurrentUseCtrlNumber = current;
    }
    const bool written = fflush(file) == 0 && fsync(fileno(file)) == 0;
    const bool closed = fclose(file) == 0;
    if (status == ORV_SUCCESS && !(written && closed)) {
        status = ORV_WRITE_FAILED;
    }
    if (status == ORV_SUCCESS && renameat(folder, temporary.c_str(), folder, finalName.c_str()) != 0) {
        status = ORV_OPEN_FILE_FAILED;
    }
    if (status != ORV_SUCCESS) {
        unlinkat(folder, temporary.c_str(), 0);
    }
    close(folder);
    return status;
}
