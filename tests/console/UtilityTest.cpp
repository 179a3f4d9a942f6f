/*
 * Tests the CUtility helpers beneath the console commands. They find a "key=" word and convert its
 * value to text, an integer, a real, a drive list or a 32-bit drive mask. They also print messages
 * with fixed prefixes, build numbers and attribute names, split a typed line into words and map a
 * category word to a code. Each output argument is preset before the call, so the tests also check
 * that failures leave it as it was.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "console/CUtility.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/Words.h"

namespace {

TEST(ParameterLookup, PrefixCaseAndFirstMatch)
{
    // The index returned is the word's position in argv; "P=9" at position 0 is passed over for
    // "p=", so the key match is case-sensitive, and "p=1" beats "p=2" because the first match
    // wins.
    Words w({"P=9", "p=1", "p=2", "drv="});
    EXPECT_EQ(CUtility::FoundTargetArg(w.argc(), w.argv(), "p="), 1);
    EXPECT_EQ(CUtility::FoundTargetArg(w.argc(), w.argv(), "drv="), 3);
    EXPECT_EQ(CUtility::FoundTargetArg(w.argc(), w.argv(), "x="), -1);
    EXPECT_EQ(CUtility::FoundTargetArg(0, nullptr, "p="), -1);

    int32_t value = 0;
    ASSERT_TRUE(CUtility::GetArgIntValue(w.argc(), w.argv(), "p=", value));
    EXPECT_EQ(value, 1);

    char text[64] = "unchanged";
    // An empty value is found and yields empty text, but the integer reader refuses it and keeps
    // the 77 preset.
    ASSERT_TRUE(CUtility::GetArgStringValue(w.argc(), w.argv(), "drv=", text));
    EXPECT_STREQ(text, "");
    value = 77;
    EXPECT_FALSE(CUtility::GetArgIntValue(w.argc(), w.argv(), "drv=", value));
    EXPECT_EQ(value, 77);
}

// "abcdefgh" needs nine bytes with its terminator, so the eight-byte buffer is refused and keeps
// "keep", while the nine-byte one takes it.
TEST(ParameterLookup, StringValueMustFitTheReceivingBuffer)
{
    Words w({"name=abcdefgh"});
    char small[8] = "keep";
    EXPECT_FALSE(CUtility::GetArgStringValue(w.argc(), w.argv(), "name=", small));
    EXPECT_STREQ(small, "keep");
    char exact[9];
    ASSERT_TRUE(CUtility::GetArgStringValue(w.argc(), w.argv(), "name=", exact));
    EXPECT_STREQ(exact, "abcdefgh");
}

struct IntCase {
    const char *word;
    bool ok;
    int32_t value;
};

TEST(ParameterConversion, Integers)
{
    // The whole value must be an optionally signed integer; trailing letters, a decimal point or
    // nothing at all are refused, and values past 32 bits saturate to INT32_MAX or INT32_MIN
    // instead of failing.
    const IntCase cases[] = {
        {"p=3", true, 3},
        {"p=-3", true, -3},
        {"p=+3", true, 3},
        {"p=3x", false, 0},
        {"p=3.0", false, 0},
        {"p=", false, 0},
        {"p=abc", false, 0},
        {"p=0", true, 0},
        {"p=99999999999", true, INT32_MAX},
        {"p=-99999999999", true, INT32_MIN},
    };
    for (const auto &c : cases) {
        Words w({c.word});
        int32_t value = 12345;
        EXPECT_EQ(CUtility::GetArgIntValue(w.argc(), w.argv(), "p=", value), c.ok) << c.word;
        EXPECT_EQ(value, c.ok ? c.value : 12345) << c.word;
    }
    // One digit more than kMaxValueLength is refused outright, even though such a string of ones
    // would otherwise just saturate.
    Words tooLong({"p=" + std::string(CUtility::kMaxValueLength, '1') + "1"});
    int32_t value = 5;
    EXPECT_FALSE(CUtility::GetArgIntValue(tooLong.argc(), tooLong.argv(), "p=", value));
}

TEST(ParameterConversion, Reals)
{
    struct Case {
        const char *word;
        bool ok;
        double value;
    } cases[] = {
        {"s=1.5", true, 1.5},  {"s=2", true, 2.0}, {"s=-0.25", true, -0.25}, {"s=1e3", true, 1000.0},
        {"s=1.5GB", false, 0}, {"s=", false, 0},   {"s=.", false, 0},
    };
    for (const auto &c : cases) {
        Words w({c.word});
        double value = -7.0;
        EXPECT_EQ(CUtility::GetArgDoubleValue(w.argc(), w.argv(), "s=", value), c.ok) << c.word;
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : -7.0) << c.word;
    }
}

// Items are comma-separated numbers or inclusive a~b ranges. A reversed range adds nothing yet
// succeeds, empty items after the first are skipped, a leading comma fails and duplicates are
// kept. The preset 99 never survives, so the list is cleared first. On failure the items parsed
// before the bad one remain, e.g. "1~3~5" leaves 1, 2, 3. "1~100000000" adds nothing, so range
// width is checked before expanding.
TEST(DriveList, ParsesListsAndRanges)
{
    struct Case {
        const char *value;
        bool ok;
        std::vector<int> list;
    } cases[] = {
        {"1~3,5,7", true, {1, 2, 3, 5, 7}},
        {"3~1", true, {}},
        {"0", true, {0}},
        {"1,,2,", true, {1, 2}},
        {"2,2", true, {2, 2}},
        {",1", false, {}},
        {"a", false, {}},
        {"", false, {}},
        {"1,x", false, {1}},
        {"1~", false, {}},
        {"1;2", false, {1}},
        {"12a", false, {12}},
        {"1~3~5", false, {1, 2, 3}},
        {"1~100000000", false, {}},
        // Numbers beyond the 32-bit range saturate; the range walk and its width check must not overflow.
        {"99999999999999999999", true, {INT32_MAX}},
        {"2147483647~99999999999999999999", true, {INT32_MAX}},
        {"1,-99999999999999999999~-9", false, {1}},
    };
    for (const auto &c : cases) {
        Words w({std::string("drv=") + c.value});
        std::vector<int> list = {99};
        EXPECT_EQ(CUtility::GetArgArrayValue(w.argc(), w.argv(), "drv=", &list), c.ok) << c.value;
        EXPECT_EQ(list, c.list) << c.value;
    }
    // A missing key makes the list reader return false.
    Words none({"raid=1"});
    std::vector<int> list;
    EXPECT_FALSE(CUtility::GetArgArrayValue(none.argc(), none.argv(), "drv=", &list));
}

TEST(DriveList, Masks)
{
    // Drive n sets bit (n-1) mod 32, e.g. "1~3,5" sets bits 0, 1, 2 and 4 for 0x17. 33 wraps to
    // bit 0 and 0 wraps to bit 31. The 0xDEAD preset is gone after "1,x", so the mask restarts
    // from zero and keeps bits set before the error.
    struct Case {
        const char *value;
        bool ok;
        uint32_t mask;
    } cases[] = {
        {"1~3,5", true, 0x17},   {"32", true, 0x80000000},   {"33", true, 0x1},
        {"0", true, 0x80000000}, {"1~32", true, 0xFFFFFFFF}, {"1,x", false, 0x1},
    };
    for (const auto &c : cases) {
        Words w({std::string("drv=") + c.value});
        uint32_t mask = 0xDEAD;
        EXPECT_EQ(CUtility::GetArgDrvArrayValue(w.argc(), w.argv(), "drv=", &mask), c.ok) << c.value;
        EXPECT_EQ(mask, c.mask) << c.value;
    }
}

TEST(ConsoleOutput, PrefixesAndStatusLines)
{
    // Msg and ErrMsg add their prefixes and a newline. GuiErrMsg shows the code in hex with at
    // least two digits and prints "Unknown Status." for codes it has no text for. clearscreen
    // always emits the ANSI clear-screen sequence and adds a cursor move to row 1, column 1 only
    // when passed true. DbgPrint adds nothing to the captured output and returns 0.
    OutputCapture capture;
    CUtility::Msg("Hello %d.", 5);
    CUtility::ErrMsg("Invalid Parameter.");
    CUtility::GuiErrMsg(0);
    CUtility::GuiErrMsg(7);
    CUtility::GuiErrMsg(0x47);
    CUtility::GuiErrMsg(0x13);
    CUtility::GuiErrMsg(0x1FF);
    CUtility::clearscreen(false);
    CUtility::clearscreen(true);
    EXPECT_EQ(CUtility::DbgPrint(stdout, "In COrvlib::Whatever"), 0);
    EXPECT_EQ(capture.Text(), "Message: Hello 5.\n"
                              "ErrMsg: Invalid Parameter.\n"
                              "GuiErrMsg<0x00>: Success.\n"
                              "GuiErrMsg<0x07>: Failed To Open File.\n"
                              "GuiErrMsg<0x47>: Invalid Parameter.\n"
                              "GuiErrMsg<0x13>: Unknown Status.\n"
                              "GuiErrMsg<0x1FF>: Unknown Status.\n"
                              "\x1b[2J\x1b[2J\x1b[1;1H");
}

TEST(ConsoleOutput, LongMessagesAreCutAt255Characters)
{
    OutputCapture capture;
    std::string text(400, 'x');
    CUtility::ErrMsg("%s", text.c_str());
    // The 255-character cut applies to the formatted text after the prefix, and the newline is
    // still added.
    EXPECT_EQ(capture.Text(), "ErrMsg: " + std::string(255, 'x') + "\n");
}

TEST(Helpers, NumbersAndAttributes)
{
    // The first argument fills the low 32 bits and the second the high 32 bits.
    EXPECT_EQ(CUtility::MakeUint64(0x89ABCDEF, 0x01234567), 0x0123456789ABCDEFull);
    char buffer[16];
    EXPECT_STREQ(CUtility::itoa(-42, buffer, 10), "-42");
    // INT_MIN is converted without overflowing its negation.
    EXPECT_STREQ(CUtility::itoa(INT_MIN, buffer, 10), "-2147483648");
    EXPECT_EQ(CUtility::FoundAttrString(6), nullptr);
    // 194 and 194 + 256 give the same name, so only the low byte of the attribute number selects
    // it; an attribute without a name gives a null pointer.
    EXPECT_STREQ(CUtility::FoundAttrString(194), "Temperature");
    EXPECT_STREQ(CUtility::FoundAttrString(194 + 256), "Temperature");
    EXPECT_STREQ(CUtility::FoundAttrString(253), "Media Error Count");
}

TEST(WordSplitting, WhiteSpaceQuotesAndLimits)
{
    // Words split on space, tab, CR, LF, vertical tab and form feed; quotes do not group, so "a b"
    // in quotes becomes two words, and blank lines give zero words with Ok.
    struct Case {
        const char *line;
        std::vector<std::string> words;
    } cases[] = {
        {"sys info", {"sys", "info"}},
        {"\tsys\tinfo \r\n", {"sys", "info"}},
        {"   ", {}},
        {"", {}},
        {"rsf create name=\"a b\"", {"rsf", "create", "name=\"a", "b\""}},
        {"a\vb\fc", {"a", "b", "c"}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> words;
        int count = 0;
        EXPECT_EQ(CUtility::SeparateToIndividualArgument(count, words, c.line), CUtility::SplitResult::Ok);
        EXPECT_EQ(words, c.words) << c.line;
        EXPECT_EQ(count, static_cast<int>(c.words.size()));
    }

    std::string thirty, thirtyOne;
    // The trailing space after the thirtieth "w" adds no word, so the limit is exactly 30 words;
    // one more "w" gives TooManyWords.
    for (int i = 0; i < 30; ++i) {
        thirty += "w ";
    }
    thirtyOne = thirty + "w";
    std::vector<std::string> words;
    int count = 0;
    EXPECT_EQ(CUtility::SeparateToIndividualArgument(count, words, thirty.c_str()), CUtility::SplitResult::Ok);
    EXPECT_EQ(count, 30);
    words.clear();
    count = 0;
    EXPECT_EQ(CUtility::SeparateToIndividualArgument(count, words, thirtyOne.c_str()),
              CUtility::SplitResult::TooManyWords);

    // A single word may be 511 characters; 512 gives WordTooLong even when shorter words come
    // before it.
    std::string longest(511, 'a');
    words.clear();
    count = 0;
    EXPECT_EQ(CUtility::SeparateToIndividualArgument(count, words, longest.c_str()), CUtility::SplitResult::Ok);
    EXPECT_EQ(words.at(0), longest);
    std::string tooLong = "sys " + std::string(512, 'a');
    words.clear();
    count = 0;
    EXPECT_EQ(CUtility::SeparateToIndividualArgument(count, words, tooLong.c_str()),
              CUtility::SplitResult::WordTooLong);
}

TEST(Categories, WholeWordsIgnoringCase)
{
    struct Case {
        const char *word;
        int code;
    } cases[] = {
        {"main", 1},  {"SET", 2}, {"Rsf", 3},     {"vsf", 4},  {"disk", 5},  {"SYS", 6},
        {"event", 7}, {"hw", 8},  {"exit", 9},    {"net", 10}, {"mail", 11}, {"snmp", 12},
        {"test", 13}, {"sy", -1}, {"system", -1}, {"", -1},    {"sys-", -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CUtility::getCatCode(c.word), c.code) << c.word;
    }
}

}  // namespace
