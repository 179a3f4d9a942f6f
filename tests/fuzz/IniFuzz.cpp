// The INI reader: the input is a file's text. It is read, looked up, changed
// and written back; what was written must read back and write out unchanged.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ini/CIniX.h"

namespace {

// The file this process reads and writes, removed when the process ends by
// the destructor of the object that holds its path, so the path is still there.
struct ScratchFile {
    std::string path;
    ScratchFile()
    {
        const char *folder = std::getenv("TMPDIR");
        path = std::string(folder != nullptr ? folder : "/tmp") + "/orv-fuzz-ini-" + std::to_string(getpid()) + ".ini";
    }
    ~ScratchFile() { unlink(path.c_str()); }
};

const std::string &FilePath()
{
    static const ScratchFile file;
    return file.path;
}

bool WriteText(const std::string &path, const void *data, size_t size)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

std::string ReadText(const std::string &path)
{
    std::string text;
    if (FILE *file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            text.append(buffer, got);
        }
        std::fclose(file);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &path = FilePath();
    if (size > 0x10000 || !WriteText(path, data, size)) {
        return 0;
    }
    std::string first;
    {
        CIniX ini(path.c_str());
        char value[INI_TEXT_SIZE];
        ini.GetStringValue("controller", "model", value);
        ini.GetStringValue("", "", value, 1);
        ini.SetStringValue("fuzz", "key", "value", "; added");
        if (ini.Write() != 1) {
            return 0;
        }
        first = ReadText(path);
    }
    CIniX again(path.c_str());
    again.Write();
    if (ReadText(path) != first) {
        std::abort();  // the written form changed when read back
    }
    return 0;
}
