// The simulated host every -demo program runs on, chosen by the environment:
//   ORVCLI_DEMO_PROFILES  comma-separated profiles, one controller each
//                         (default "sata,sas"; profile names or files)
//   ORVCLI_DEMO_STATE     the state folder (default ./.orvcli-demo): one state
//                         file per controller, so each run builds on the last
//   ORVCLI_DEMO_RESET=1   forget the kept state and start from the profiles
//   ORVCLI_DEMO_CLOCK=virtual  every wait returns at once, the simulated time
//                         moving on by what was waited for: long runs of
//                         commands (scripts, tests) without the real waits
//   ORVCLI_DEMO_ANSWER_US=N  every controller answers every request N
//                         microseconds after it (0: at once) instead of in
//                         its profile's answer times
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/host/SimDemoHost.h"
#include "transport/OrvVirtualClock.h"

// Starts the simulated host and makes it the process's host; false, with a
// message naming the program on standard error, when it cannot start. The host
// lives until the process ends: the programs' controllers close their devices
// through it while the process exits.
inline bool OrvStartDemoHost(const char *program)
{
    auto setting = [](const char *name, const char *fallback) -> std::string {
        const char *value = std::getenv(name);
        return value != nullptr && *value != '\0' ? value : fallback;
    };
    sSimDemoOptions options;
    const std::string profiles = setting("ORVCLI_DEMO_PROFILES", "");
    if (!profiles.empty()) {
        options.profiles = SimDemoProfiles(profiles);
    }
    options.stateDir = setting("ORVCLI_DEMO_STATE", ".orvcli-demo");
    options.reset = setting("ORVCLI_DEMO_RESET", "0") == "1";
    const std::string answer = setting("ORVCLI_DEMO_ANSWER_US", "");
    if (!answer.empty()) {
        char *end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(answer.c_str(), &end, 10);
        if (answer[0] < '0' || answer[0] > '9' || *end != '\0' || errno != 0 || value > SIM_ANSWER_US_MAX) {
            std::fprintf(stderr, "%s: ORVCLI_DEMO_ANSWER_US=%s is not a number of microseconds up to %u\n", program,
                         answer.c_str(), SIM_ANSWER_US_MAX);
            return false;
        }
        options.answerUs = static_cast<uint32_t>(value);
    }

    COrvHost *inner = &OrvGetHost();
    if (setting("ORVCLI_DEMO_CLOCK", "real") == "virtual") {
        inner = new COrvVirtualClockHost(*inner);
    }
    static CSimDemoHost *demo = new CSimDemoHost(*inner);
    std::string error;
    if (!demo->Start(options, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return false;
    }
    OrvSetHost(&demo->Host());
    return true;
}
