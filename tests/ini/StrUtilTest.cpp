/*
 * Unit tests for CStrUtil's word copying, key-value extraction, digit checks and left trimming.
 * Each check covers both the return value (the number of characters copied, or a pointer) and the
 * destination buffer, including empty, null and too-small inputs.
 */
#include <gtest/gtest.h>

#include <string>

#include "ini/CStrUtil.h"

namespace {

// src is copied into a buffer of size bytes up to the first character from stops; word is the
// expected result.
struct WordCase {
    const char *src;
    const char *stops;
    unsigned size;
    const char *word;
};

TEST(CStrUtil, CopyNWord)
{
    // Leading blanks are skipped even when they are not stops ("\tkey=value" gives "key"). Size 4
    // gives "abc", since one byte goes to the terminator. Empty stops copies to the end, and
    // blanks alone or a null source give "" with length 0.
    const WordCase cases[] = {
        {"  abc def", " ", 16, "abc"}, {"\tkey=value", " =", 16, "key"}, {"value  \r\n", "\r\n", 16, "value  "},
        {"abcdef", " ", 4, "abc"},  // size includes the terminator
        {"abc", "", 16, "abc"},        {" \t\r\n", " ", 16, ""},         {"", " ", 16, ""},
        {nullptr, " ", 16, ""},
    };
    for (const auto &c : cases) {
        // The "junk" prefill shows that a terminator is written even when the result is empty.
        char dest[32] = "junk";
        EXPECT_EQ(CStrUtil::CopyNWord(dest, c.src, c.stops, c.size), strlen(c.word)) << (c.src ? c.src : "null");
        EXPECT_STREQ(dest, c.word) << (c.src ? c.src : "null");
    }
    // With size 0 not even the terminator may be written, so a single char stands in for the
    // buffer and must stay 'x'.
    char untouched = 'x';
    EXPECT_EQ(CStrUtil::CopyNWord(&untouched, "abc", " ", 0), 0u);
    EXPECT_EQ(untouched, 'x');
}

TEST(CStrUtil, CopyNWord2StartsAtFirstStartCharacter)
{
    char dest[32];
    // Copying starts at the first character from the start set and includes it, then runs to a
    // stop: "[x y" is 4 characters, and the space inside is kept because only ']' stops.
    EXPECT_EQ(CStrUtil::CopyNWord2(dest, "name: [x y] z", "[", "]", sizeof(dest)), 4u);
    EXPECT_STREQ(dest, "[x y");
    EXPECT_EQ(CStrUtil::CopyNWord2(dest, "a1 b2", "0123456789", " ", sizeof(dest)), 1u);
    EXPECT_STREQ(dest, "1");
    EXPECT_EQ(CStrUtil::CopyNWord2(dest, "no start here", "[", "]", sizeof(dest)), 0u);
    EXPECT_STREQ(dest, "");
}

// One row: the key to look for, the text to search, and the expected value.
struct KeyCase {
    const char *key;
    const char *src;
    const char *value;  // null: no occurrence followed by '=' or ':'
};

TEST(CStrUtil, GetKeyValue)
{
    // In "drv 1 drv=5 x" the first "drv" has no '=' or ':' after it, so the search moves on to
    // "drv=5" and the value ends at the blank stop. After "ip:" the blank is skipped, and "mode:a"
    // is not a match.
    const KeyCase cases[] = {
        {"drv", "drv 1 drv=5 x", "5"},
        {"ip", "mode:a ip: 10.0.0.1 gw=1", "10.0.0.1"},
        {"id", "uid=7", "7"},  // the key may stand inside a longer word
        {"drv", "drv 1 drv 2", nullptr},
        {"", "=x", nullptr},
        {"drv", "drv=", ""},
    };
    for (const auto &c : cases) {
        char dest[32] = "junk";
        // The return value is the value's length, so both a missing key and "drv=" give 0, and
        // only the buffer shows which happened.
        unsigned n = CStrUtil::GetKeyValue(dest, c.key, c.src, " ", sizeof(dest));
        EXPECT_EQ(n, c.value ? strlen(c.value) : 0u) << c.src;
        EXPECT_STREQ(dest, c.value ? c.value : "") << c.src;
    }
}

// The one-argument form accepts digits only: the empty string passes, while null, a sign or a
// blank fail. The range form is inclusive at both ends and rejects a number too large for the
// range.
TEST(CStrUtil, IsValidNum)
{
    EXPECT_TRUE(CStrUtil::IsValidNum("0123"));
    EXPECT_TRUE(CStrUtil::IsValidNum(""));
    EXPECT_FALSE(CStrUtil::IsValidNum("12a"));
    EXPECT_FALSE(CStrUtil::IsValidNum("-1"));
    EXPECT_FALSE(CStrUtil::IsValidNum(" 1"));
    EXPECT_FALSE(CStrUtil::IsValidNum(nullptr));

    EXPECT_TRUE(CStrUtil::IsValidNum("1", 1, 3));
    EXPECT_TRUE(CStrUtil::IsValidNum("3", 1, 3));
    EXPECT_FALSE(CStrUtil::IsValidNum("0", 1, 3));
    EXPECT_FALSE(CStrUtil::IsValidNum("4", 1, 3));
    EXPECT_FALSE(CStrUtil::IsValidNum("99999999999999999999999", 0, 2147483647));
    EXPECT_FALSE(CStrUtil::IsValidNum("x", 0, 9));
}

// Skips blanks, tabs, CR and LF. When nothing is left, the result is null rather than a pointer to
// an empty string.
TEST(CStrUtil, TrimLeft)
{
    EXPECT_STREQ(CStrUtil::Trim_left(" \t\r\nabc "), "abc ");
    EXPECT_STREQ(CStrUtil::Trim_left("abc"), "abc");
    EXPECT_EQ(CStrUtil::Trim_left(" \t "), nullptr);
    EXPECT_EQ(CStrUtil::Trim_left(""), nullptr);
    EXPECT_EQ(CStrUtil::Trim_left(static_cast<const char *>(nullptr)), nullptr);
}

}  // namespace
