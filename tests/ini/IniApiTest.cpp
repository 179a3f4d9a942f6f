/*
 * Tests CIniX through its public calls, on files whose paths the IniFilesTest fixture provides and
 * whose text it writes and reads back. Sections and keys are matched without regard to case, each
 * value lookup reads the file again, and the destructor writes the file out. A missing, overlong
 * or unwritable file name leaves memory usable but never writes to another file. Refused
 * insertions, long texts cut to INI_TEXT_SIZE - 1 characters, and the text layout ('#' comments,
 * key=value lines, a blank line after each section) are checked too.
 */
#include <gtest/gtest.h>

#include <string>

#include "ini/CIniX.h"
#include "tests/ini/IniTestFiles.h"

namespace {

using IniApi = IniFilesTest;

TEST_F(IniApi, WithoutFileNameNothingIsWritten)
{
    CIniX ini;
    // InsertItem creates section S in memory when it is absent.
    ASSERT_NE(ini.InsertItem("S", "k", "v", nullptr), nullptr);
    EXPECT_EQ(ini.Write(), 0);
    // With no file name Read fails the same way, so S is gone afterwards.
    EXPECT_EQ(ini.Read(), 0);
    EXPECT_EQ(ini.FindSection("S"), nullptr) << "a failed read clears the lists";
}

TEST_F(IniApi, PrintDataShowsTheFileText)
{
    CIniX ini;
    _COMMENT *comments = nullptr;
    ini.InsertComment(&comments, "first");
    ini.InsertComment(&comments, "second");
    ini.InsertSection("S", comments);
    ini.InsertItem("S", "k", "v", nullptr);
    ini.InsertItem("T", "x", "", nullptr);
    ::testing::internal::CaptureStdout();
    ini.PrintData();
    // Comments come first with '#', then the section line, its items and a blank line; an empty
    // value still writes x=.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "#first\n#second\n[S]\nk=v\n\n[T]\nx=\n\n");
}

TEST_F(IniApi, SetValueWritesFileThatAnotherObjectReads)
{
    const std::string path = PathOf("set.ini");
    {
        CIniX writer(path.c_str());
        ASSERT_STREQ(writer.SetStringValue("Net", "Port", "80", "web port"), "80");
        // Another case finds the same section and key: the value is replaced, while the first
        // spellings, Net and Port, stay in the file.
        ASSERT_STREQ(writer.SetStringValue("net", "PORT", "81", nullptr), "81");
        ASSERT_STREQ(writer.SetStringValue("Net", "Host", "a b ", nullptr), "a b ");
    }
    EXPECT_EQ(ReadFile(path), "[Net]\nPort=81\nHost=a b \n\n") << "a null comment clears the old one";

    CIniX reader(path.c_str());
    char value[INI_TEXT_SIZE];
    EXPECT_STREQ(reader.GetStringValue("NET", "port", value), "81");
    char small[3];
    // A 3-byte buffer holds two characters and the terminator, so "a b " comes back as "a ".
    EXPECT_STREQ(reader.GetStringValue("Net", "Host", small, sizeof(small)), "a ");
}

TEST_F(IniApi, GetValueRereadsTheFile)
{
    const std::string path = PathOf("reread.ini");
    WriteFile(path, "[S]\nk=old\n");
    CIniX ini(path.c_str());
    // The file is changed after the object was built, and the get below must see the change.
    WriteFile(path, "[S]\nk=new\n");
    char value[INI_TEXT_SIZE];
    EXPECT_STREQ(ini.GetStringValue("S", "k", value), "new");
    std::remove(path.c_str());
    EXPECT_EQ(ini.GetStringValue("S", "k", value), nullptr) << "a file that no longer opens clears the lists";
}

TEST_F(IniApi, DestructorWritesTheFile)
{
    const std::string path = PathOf("dtor.ini");
    // The ';' comment is written back with '#', and the spaces around '=' are gone.
    WriteFile(path, "; note\n[S]\nk = v\n");
    {
        CIniX ini(path.c_str());
        ini.InsertItem("T", "n", "1", nullptr);
    }
    EXPECT_EQ(ReadFile(path), "# note\n[S]\nk=v\n\n[T]\nn=1\n\n");
}

TEST_F(IniApi, RefusedInsertions)
{
    CIniX ini;
    _COMMENT *comments = nullptr;
    ini.InsertComment(&comments, "owned even when refused");
    EXPECT_EQ(ini.InsertSection("", comments), nullptr);
    EXPECT_EQ(ini.InsertSection(nullptr, nullptr), nullptr);
    EXPECT_EQ(ini.InsertItem(nullptr, "k", "v", nullptr), nullptr);
    EXPECT_EQ(ini.InsertItem("", "k", "v", nullptr), nullptr);
    EXPECT_EQ(ini.InsertItem("S", "", "v", nullptr), nullptr);
    EXPECT_EQ(ini.InsertItem("S", nullptr, "v", nullptr), nullptr);
    // A null value is refused, although an empty one is accepted (x= above).
    EXPECT_EQ(ini.InsertItem("S", "k", nullptr, nullptr), nullptr);
    EXPECT_EQ(ini.SetStringValue("S", "", "v", "c"), nullptr);
    EXPECT_EQ(ini.FindSection("S"), nullptr) << "a refused item creates no section";
}

TEST_F(IniApi, ItemInsertionKeepsSectionComments)
{
    CIniX ini;
    _COMMENT *comments = nullptr;
    ini.InsertComment(&comments, "about S");
    _INISECTION *section = ini.InsertSection("S", comments);
    ASSERT_NE(section, nullptr);
    // Lowercase s reaches section S, and inserting the item leaves the section's comment in place.
    ASSERT_NE(ini.InsertItem("s", "k", "v", nullptr), nullptr);
    ASSERT_NE(section->pComment, nullptr);
    EXPECT_STREQ(section->pComment->szText, "about S");
    EXPECT_EQ(ini.FindItem(section, "K"), section->pItem);
}

TEST_F(IniApi, ApiValuesAreCutToTheirRecords)
{
    CIniX ini;
    const std::string longText(400, 'x');
    // All three 400-character texts are cut to INI_TEXT_SIZE - 1 characters, the section name
    // included.
    _INIITEM *item = ini.InsertItem(longText.c_str(), longText.c_str(), longText.c_str(), nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(std::string(item->szKey), longText.substr(0, INI_TEXT_SIZE - 1));
    EXPECT_EQ(std::string(item->szValue), longText.substr(0, INI_TEXT_SIZE - 1));
    EXPECT_NE(ini.FindSection(longText.substr(0, INI_TEXT_SIZE - 1).c_str()), nullptr);
}

TEST_F(IniApi, FileNameThatDoesNotFitIsRefused)
{
    // Cutting the name would read, and at destruction overwrite, another file.
    const std::string longName = PathOf(std::string(INI_FILENAME_SIZE, 'n'));
    const std::string cutName = longName.substr(0, INI_FILENAME_SIZE - 1);
    WriteFile(cutName, "[S]\nk=v\n");
    {
        CIniX ini(longName.c_str());
        EXPECT_STREQ(ini.GetFileName(), "");
        EXPECT_EQ(ini.FindSection("S"), nullptr);
        // With the name refused, nothing is read or written, so the file under the cut name keeps
        // its text.
        ini.InsertItem("T", "x", "1", nullptr);
    }
    EXPECT_EQ(ReadFile(cutName), "[S]\nk=v\n");
}

TEST_F(IniApi, UnwritableFileReportsFailure)
{
    const std::string path = PathOf("missing-dir/file.ini");
    CIniX ini(path.c_str());
    ini.InsertItem("S", "k", "v", nullptr);
    EXPECT_EQ(ini.Write(), 0);
    // SetStringValue returns the value even though its write failed.
    EXPECT_EQ(ini.SetStringValue("S", "k", "w", nullptr), std::string("w")) << "the value is kept in memory";
}

}  // namespace
