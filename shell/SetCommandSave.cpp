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

// The folder part of a file name ("." when it has none).
std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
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
    // A report name that is a link is neither followed nor replaced: whatever
    // it points at is not this program's to write.
    struct stat existing {};
    if (lstat(path, &existing) == 0 && !S_ISREG(existing.st_mode)) {
        return ORV_OPEN_FILE_FAILED;
    }
    std::string temporary = FolderOf(path) + "/.Controller.XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return ORV_OPEN_FILE_FAILED;
    }
    // The report is readable as an ordinary file would be.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE *file = fdopen(fd, "w");
    if (file == nullptr) {
        close(fd);
        unlink(temporary.c_str());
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
    if (status == ORV_SUCCESS && rename(temporary.c_str(), path) != 0) {
        status = ORV_OPEN_FILE_FAILED;
    }
    if (status != ORV_SUCCESS) {
        unlink(temporary.c_str());
    }
    return status;
}
