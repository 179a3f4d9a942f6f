// The controller's SNMP agent: SNMPv1 GetRequest, GetNextRequest and
// SetRequest on the MIB-II system group, with the community, contact, name
// and location of the controller's setup pages. It answers through the
// controller channel (command 0x1E) and, in orvsim, on a UDP port of its own (front/SimSnmpServer.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/engine/SimCommandTable.h"
#include "sim/model/SimController.h"

// The largest response the agent sends; a larger one becomes tooBig.
constexpr size_t SIM_SNMP_MAX_RESPONSE = 1472;
// The enterprise of sysObjectID (the number set aside for documentation),
// followed by 1 and the model number.
constexpr uint32_t SIM_SNMP_ENTERPRISE = 32473;

// The agent's response to one SNMP message, in standard BER; empty when it
// gives none (not an SNMPv1 request, another community, malformed bytes).
std::vector<uint8_t> SimSnmpAnswer(CSimController &model, const uint8_t *message, size_t length);

// The community the agent accepts: the setup field, "public" when unset.
std::string SimSnmpCommunity(const CSimController &model);

// Command 0x1E: the reply body is the agent's response (empty for none).
void SimAddSnmpCommands(CSimCommandTable &table);
