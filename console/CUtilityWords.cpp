// Parameter words ("key=value") and the splitting of a command line into words.
#include "console/CUtility.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The value part of the first word matching key, or null.
const char *FindValue(int argc, char **argv, const char *key)
{
    int index = CUtility::FoundTargetArg(argc, argv, key);
    return index < 0 ? nullptr : argv[index] + strlen(key);
}

// A value for the numeric conversions: present, not empty and within the work buffer.
const char *FindNumericValue(int argc, char **argv, const char *key)
{
    const char *value = FindValue(argc, argv, key);
    if (value == nullptr || *value == '\0' || strlen(value) > CUtility::kMaxValueLength) {
        return nullptr;
    }
    return value;
}

int32_t ClampToInt32(long value)
{
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

// Reads one number of a drive list; false when the text there is not a number. A number
// beyond the 32-bit range saturates, so a range's width and its walk never overflow.
bool ReadListNumber(const char *&cursor, long &number)
{
    char *end = nullptr;
    number = strtol(cursor, &end, 10);
    if (end == cursor || (number == 0 && *cursor != '0')) {
        return false;
    }
    number = ClampToInt32(number);
    cursor = end;
    return true;
}

}  // namespace

int CUtility::FoundTargetArg(int argc, char **argv, const char *key)
{
    size_t keyLength = strlen(key);
    for (int i = 0; i < argc; ++i) {
        if (argv[i] != nullptr && strncmp(argv[i], key, keyLength) == 0) {
            return i;
        }
    }
    return -1;
}

bool CUtility::GetArgStringValue(int argc, char **argv, const char *key, char *text, size_t textSize)
{
    const char *value = FindValue(argc, argv, key);
    if (value == nullptr || textSize == 0 || strlen(value) >= textSize) {
        return false;
    }
    memcpy(text, value, strlen(value) + 1);
    return true;
}

bool CUtility::GetArgIntValue(int argc, char **argv, const char *key, int32_t &value)
{
    const char *text = FindNumericValue(argc, argv, key);
    if (text == nullptr) {
        return false;
    }
    char *end = nullptr;
    long number = strtol(text, &end, 10);
    if (end == text || *end != '\0') {
        return false;
    }
    value = ClampToInt32(number);
    return true;
}

bool CUtility::GetArgDoubleValue(int argc, char **argv, const char *key, double &value)
{
    const char *text = FindNumericValue(argc, argv, key);
    if (text == nullptr) {
        return false;
    }
    char *end = nullptr;
    double number = strtod(text, &end);
    if (end == text || *end != '\0') {
        return false;
    }
    value = number;
    return true;
}

bool CUtility::ParseDriveList(const char *text, std::vector<int> *list)
{
    list->clear();
    list->reserve(100);
    if (*text < '0' || *text > '9') {
        return false;
    }
    const char *cursor = text;
    while (*cursor != '\0') {
        if (*cursor == ',') {
            ++cursor;
            continue;
        }
        long low = 0;
        if (!ReadListNumber(cursor, low)) {
            return false;
        }
        long high = low;
        if (*cursor == '~') {
            ++cursor;
            if (!ReadListNumber(cursor, high)) {
                return false;
            }
        }
        // A range wider than any controller's drive count is a typing error, not a list to build.
        if (high >= low && static_cast<unsigned long>(high - low) >= kMaxDriveListEntries - list->size()) {
            return false;
        }
        for (long n = low; n <= high; ++n) {
            list->push_back(ClampToInt32(n));
        }
    }
    return true;
}

bool CUtility::GetArgArrayValue(int argc, char **argv, const char *key, std::vector<int> *list)
{
    list->clear();
    const char *value = FindValue(argc, argv, key);
    return value != nullptr && ParseDriveList(value, list);
}

bool CUtility::GetArgDrvArrayValue(int argc, char **argv, const char *key, uint32_t *mask)
{
    std::vector<int> drives;
    bool valid = GetArgArrayValue(argc, argv, key, &drives);
    *mask = 0;
    for (int drive : drives) {
        // Drive n is bit n-1 modulo 32, so drive 0 lands on bit 31 and drive 33 on bit 0.
        long bit = ((static_cast<long>(drive) - 1) % 32 + 32) % 32;
        *mask |= 1u << bit;
    }
    return valid;
}

namespace {
bool IsWordSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

bool CUtility::getWord(const char *line, size_t &pos, char *word, bool *tooLong)
{
    while (line[pos] != '\0' && IsWordSpace(line[pos])) {
        ++pos;
    }
    if (line[pos] == '\0') {
        pos = 0;
        return false;
    }
    size_t length = 0;
    while (line[pos] != '\0' && !IsWordSpace(line[pos])) {
        if (length < kMaxWordLength) {
            word[length++] = line[pos];
        } else if (tooLong != nullptr) {
            *tooLong = true;
        }
        ++pos;
    }
    word[length] = '\0';
    return true;
}

CUtility::SplitResult CUtility::SeparateToIndividualArgument(int &count, std::vector<std::string> &words,
                                                             const char *line)
{
    char word[kMaxWordLength + 1];
    size_t pos = 0;
    bool tooLong = false;
    while (getWord(line, pos, word, &tooLong)) {
        if (tooLong) {
            return SplitResult::WordTooLong;
        }
        if (count >= kMaxWords) {
            return SplitResult::TooManyWords;
        }
        words.emplace_back(word);
        ++count;
    }
    return SplitResult::Ok;
}
