/*
 * Implements the option readers on CUtility's argument lookups. Each first uses FoundTargetArg to
 * see whether any word starts with the key, and returns true with the target untouched when none
 * does. Only then does it read and check the value.
 */
#include "console/ParameterReaders.h"

#include <strings.h>

#include <cstring>

#include "console/CUtility.h"

bool ReadRangedInt(int argc, char **argv, const char *key, int low, int high, const char *message, uint8_t &target)
{
    // Presence is tested on its own because GetArgIntValue fails in the same way for an absent key
    // and a bad value.
    if (CUtility::FoundTargetArg(argc, argv, key) < 0) {
        return true;
    }
    int32_t value = 0;
    // Empty, non-numeric or trailing-text values fail; a huge number saturates to the 32-bit
    // limits and then falls outside the range.
    if (!CUtility::GetArgIntValue(argc, argv, key, value) || value < low || value > high) {
        CUtility::ErrMsg("%s", message);
        return false;
    }
    target = static_cast<uint8_t>(value);
    return true;
}

bool ReadChoice(int argc, char **argv, const char *key, std::initializer_list<NamedValue> choices, const char *message,
                uint8_t &target)
{
    if (CUtility::FoundTargetArg(argc, argv, key) < 0) {
        return true;
    }
    char value[CUtility::kMaxWordLength + 1] = {};
    if (CUtility::GetArgStringValue(argc, argv, key, value)) {
        for (const NamedValue &choice : choices) {
            if (strcasecmp(value, choice.word) == 0) {
                target = choice.value;
                return true;
            }
        }
    }
    CUtility::ErrMsg("%s", message);
    return false;
}

bool ReadYesNo(int argc, char **argv, const char *key, const char *message, uint8_t &target)
{
    return ReadChoice(argc, argv, key, {{"Y", 1}, {"N", 0}}, message, target);
}

bool ReadScsiAddress(int argc, char **argv, uint8_t &channel, uint8_t &id, uint8_t &lun)
{
    // The && chain stops at the first failure, so later parts stay untouched while earlier ones
    // may already be set.
    return ReadRangedInt(argc, argv, "ch=", 0, 2, "Unsupported SCSI Channel", channel) &&
           ReadRangedInt(argc, argv, "id=", 0, 15, "Unsupported SCSI ID", id) &&
           ReadRangedInt(argc, argv, "lun=", 0, 7, "Unsupported SCSI LUN", lun);
}

bool ReadClearableText(int argc, char **argv, const char *key, char *field, size_t width, size_t maxLength,
                       const char *message)
{
    const int index = CUtility::FoundTargetArg(argc, argv, key);
    if (index < 0) {
        return true;
    }
    const char *value = argv[index] + strlen(key);
    const size_t length = strlen(value);
    const bool clear = strcasecmp(value, "NULL") == 0;
    if (!clear && (length > maxLength || length > width)) {
        CUtility::ErrMsg("%s", message);
        return false;
    }
    // An empty value also clears the field: it is zeroed over its whole width and nothing is
    // copied. A value of exactly width bytes leaves no terminator.
    memset(field, 0, width);
    if (!clear) {
        memcpy(field, value, length);
    }
    return true;
}
