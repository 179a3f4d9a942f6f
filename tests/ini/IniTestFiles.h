// A scratch folder per test, and whole-file read and write helpers.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ScratchDir.h"

// Base fixture: each test owns a ScratchDir, and SetUp stops the test if the folder has no path.
class IniFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_dir.Path().empty()); }

    std::string PathOf(const std::string &name) const { return m_dir.File(name); }

    // Binary mode, so "\r\n" in test text reaches the file unchanged on every platform.
    static void WriteFile(const std::string &path, const std::string &text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Reads the whole file in binary mode, so comparisons see carriage returns exactly.
    static std::string ReadFile(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    ScratchDir m_dir{"orv_ini"};
};
