/*
 * Small C-string helpers for the INI reader. They trim leading whitespace, copy one word up to a
 * stop character into a bounded buffer, find a key=value or key:value pair, and check digit
 * strings.
 */
#include "ini/CStrUtil.h"

#include <cctype>
#include <cstring>

namespace {
void terminate(char *dest, unsigned size)
{
    // Every path that gives up leaves dest as an empty string.
    if (dest != nullptr && size > 0) {
        dest[0] = '\0';
    }
}
}  // namespace

const char *CStrUtil::Trim_left(const char *text)
{
    if (text == nullptr) {
        return nullptr;
    }
    while (*text != '\0' && isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    // An all-whitespace text gives null, not an empty string.
    return *text != '\0' ? text : nullptr;
}

char *CStrUtil::Trim_left(char *text)
{
    return const_cast<char *>(Trim_left(static_cast<const char *>(text)));
}

unsigned CStrUtil::CopyNWord(char *dest, const char *src, const char *stops, unsigned size)
{
    terminate(dest, size);
    const char *start = Trim_left(src);
    if (dest == nullptr || start == nullptr || size == 0) {
        return 0;
    }
    // For "  key = v" with stops " =" the copy is "key" and 3 is returned; null stops take the
    // rest of the text.
    size_t len = stops != nullptr ? strcspn(start, stops) : strlen(start);
    if (len > size - 1) {
        len = size - 1;
    }
    memcpy(dest, start, len);
    dest[len] = '\0';
    return static_cast<unsigned>(len);
}

unsigned CStrUtil::CopyNWord2(char *dest, const char *src, const char *starts, const char *stops, unsigned size)
{
    terminate(dest, size);
    if (src == nullptr || starts == nullptr) {
        return 0;
    }
    // The start character found is kept unless it is whitespace: "x[ab]" with starts "[" and stops
    // "]" gives "[ab".
    const char *from = strpbrk(src, starts);
    return from != nullptr ? CopyNWord(dest, from, stops, size) : 0;
}

unsigned CStrUtil::GetKeyValue(char *dest, const char *key, const char *src, const char *stops, unsigned size)
{
    terminate(dest, size);
    if (key == nullptr || src == nullptr || *key == '\0') {
        return 0;
    }
    const size_t keyLength = strlen(key);
    // Later occurrences are tried too, so in "k k=1" the first k is passed over and the value is
    // "1".
    for (const char *hit = strstr(src, key); hit != nullptr; hit = strstr(hit + 1, key)) {
        const char next = hit[keyLength];
        if (next == '=' || next == ':') {
            return CopyNWord(dest, hit + keyLength + 1, stops, size);
        }
    }
    return 0;
}

bool CStrUtil::IsValidNum(const char *text)
{
    if (text == nullptr) {
        return false;
    }
    // The empty string counts as valid; signs and spaces do not.
    for (; *text != '\0'; ++text) {
        if (!isdigit(static_cast<unsigned char>(*text))) {
            return false;
        }
    }
    return true;
}

bool CStrUtil::IsValidNum(const char *text, int minimum, int maximum)
{
    if (!IsValidNum(text)) {
        return false;
    }
    // Saturates instead of overflowing on very long digit strings.
    long long value = 0;
    for (; *text != '\0'; ++text) {
        value = value * 10 + (*text - '0');
        // For "300" with maximum 255 the loop stops at 300 and fails; an empty string gives 0.
        if (value > maximum) {
            return false;
        }
    }
    return value >= minimum;
}
