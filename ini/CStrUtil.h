// Small string helpers shared by the INI reader and its users.
#pragma once

class CStrUtil {
public:
    // Skips leading white space; null when nothing is left (or text is null).
    static const char *Trim_left(const char *text);
    static char *Trim_left(char *text);
    // After leading white space, copies the characters up to the first stop
    // character (or the end), at most size - 1 of them, and terminates dest.
    // Returns the number copied.
    static unsigned CopyNWord(char *dest, const char *src, const char *stops, unsigned size);
    // CopyNWord from the first character of src that is one of starts.
    static unsigned CopyNWord2(char *dest, const char *src, const char *starts, const char *stops, unsigned size);
    // CopyNWord of what follows the first occurrence of key that is directly
    // followed by '=' or ':'; 0 when there is none.
    static unsigned GetKeyValue(char *dest, const char *key, const char *src, const char *stops, unsigned size);
    // True when every character is a decimal digit (also for "").
    static bool IsValidNum(const char *text);
    // Additionally the decimal value lies within [minimum, maximum].
    static bool IsValidNum(const char *text, int minimum, int maximum);
};
