// Saving and loading the whole state of a simulated controller (--state).
// A save writes a temporary file beside the target and renames it over the
// target, so a crash leaves either the old or the new state, never a torn one.
#pragma once

#include <string>

#include "sim/model/SimController.h"

// The state as bytes, and back. Load leaves the model untouched on failure.
std::string SimStateBytes(const CSimController &model);
bool SimStateFromBytes(const std::string &bytes, CSimController &model, std::string &error);

bool SimSaveState(const CSimController &model, const std::string &path, std::string &error);
// False with an error when the file exists but cannot be read or is no state;
// a missing file is reported through exists = false and is no error.
bool SimLoadState(const std::string &path, CSimController &model, bool &exists, std::string &error);
