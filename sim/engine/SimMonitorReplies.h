// Hardware monitor and enclosure replies built from the model's sensors
// (command 0x1B).
#pragma once

#include <cstdint>
#include <vector>

#include "sim/model/SimController.h"
#include "wire/records/MonitorRecords.h"

// The monitor reply of a channel controller (also the ORV-7105's): counts,
// fan speeds, voltage pairs, temperatures (then one per drive channel when the
// monitor lists drive temperatures), power-supply bytes, and the UPS byte or
// the battery block.
std::vector<uint8_t> SimMonitorReply(const CSimController &model);

sGUI_ENC_PROPERTY SimEnclosureProperty(const CSimEnclosure &unit);
// The names of one kind of element, 24 bytes each; empty when there are none.
std::vector<uint8_t> SimEnclosureDescriptor(const CSimEnclosure &unit, uint8_t type);
// The sensor-value blocks: voltages, fans, power supplies, temperatures.
std::vector<uint8_t> SimEnclosureValues(const CSimEnclosure &unit);
