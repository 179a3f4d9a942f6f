// Profiles: INI files (sim/profiles/ in the repository) that describe a controller (its kind,
// identity, limits, setup defaults, sensors, enclosures, and the drives, raid
// sets and volume sets it starts with).
#pragma once

#include <map>
#include <string>

#include "sim/model/SimController.h"

class CSimProfileReader;

// The file a profile name stands for: a path (anything with a '/' or ending
// in ".ini") is taken as it is; a bare name is looked up as NAME.ini in the
// folder ORVSIM_PROFILES names when it is set, otherwise in
// ../share/orvcli/profiles from the program's own folder. Empty when nothing is
// found.
std::string SimFindProfile(const std::string &nameOrFile);

// Fills a fresh model from a profile file; false with a message when the
// file cannot be read or describes an impossible controller.
bool SimLoadProfile(const std::string &path, CSimController &model, std::string &error);

// The parts of the loader, one per kind of section.
void SimReadControllerSection(CSimProfileReader &reader, CSimController &model);
void SimReadSetupSection(CSimProfileReader &reader, CSimController &model);
void SimReadMonitors(CSimProfileReader &reader, CSimController &model);
void SimReadDrives(CSimProfileReader &reader, CSimController &model);
// Returns the raid set number each [raidsetN] got, by N, for [volumeN] raidset=N.
std::map<int, int> SimReadRaidSets(CSimProfileReader &reader, CSimController &model);
void SimReadVolumes(CSimProfileReader &reader, CSimController &model, const std::map<int, int> &raidSections);
