// Turning an event record into the words of the event listing: its time
// stamp, the device it concerns and the name of what happened.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/records/EventRecords.h"

constexpr char EVT_UNKNOWN_EVENT[] = "Unknown Event";

// Category name (eventCat), "" past the table.
const char *OrvEventCategoryName(int category);

// The time stamp as "YYYY-MM-DD  hh:mm:ss" for a calendar time, else as a
// signed number (bit 30 acting as the sign of the low 31 bits).
void OrvFormatEventTime(uint32_t time, char *text, size_t size);

// The event name of a record: the category's table entry, EVT_UNKNOWN_EVENT
// for a code past it, null for a category the listing does not show.
const char *OrvEventName(const sEVET_DATA &event, bool scsiHost);

// The device column: the source name (at most 16 characters) for raid set,
// volume set and general events and for device events of SAS controllers,
// "IDE Channel #NN" for other device events, the category name for host and
// hardware-monitor events. Empty for a category the listing does not show.
void OrvEventDevice(const sEVET_DATA &event, bool sasController, char *text, size_t size);
