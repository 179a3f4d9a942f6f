/*
 * Writes each case's text to a scratch file, loads it with CIniX, merges the same file a second
 * time with Read(), writes it back, and compares the result byte for byte with the text Write() is
 * expected to produce. Each ReadCase pairs raw input with its exact written form, so the case
 * table records the reader's rules: which blanks survive, how comments are rewritten and moved,
 * which lines are dropped and where over-long fields are cut. A separate test checks lookups
 * through GetStringValue on a file with mixed line ends.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ini/CIniX.h"
#include "tests/ini/IniTestFiles.h"

namespace {

// One table row. The name becomes the gtest parameter name through the lambda at
// INSTANTIATE_TEST_SUITE_P, so it must stay letters, digits and underscores.
struct ReadCase {
    const char *name;
    std::string file;
    std::string written;  // what Write() gives back after reading file
};

// Builds the over-long fields of the cut-to-length cases, e.g. 200 'k's in the file against 127 in
// the written form.
std::string Repeat(char c, size_t n)
{
    return std::string(n, c);
}

// Every written section ends with an empty line. In the carriage-return case the header "[S]\r"
// yields the section name "S]", written back as "[S]]". In the case-folding case [MAIN] merges
// into [Main], the first spelling is kept and the later value wins (Key=2).
const ReadCase kReadCases[] = {
    {"OnlyLeadingBlanksGo", "[S]\n   key  =   value  \n", "[S]\nkey=value  \n\n"},
    {"ValueKeepsLaterEquals", "[S]\nk=a=b\n", "[S]\nk=a=b\n\n"},
    {"MissingValueIsEmpty", "[S]\nk1=\nk2\nk3  \n", "[S]\nk1=\nk2=\nk3=\n\n"},
    {"CarriageReturnEndsValueButHeaderKeepsBracket", "[S]\r\nk=v\r\nj=\r\n", "[S]]\nk=v\nj=\n\n"},
    {"SectionsAndKeysIgnoreCase", "[Main]\nKey=1\nOther=3\n[MAIN]\nkey=2\n", "[Main]\nKey=2\nOther=3\n\n"},
    {"CommentsRewrittenWithHash", "#top\n;semi\n[S]\n  /slash\nk=v\n", "#top\n#semi\n[S]\n#slash\nk=v\n\n"},
    {"CommentsWaitPastItemsWithoutValue", "[S]\n#c\nempty=\nbare\nk=v\n", "[S]\nempty=\nbare=\n#c\nk=v\n\n"},
    {"ItemsBeforeFirstSectionDropped", "#c\norphan=1\nlone\n[S]\nk=v\n", "[S]\nk=v\n\n"},
    {"MalformedItemLinesSkipped", "[S]\nkey value\n=v\n \t \nk=v\n", "[S]\nk=v\n\n"},
    {"HeaderWithoutNameDropsItsItems", "[\nk=v\n[]\nj=w\n[S]\nm=n\n", "[S]\nm=n\n\n"},
    {"SectionsKeepFileOrder", "[B]\nx=1\n\n[A]\ny=2\n[b]\nz=3\n", "[B]\nx=1\nz=3\n\n[A]\ny=2\n\n"},
    {"KeyValueAndNameCutTo127", "[" + Repeat('s', 200) + "]\n" + Repeat('k', 200) + "=" + Repeat('v', 200) + "\n",
     "[" + Repeat('s', 127) + "]\n" + Repeat('k', 127) + "=" + Repeat('v', 127) + "\n\n"},
    {"CommentCutToItsRecord", "[S]\n#" + Repeat('c', 300) + "\nk=v\n", "[S]\n#" + Repeat('c', 255) + "\nk=v\n\n"},
    // The rest of an over-long line must not be read as a line of its own.
    {"RestOfOverlongLineIgnored", "[S]\n#" + Repeat('x', 1100) + "=tail\nk=v\n",
     "[S]\n#" + Repeat('x', 255) + "\nk=v\n\n"},
    {"LastLineWithoutLineFeed", "[S]\nk=v", "[S]\nk=v\n\n"},
};

// gtest picks up this overload to print a ReadCase in failure messages, so a failing case shows
// its name rather than the struct's bytes.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

// IniFilesTest supplies the scratch folder and file helpers; the parameter interface supplies one
// ReadCase per instantiation.
class IniRead : public IniFilesTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniRead, WritesBackWhatItRead)
{
    const std::string path = PathOf("case.ini");
    WriteFile(path, GetParam().file);
    // Default-constructed here, unlike the path constructor in the lookup test, so that
    // OpenIniFile's own return value can be checked.
    CIniX ini;
    ASSERT_EQ(ini.OpenIniFile(path.c_str()), 1);
    ASSERT_EQ(ini.Read(), 1) << "merging the same file again must change nothing";
    ASSERT_EQ(ini.Write(), 1);
    // ReadFile works in binary mode, so a stray carriage return or a missing final empty line
    // fails the comparison.
    EXPECT_EQ(ReadFile(path), GetParam().written);
}

// Names each test after its case, e.g. Cases/IniRead.WritesBackWhatItRead/LastLineWithoutLineFeed.
INSTANTIATE_TEST_SUITE_P(Cases, IniRead, ::testing::ValuesIn(kReadCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(IniFilesTest, LookupsIgnoreCaseAndKeepTrailingBlanks)
{
    const std::string path = PathOf("a.ini");
    WriteFile(path, "[Net]\r\n  Port =  8080  \r\n[Mail]\nServer = smtp\nEmpty=\n");
    CIniX ini(path.c_str());
    // After the lookup at "Net]" the buffer holds "8080  ", so the final check shows that the
    // missed lookup at "Missing" emptied it again.
    char value[INI_TEXT_SIZE] = "junk";
    EXPECT_STREQ(ini.GetStringValue("mail", "SERVER", value), "smtp");
    EXPECT_STREQ(ini.GetStringValue("MAIL", "empty", value), "");
    // The header line ended with a carriage return, which took the bracket's place.
    EXPECT_EQ(ini.GetStringValue("Net", "Port", value), nullptr);
    // Leading blanks before the key and the value are dropped, trailing ones kept, and "port"
    // matches "Port" regardless of case.
    EXPECT_STREQ(ini.GetStringValue("Net]", "port", value), "8080  ");
    EXPECT_EQ(ini.GetStringValue("Mail", "Missing", value), nullptr);
    EXPECT_STREQ(value, "");
}

}  // namespace
