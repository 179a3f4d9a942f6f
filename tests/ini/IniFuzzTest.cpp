#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ini/CIniX.h"
#include "tests/ini/IniTestFiles.h"

namespace {

// Random lines built from the characters the reader treats specially, plus
// arbitrary bytes and the occasional over-long line.
std::string RandomIniText(std::mt19937 &rng)
{
    static const std::string special = "[]=#;/ \t\r:";
    std::uniform_int_distribution<int> lines(0, 30);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> pick(0, 99);
    std::string text;
    for (int n = lines(rng); n > 0; --n) {
        int len = pick(rng) == 0 ? 1000 + pick(rng) * 10 : length(rng);
        for (int i = 0; i < len; ++i) {
            int p = pick(rng);
            if (p < 30) {
                text += special[static_cast<size_t>(p) % special.size()];
            } else if (p < 35) {
                text += static_cast<char>(pick(rng) * 2 + 1);  // control and high bytes
            } else {
                text += static_cast<char>('a' + p % 6);
            }
        }
        text += '\n';
    }
    return text;
}

using IniFuzz = IniFilesTest;

// Whatever the input, what Write() produces reads back to the same text.
TEST_F(IniFuzz, WrittenFormIsStableUnderRereading)
{
    std::mt19937 rng(20240611);
    const std::string path = PathOf("fuzz.ini");
    for (int iteration = 0; iteration < 300; ++iteration) {
        const std::string input = RandomIniText(rng);
        WriteFile(path, input);
        std::string first;
        {
            CIniX ini(path.c_str());
            char value[INI_TEXT_SIZE];
            ini.GetStringValue("a", "b", value);
            ASSERT_EQ(ini.Write(), 1);
            first = ReadFile(path);
        }
        CIniX again(path.c_str());
        ASSERT_EQ(again.Write(), 1);
        ASSERT_EQ(ReadFile(path), first) << "iteration " << iteration << " input:\n" << input;
    }
}

}  // namespace
