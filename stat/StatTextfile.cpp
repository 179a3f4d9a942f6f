/*
 * Replaces a file so readers see old or new content. StatWriteFileAtomically creates a uniquely
 * named temporary beside the target with mkstemp, sets its mode, writes it through WriteAll and
 * fsyncs it. It then renames the temporary over the target and fsyncs the folder that Folder
 * names. Once the temporary exists, a failed write, close or rename removes it and returns false
 * with the reason in error.
 */
#include "stat/StatTextfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/UniqueFd.h"

namespace {

std::string Folder(const std::string &path)
{
    // Examples: "a/b.prom" gives "a", "/b.prom" gives "/", and "b.prom" gives ".".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        // An interrupted write is retried. A write of zero bytes counts as a failure, so the loop
        // cannot spin without progress.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool StatWriteFileAtomically(const std::string &path, const std::string &text, std::string &error)
{
    if (path.empty() || path.back() == '/') {
        error = "no file name in " + path;
        return false;
    }
    // The name does not end in ".prom", so the collector skips it while it is written.
    std::string pattern = path + ".tmp.XXXXXX";
    // mkstemp replaces the XXXXXX in place, so it needs a writable, terminated buffer rather than
    // the string's own data.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    CUniqueFd file(mkstemp(name.data()));
    const int fd = file.Get();
    if (fd < 0) {
        error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::string temporary(name.data());
    const bool written = fchmod(fd, 0644) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    // errno is saved before Close runs, so the message names the write's failure. Only when the
    // write succeeded does it name the failure of Close.
    const int writeErrno = errno;
    if (!file.Close() || !written) {
        error = "cannot write " + temporary + ": " + std::strerror(written ? errno : writeErrno);
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + temporary + " to " + path + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const CUniqueFd folder(open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened or flushed is not reported, because the rename has already
    // put the new content in place.
    if (folder) {
        fsync(folder.Get());
    }
    return true;
}
