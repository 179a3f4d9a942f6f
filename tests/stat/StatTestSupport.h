// A scratch folder that a test owns and removes with everything in it.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class ScratchDir {
public:
    ScratchDir()
    {
        char pattern[] = "/tmp/orvstat-test.XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            path = pattern;
        }
    }
    ~ScratchDir()
    {
        if (DIR *dir = opendir(path.c_str())) {
            while (dirent *entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") {
                    unlink((path + "/" + name).c_str());
                }
            }
            closedir(dir);
            rmdir(path.c_str());
        }
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    std::string File(const std::string &name) const { return path + "/" + name; }
    // The names in the folder, sorted, separated by spaces.
    std::string Listing() const
    {
        std::string names;
        if (DIR *dir = opendir(path.c_str())) {
            while (dirent *entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") {
                    names += (names.empty() ? "" : " ") + name;
                }
            }
            closedir(dir);
        }
        return names;
    }

    std::string path;
};

inline void WriteText(const std::string &path, const std::string &text)
{
    std::ofstream(path) << text;
}

inline std::string ReadText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
