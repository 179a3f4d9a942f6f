// Profiles: INI files (sim/profiles/ in the repository) that describe a controller (its kind,
// identity, limits, setup defaults, sensors, enclosures, and the drives, raid
// sets and volume sets it starts with, and how long it takes to answer).
#pragma once

#include <map>
#include <string>

#include "sim/model/SimAnswerTimes.h"
#include "sim/model/SimController.h"

class CSimProfileReader;

// The file a profile name stands for: a path (anything with a '/' or ending
// in ".ini") is taken as it is; a bare name is looked up as NAME.ini in the
// folder ORVSIM_PROFILES names when it is set, otherwise in
// ../share/orvcli/profiles from the program's own folder. Empty when nothing is
// found.
std::string SimFindProfile(const std::string &nameOrFile);

// Fills a fresh model from a profile file; false with a message when the
// file cannot be read or describes an impossible controller. answers, when
// given, receives the profile's answer times.
bool SimLoadProfile(const std::string &path, CSimController &model, std::string &error,
                    sSimAnswerTimes *answers = nullptr);

// The answer times alone: the [answer] section's info_us, smart_us and
// change_us (microseconds; each missing one keeps its default). They are no
// part of the controller's saved state, so a controller loaded from its state
// file takes them from its profile again. False with a message when the file
// cannot be read or a value is no number up to 600000000.
bool SimLoadAnswerTimes(const std::string &path, sSimAnswerTimes &answers, std::string &error);

// The parts of the loader, one per kind of section.
void SimReadControllerSection(CSimProfileReader &reader, CSimController &model);
void SimReadSetupSection(CSimProfileReader &reader, CSimController &model);
void SimReadMonitors(CSimProfileReader &reader, CSimController &model);
void SimReadDrives(CSimProfileReader &reader, CSimController &model);
// Returns the raid set number each [raidsetN] got, by N, for [volumeN] raidset=N.
std::map<int, int> SimReadRaidSets(CSimProfileReader &reader, CSimController &model);
void SimReadVolumes(CSimProfileReader &reader, CSimController &model, const std::map<int, int> &raidSections);
void SimReadAnswerSection(CSimProfileReader &reader, sSimAnswerTimes &answers);
