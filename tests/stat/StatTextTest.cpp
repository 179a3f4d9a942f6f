// The one rule for controller texts in orvstat's outputs, byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "stat/StatText.h"

namespace {

// Each case feeds raw controller bytes to StatText and expects well-formed UTF-8 kept, ASCII
// control bytes (NUL to 0x1F and 0x7F, tab and newline included) turned into '?', and every byte
// of a malformed sequence written as \xHH in uppercase hex.
TEST(StatTextRule, ValidUtf8StaysAndEverythingElseIsMarked)
{
    struct Case {
        // Label printed with a failed expectation.
        const char *what;
        std::string bytes;
        std::string text;
    };
    // Malformed input covers overlong forms, surrogates, code points above U+10FFFF and cut
    // sequences; after \xFF the valid \xC3\xA9 is still kept, so decoding resumes at the next
    // byte.
    const Case cases[] = {
        {"ASCII", "Raid Set # 000", "Raid Set # 000"},
        {"quotes and backslashes stay", "say \"hi\" \\o/", "say \"hi\" \\o/"},
        {"two-byte UTF-8",
         "Gr\xC3\xB6\xC3\x9F"
         "e",
         "Gr\xC3\xB6\xC3\x9F"
         "e"},
        {"three-byte UTF-8",
         "\xE2\x82\xAC"
         "1",
         "\xE2\x82\xAC"
         "1"},
        {"four-byte UTF-8", "\xF0\x9F\x92\xBE", "\xF0\x9F\x92\xBE"},
        {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"C1 control as UTF-8 stays", "\xC2\x85", "\xC2\x85"},
        {"control characters",
         std::string("A\x01"
                     "B\x1F"
                     "C\x7F"
                     "D\tE\n",
                     10),
         "A?B?C?D?E?"},
        {"NUL", std::string("A\0B", 3), "A?B"},
        {"a lone high byte",
         "A\xFF"
         "B",
         "A\\xFFB"},
        {"Latin-1 byte",
         "Gr\xF6\xDF"
         "e",
         "Gr\\xF6\\xDFe"},
        {"stray continuation byte",
         "\x80"
         "A",
         "\\x80A"},
        {"sequence cut by the end", "A\xC3", "A\\xC3"},
        {"sequence cut by ASCII",
         "\xE2\x82"
         "A",
         "\\xE2\\x82A"},
        {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"overlong three-byte", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
        {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"lead byte F5", "\xF5\x80\x80\x80", "\\xF5\\x80\\x80\\x80"},
        {"valid after invalid", "\xFF\xC3\xA9", "\\xFF\xC3\xA9"},
    };
    for (const Case &c : cases) {
        const std::string text = StatText(c.bytes);
        EXPECT_EQ(text, c.text) << c.what;
        // Output holds only printable ASCII, backslashes and valid UTF-8, none of which the rule
        // alters, so a second pass must return it unchanged.
        EXPECT_EQ(StatText(text), text) << c.what << ": the rule applied twice changes nothing";
    }
}

}  // namespace
