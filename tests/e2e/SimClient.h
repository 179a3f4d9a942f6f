// The library connected to a running orvsim the way the shell adds a
// controller by address, and a text picture of what it reads of the arrays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lib/CBaseController.h"
#include "tests/e2e/SimProcess.h"

// Null when the transport could not reach the controller; otherwise the
// controller object with status holding its session start's status.
std::unique_ptr<CBaseController> ConnectLibrary(const SimProcess &sim, uint32_t &status);

// Raid sets, volume sets and drives as the map builders read them, one line
// each, with the status of every builder.
std::string ArraySnapshot(COrvlib &lib);
