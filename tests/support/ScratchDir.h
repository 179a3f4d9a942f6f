// A folder of a test's own under $TMPDIR (or /tmp), removed with everything in
// it when the object ends, whatever the programs under test left there.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

class ScratchDir {
public:
    // The folder's name is the prefix and six random characters, so that what a
    // failed run leaves behind says which test made it.
    explicit ScratchDir(const std::string &prefix)
    {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + ".XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    ~ScratchDir()
    {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    // Empty when the folder could not be made: a test asserts on it.
    const std::string &Path() const { return path; }
    // The path of a file in the folder; empty when there is no folder, so that
    // nothing is written to the root instead.
    std::string File(const std::string &name) const { return path.empty() ? "" : path + "/" + name; }
    // Writes the text to a file in the folder, whole and byte for byte, and
    // returns its path.
    std::string Write(const std::string &name, const std::string &text) const
    {
        const std::string file = File(name);
        if (!file.empty()) {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        }
        return file;
    }
    // The names in the folder, sorted, separated by spaces.
    std::string Listing() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
            names.push_back(it->path().filename().string());
        }
        std::sort(names.begin(), names.end());
        std::string listing;
        for (const std::string &name : names) {
            listing += (listing.empty() ? "" : " ") + name;
        }
        return listing;
    }

private:
    std::string path;
};
