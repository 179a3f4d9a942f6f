// Console output: every line of a screen, message and status goes through here.
#include "console/CUtility.h"

#include <cstdarg>

#include "lib/OrvStatus.h"

// Shared by every output routine. SetOutput replaces it.
FILE *g_Fm = stdout;

namespace {

void PrintPrefixed(const char *prefix, const char *format, va_list args)
{
    // Zero-filled. Formatted text longer than 255 characters is cut to 255.
    char text[256] = {};
    vsnprintf(text, sizeof text, format, args);
    // The prefix and newline are added after the cut, so they always appear.
    CUtility::Output("%s%s\n", prefix, text);
}

}  // namespace

namespace {
bool IsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // The cast to unsigned keeps bytes 0x80 and above from testing as negative, so they are left
    // unchanged.
    return byte < 0x20 || byte == 0x7F;
}
}  // namespace

char *CUtility::MaskControls(char *text)
{
    // Stops at the first NUL, so bytes after it are not touched.
    for (char *p = text; *p != '\0'; ++p) {
        if (IsControl(*p)) {
            *p = '?';
        }
    }
    return text;
}

std::string CUtility::MaskControls(std::string text)
{
    for (char &c : text) {
        // Covers the whole string length: embedded NULs stay NUL, and characters after them are
        // still masked.
        if (c != '\0' && IsControl(c)) {
            c = '?';
        }
    }
    return text;
}

int CUtility::Output(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int written = vfprintf(g_Fm, format, args);
    va_end(args);
    // Flushed after every call, so output appears in order even when it is mixed with other
    // streams.
    fflush(g_Fm);
    return written;
}

void CUtility::Msg(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    PrintPrefixed("Message: ", format, args);
    va_end(args);
}

void CUtility::ErrMsg(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    PrintPrefixed("ErrMsg: ", format, args);
    va_end(args);
}

void CUtility::ErrMsgWhole(const std::string &text)
{
    Output("ErrMsg: %s\n", text.c_str());
}

void CUtility::GuiErrMsg(unsigned int status)
{
    // For example, status 5 prints "GuiErrMsg<0x05>: " followed by the library's text for that
    // status.
    Output("%s<0x%02X>: %s\n", "GuiErrMsg", status, GetErrorString(status));
}

int CUtility::ReportStatus(unsigned int status)
{
    GuiErrMsg(status);
    return static_cast<int>(status);
}

int CUtility::RefuseWithUsage(const char *usage)
{
    ErrMsg("%s", usage);
    return 1;
}

int CUtility::DbgPrint(FILE *, const char *, ...)
{
    return 0;
}

void CUtility::clearscreen(bool home)
{
    // ANSI escape sequences: clear the whole screen, then optionally move the cursor to row 1,
    // column 1.
    Output("\x1b[2J");
    if (home) {
        Output("\x1b[1;1H");
    }
}

void CUtility::SetOutput(FILE *stream)
{
    // Null restores standard output.
    g_Fm = stream != nullptr ? stream : stdout;
}

std::string CUtility::ShownText(const char *field, size_t width)
{
    std::string text;
    // Stops at the first NUL or at width characters. Unlike MaskControls, it also shows bytes 0x7F
    // and above as '?'.
    for (size_t i = 0; i < width && field[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    return text;
}
