// Declarative readers of optional key=value words. Each leaves its target as it
// is when the key is absent, sets it from a valid value, and prints the given
// message (as an "ErrMsg: " line) and returns false for any other value, so a
// handler reads its options as one chain of conditions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct NamedValue {
    const char *word;  // compared ignoring case
    uint8_t value;
};

// An integer within [low, high]; a value that is not a number is out of range.
bool ReadRangedInt(int argc, char **argv, const char *key, int low, int high, const char *message, uint8_t &target);

// One of the given words, compared ignoring case; the word's value is stored.
bool ReadChoice(int argc, char **argv, const char *key, std::initializer_list<NamedValue> choices, const char *message,
                uint8_t &target);

// "Y" (1) or "N" (0), ignoring case, as every yes/no key of the commands.
bool ReadYesNo(int argc, char **argv, const char *key, const char *message, uint8_t &target);

// A SCSI address's ch= (0..2), id= (0..15) and lun= (0..7), in that order,
// with the commands' messages for a part out of range.
bool ReadScsiAddress(int argc, char **argv, uint8_t &channel, uint8_t &id, uint8_t &lun);

// A fixed-width text field (width bytes, zero-padded, not necessarily
// terminated): the value "NULL" (ignoring case) clears it, any other value of
// at most maxLength characters replaces it whole. A longer value is refused
// rather than cut, since a cut name or address would quietly mean another one.
bool ReadClearableText(int argc, char **argv, const char *key, char *field, size_t width, size_t maxLength,
                       const char *message);
