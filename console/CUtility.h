// Parameter parsing and console output shared by the shell and every command handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The stream every output routine writes to; standard output unless redirected.
extern FILE *g_Fm;

// SmartAttTable and its rows live in the library, beside the rule that reads the attributes.
#include "lib/OrvSmart.h"

class CUtility {
public:
    // Longest value the numeric conversions accept (their work buffer holds 512 bytes).
    static constexpr size_t kMaxValueLength = 511;
    // Most entries a drive list may expand to; a longer list is refused.
    static constexpr size_t kMaxDriveListEntries = 1024;

    // Parameter words: "key=value", matched by key prefix, case-sensitively, first match wins.
    static int FoundTargetArg(int argc, char **argv, const char *key);
    // Copies the value into text (textSize bytes with its NUL). A value that does not fit is
    // refused (false) rather than cut, so a long name never turns silently into a shorter one.
    static bool GetArgStringValue(int argc, char **argv, const char *key, char *text, size_t textSize);
    template <size_t N> static bool GetArgStringValue(int argc, char **argv, const char *key, char (&text)[N])
    {
        return GetArgStringValue(argc, argv, key, text, N);
    }
    static bool GetArgIntValue(int argc, char **argv, const char *key, int32_t &value);
    static bool GetArgDoubleValue(int argc, char **argv, const char *key, double &value);
    static bool GetArgArrayValue(int argc, char **argv, const char *key, std::vector<int> *list);
    static bool GetArgDrvArrayValue(int argc, char **argv, const char *key, uint32_t *mask);

    // Drive list text such as "1~3,5,7" into its entries (also used outside key=value words).
    static bool ParseDriveList(const char *text, std::vector<int> *list);

    // Output: every call writes to g_Fm and flushes it.
    static int Output(const char *format, ...) __attribute__((format(printf, 1, 2)));
    static void Msg(const char *format, ...) __attribute__((format(printf, 1, 2)));
    static void ErrMsg(const char *format, ...) __attribute__((format(printf, 1, 2)));
    // An "ErrMsg: " line printed whole, for messages of this program's own that
    // carry a user's text such as a path: Msg and ErrMsg keep the product's
    // 255-character limit, which would cut the path short.
    static void ErrMsgWhole(const std::string &text);
    static void GuiErrMsg(unsigned int status);
    // The usual ends of a command handler: the status line of a status, which is
    // then the handler's result; a usage message, with the result 1.
    static int ReportStatus(unsigned int status);
    static int RefuseWithUsage(const char *usage);
    static int DbgPrint(FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));
    static void clearscreen(bool home);
    // A fixed-width text of a controller record as shown: up to its first NUL, at most
    // width characters, with "?" for a character that would not print.
    static std::string ShownText(const char *field, size_t width);
    // Null means standard output. The caller owns the stream.
    static void SetOutput(FILE *stream);
    // Names and texts that come from the controller or the user are printed through these:
    // each control character (below 0x20, and 0x7F) up to the terminating NUL becomes '?', so
    // that a name cannot clear the screen or retitle the terminal of whoever lists it.
    static char *MaskControls(char *text);
    static std::string MaskControls(std::string text);

    static uint64_t MakeUint64(uint32_t low, uint32_t high);
    static char *itoa(int value, char *buffer, int radix);
    static const char *FoundAttrString(uint32_t number);

    // Command-line words.
    static constexpr size_t kMaxWordLength = 511;
    // Copies the next word of line, starting at pos, into word (kMaxWordLength + 1 bytes) and
    // advances pos past it. False at the end of the line. A longer word is copied cut to its
    // first kMaxWordLength characters and reported through tooLong.
    static bool getWord(const char *line, size_t &pos, char *word, bool *tooLong = nullptr);
    static int getCatCode(const char *word);

    // Most words one command line may hold.
    static constexpr int kMaxWords = 30;
    enum class SplitResult {
        Ok,
        TooManyWords,
        WordTooLong
    };
    // Appends the words of line to words and counts them in count (which the caller sets to 0).
    // A line over the limits is refused whole: a cut word or a dropped word could turn it into
    // another command.
    static SplitResult SeparateToIndividualArgument(int &count, std::vector<std::string> &words, const char *line);
};
