/*
 * Checks the console's keyed-parameter readers, each of which looks for one "key=" word and stores
 * a parsed byte or text. A case builds its word list, presets the target to a marker value,
 * captures everything printed, runs one reader and compares the return, the target and the whole
 * output. The cases show that a missing key is accepted without touching the target. They also
 * show that a bad value prints a single "ErrMsg:" line and leaves the target as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/ParameterReaders.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/Words.h"

namespace {

// Any case that expects this value after the call proves the reader wrote nothing, so it must
// differ from every value a case stores (0, 1, 2, 7, 15).
constexpr uint8_t kUntouched = 0xAA;

struct ReaderCase {
    std::vector<std::string> words;
    bool accepted;
    uint8_t stored;       // the target afterwards
    const char *printed;  // the whole output
};

// Words and the capture are rebuilt per case, so one case's printed text or consumed words cannot
// reach the next.
void ExpectCase(const ReaderCase &c, bool (*read)(Words &, uint8_t &))
{
    Words words(c.words);
    uint8_t target = kUntouched;
    OutputCapture capture;
    EXPECT_EQ(read(words, target), c.accepted);
    EXPECT_EQ(target, c.stored);
    EXPECT_EQ(capture.Text(), c.printed);
}

TEST(ParameterReaders, YesNoIgnoresCaseAndRefusesEverythingElse)
{
    // Only the single letters Y, y, N and n are taken; "Yes" and "1" show that the whole value
    // must be one of them, and an empty value is refused rather than read as no.
    const ReaderCase cases[] = {
        {{"vol=1"}, true, kUntouched, ""},
        {{"tag=Y"}, true, 1, ""},
        {{"tag=y"}, true, 1, ""},
        {{"tag=N"}, true, 0, ""},
        {{"tag=n"}, true, 0, ""},
        {{"tag="}, false, kUntouched, "ErrMsg: bad tag\n"},
        {{"tag=Yes"}, false, kUntouched, "ErrMsg: bad tag\n"},
        {{"tag=1"}, false, kUntouched, "ErrMsg: bad tag\n"},
        {{"tag=N", "tag=Y"}, true, 0, ""},  // the first word with the key counts
    };
    for (const ReaderCase &c : cases) {
        SCOPED_TRACE(c.words[0]);
        // The lambda captures nothing, so it converts to the plain function pointer ExpectCase
        // takes.
        ExpectCase(c, [](Words &w, uint8_t &t) { return ReadYesNo(w.argc(), w.argv(), "tag=", "bad tag", t); });
    }
}

TEST(ParameterReaders, ChoiceStoresTheValueOfTheWordGiven)
{
    // "64bit" matching the table word "64BIT" shows the choice is compared ignoring case; a word
    // missing from the table is refused with the target unchanged.
    const ReaderCase cases[] = {
        {{"gt2tb=64bit"}, true, 0, ""},
        {{"gt2tb=WIN"}, true, 1, ""},
        {{"gt2tb=32BIT"}, false, kUntouched, "ErrMsg: bad gt2tb\n"},
    };
    for (const ReaderCase &c : cases) {
        SCOPED_TRACE(c.words[0]);
        ExpectCase(c, [](Words &w, uint8_t &t) {
            return ReadChoice(w.argc(), w.argv(), "gt2tb=", {{"64BIT", 0}, {"WIN", 1}}, "bad gt2tb", t);
        });
    }
}

TEST(ParameterReaders, RangedIntKeepsItsBoundsAndRefusesText)
{
    // Both bounds are inclusive (0 and 15 accepted), and a non-number is refused like an
    // out-of-range one.
    const ReaderCase cases[] = {
        {{"id=0"}, true, 0, ""},
        {{"id=15"}, true, 15, ""},
        {{"id=16"}, false, kUntouched, "ErrMsg: Unsupported SCSI ID\n"},
        {{"id=-1"}, false, kUntouched, "ErrMsg: Unsupported SCSI ID\n"},
        {{"id=x"}, false, kUntouched, "ErrMsg: Unsupported SCSI ID\n"},
        {{"id=271"}, false, kUntouched, "ErrMsg: Unsupported SCSI ID\n"},  // 271 would be 15 cut to a byte
    };
    for (const ReaderCase &c : cases) {
        SCOPED_TRACE(c.words[0]);
        ExpectCase(c, [](Words &w, uint8_t &t) {
            return ReadRangedInt(w.argc(), w.argv(), "id=", 0, 15, "Unsupported SCSI ID", t);
        });
    }
}

// Channel is checked before id: "ch=3" fails first, so id stays at the marker although "id=3" was
// given. In the second call the absent id key is skipped and only channel and lun are written.
TEST(ParameterReaders, ScsiAddressStopsAtTheFirstPartOutOfRange)
{
    Words words({"lun=9", "id=3", "ch=3"});
    uint8_t channel = kUntouched, id = kUntouched, lun = kUntouched;
    OutputCapture capture;
    EXPECT_FALSE(ReadScsiAddress(words.argc(), words.argv(), channel, id, lun));
    EXPECT_EQ(capture.Text(), "ErrMsg: Unsupported SCSI Channel\n");

    Words good({"lun=7", "ch=2"});
    EXPECT_TRUE(ReadScsiAddress(good.argc(), good.argv(), channel, id, lun));
    EXPECT_EQ(channel, 2);
    EXPECT_EQ(id, kUntouched);
    EXPECT_EQ(lun, 7);
}

TEST(ParameterReaders, ClearableTextReplacesClearsOrRefusesWhole)
{
    // The reader writes a six-byte field with a maximum text length of 5; accepted text is
    // zero-padded to the whole field, e.g. "abc" leaves "abc" then three zero bytes.
    struct Case {
        std::vector<std::string> words;
        bool accepted;
        std::string field;  // all six bytes afterwards
        const char *printed;
    } cases[] = {
        {{"addr=x"}, true, std::string("keep\0\0", 6), ""},
        {{"name=abc"}, true, std::string("abc\0\0\0", 6), ""},
        {{"name=abcde"}, true, std::string("abcde\0", 6), ""},
        {{"name=abcdef"}, false, std::string("keep\0\0", 6), "ErrMsg: too long\n"},  // over maxLength 5
        {{"name=NULL"}, true, std::string(6, '\0'), ""},
        {{"name=null"}, true, std::string(6, '\0'), ""},
        {{"name="}, true, std::string(6, '\0'), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words[0]);
        Words words(c.words);
        // Presetting "keep" shows a refused or absent value leaves the field whole, while NULL,
        // null or an empty value zero every byte.
        char field[6] = {'k', 'e', 'e', 'p', 0, 0};
        OutputCapture capture;
        EXPECT_EQ(ReadClearableText(words.argc(), words.argv(), "name=", field, sizeof(field), 5, "too long"),
                  c.accepted);
        EXPECT_EQ(std::string(field, sizeof(field)), c.field);
        EXPECT_EQ(capture.Text(), c.printed);
    }
}

}  // namespace
