// set savecfg: one text report per controller, "Controller<nn>.txt" in the
// folder given, holding the screens of sys, rsf, vsf, disk, hw and event info.
//
// Each report is written to a temporary file beside its final name and renamed
// into place only once it is complete and every write, the flush, the sync and
// the close succeeded, so a controller that stops answering halfway, or a full
// disk, leaves the previous report as it was rather than a half report under
// the final name; a failed write is status 4 ("Failed To Write To Media.").
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <random>
#include <string>

#include "base/UniqueFd.h"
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

// The components of a path, in order; empty ones ("a//b") are left out.
std::deque<std::string> ComponentsOf(const std::string &path)
{
    std::deque<std::string> components;
    size_t at = 0;
    while (at < path.size()) {
        const size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at) {
            components.push_back(path.substr(at, slash - at));
        }
        at = slash + 1;
    }
    return components;
}

// The path of a folder's entry name, for messages. Every folder in path was
// opened without following a link, so ".." is the parent folder in the text
// too.
std::string Joined(const std::string &path, const std::string &name)
{
    if (name == ".") {
        return path.empty() ? "." : path;
    }
    const size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name == ".." && !last.empty() && last != "." && last != "..") {
        return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    }
    if (name == ".." && path == "/") {
        return path;
    }
    if (path.empty() || path == ".") {
        return name;
    }
    return path.back() == '/' ? path + name : path + "/" + name;
}

// Opens the report folder, one component at a time from the top (or the
// current folder), each relative to the one before and never through a link
// by the kernel's own resolution. A symbolic link met anywhere on the way,
// not only as the last component, is followed only when it is this user's or
// root's: in a folder every local user can write to, such as /tmp, another
// user could otherwise point the reports of a privileged process at a folder
// of their choosing ("LINK/." or "LINK/sub" as much as "LINK"). The link is
// read through a descriptor of the link itself, so it cannot be swapped
// between its owner check and its reading. No descriptor, with a message for
// such a link, when the folder cannot be opened so.
CUniqueFd OpenReportFolder(const std::string &folder)
{
    constexpr int kMaxLinks = 40;  // as the kernel's own resolution allows
    std::deque<std::string> pending = ComponentsOf(folder);
    const bool fromTop = !folder.empty() && folder[0] == '/';
    std::string walked = fromTop ? "/" : "";
    CUniqueFd at(open(fromTop ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int links = 0;
    while (at && !pending.empty()) {
        const std::string name = pending.front();
        pending.pop_front();
        CUniqueFd next(openat(at.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next) {
            at = std::move(next);
            walked = Joined(walked, name);
            continue;
        }
        // A link is refused with ELOOP, or with ENOTDIR beside O_DIRECTORY.
        const CUniqueFd link(
            errno == ELOOP || errno == ENOTDIR ? openat(at.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1);
        struct stat status {};
        if (!link || fstat(link.Get(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return {};
        }
        if (status.st_uid != geteuid() && status.st_uid != 0) {
            CUtility::ErrMsgWhole("Report Folder " + Joined(walked, name) +
                                  " Is A Symbolic Link Of Another User; Not Used.");
            return {};
        }
        char target[PATH_MAX];
        const ssize_t length = readlinkat(link.Get(), "", target, sizeof target);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof target || ++links > kMaxLinks) {
            return {};
        }
        const std::string text(target, static_cast<size_t>(length));
        const std::deque<std::string> more = ComponentsOf(text);
        pending.insert(pending.begin(), more.begin(), more.end());
        if (text[0] == '/') {
            at.Reset(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            walked.assign(1, '/');  // not a literal: GCC 12 at -O3 misreads that copy as overlong
        }
    }
    return at;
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
    const CUniqueFd folder = OpenReportFolder(FolderOf(path));
    if (!folder) {
        return ORV_OPEN_FILE_FAILED;
    }
    const std::string finalName = NameOf(path);
    // A report name that is a link is neither followed nor replaced: whatever
    // it points at is not this program's to write.
    struct stat existing {};
    if (fstatat(folder.Get(), finalName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(existing.st_mode)) {
        CUtility::ErrMsgWhole(std::string("Report File ") + path + " Is Not A Regular File; Not Written.");
        return ORV_OPEN_FILE_FAILED;
    }
    std::string temporary;
    CUniqueFd fd(CreateTemporary(folder.Get(), temporary));
    if (!fd) {
        return ORV_OPEN_FILE_FAILED;
    }
    FILE *file = fdopen(fd.Get(), "w");
    if (file == nullptr) {
        fd.Reset();
        unlinkat(folder.Get(), temporary.c_str(), 0);
        return ORV_OPEN_FILE_FAILED;
    }
    fd.Release();  // the stream owns it now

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
    // Every screen is flushed as it is printed, so a write that failed (a full
    // disk, a file size limit) has already emptied the buffer and a last fflush
    // would report nothing: the stream's error indicator keeps it.
    const bool written = fflush(file) == 0 && ferror(file) == 0 && fsync(fileno(file)) == 0;
    const bool closed = fclose(file) == 0;
    if (status == ORV_SUCCESS && !(written && closed)) {
        status = ORV_WRITE_FAILED;
    }
    if (status == ORV_SUCCESS && renameat(folder.Get(), temporary.c_str(), folder.Get(), finalName.c_str()) != 0) {
        status = ORV_OPEN_FILE_FAILED;
    }
    if (status != ORV_SUCCESS) {
        unlinkat(folder.Get(), temporary.c_str(), 0);
    }
    return status;
}
