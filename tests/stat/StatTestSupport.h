// The scratch folder of the stat tests, and whole-file read and write helpers.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ScratchDir.h"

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
