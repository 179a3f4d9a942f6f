// How long the simulated controller takes to answer a request, by kind, in
// microseconds: the time its firmware spends before the reply goes out. Every
// medium holds the reply back this long, on its own clock (the host seam's on
// the simulated host, so a virtual clock makes it pass at once).
#pragma once

#include <cstdint>

struct sSimAnswerTimes {
    uint32_t infoUs = 100;     // reads: information, maps, the event log, the monitor, settings
    uint32_t smartUs = 2000;   // a drive's S.M.A.R.T. data, which the controller asks the drive for
    uint32_t changeUs = 1000;  // a change, written to the controller's memory

    // The same time for every request (orvsim --answer-us, ORVCLI_DEMO_ANSWER_US).
    static sSimAnswerTimes All(uint32_t us) { return {us, us, us}; }
    bool operator==(const sSimAnswerTimes &) const = default;
};

// The longest answer time a profile or an option may give: 10 minutes.
constexpr uint32_t SIM_ANSWER_US_MAX = 600000000;
