// Pieces shared by the array configuration operations: the name fields and
// the volume slots of their requests, and the one status exchange each sends.
#pragma once

#include <cstdint>

#include "lib/COrvlib.h"
#include "wire/records/ArrayRecords.h"

namespace ArrayRequest {

constexpr int NAME_FIELD_SIZE = 16;

// Fills a 16-byte name field: the name's characters, then pad bytes. A null
// name, or one that does not fit the field, sends a 0 in the first byte so
// that the controller gives the array its default name instead of a cut one.
void FillName(char *field, const char *name, char pad);

// Marks the volume slots named by changes; false, with nothing sent, when a
// change names a volume set beyond the request's slotCount slots.
bool FillVolumeSlots(_EXPAND_VOL_SLOT *slots, int slotCount, const _VOL_MOD_LIST *changes);

// One request whose answer is a status reply (or data, which counts as done).
uint32_t Exchange(COrvlib &lib, unsigned char cmd, const void *params, int paramLen);

}  // namespace ArrayRequest
