// The simulated host of orvcli-demo: simulated controllers made from profiles
// behind the simulated kernel driver, among SCSI devices that are no
// controller (a disk, an optical drive, the controllers' own volumes), each
// controller's state kept in a file of a state folder so that one run builds
// on the one before, as on real hardware.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/host/SimHost.h"
#include "sim/host/SimUnit.h"

struct sSimDemoOptions {
    std::vector<std::string> profiles = {"sata", "sas"};
    std::string stateDir;  // empty: nothing is kept between runs
    bool reset = false;    // forget the kept state first
    // One answer time for every request of every controller, in place of
    // their profiles' (microseconds; 0 answers at once).
    std::optional<uint32_t> answerUs;
};

// The profile list of a comma-separated text; empty items are skipped.
std::vector<std::string> SimDemoProfiles(const std::string &text);
// The state file of controller number (from 1) made from profile.
std::string SimDemoStateFile(const std::string &stateDir, int number, const std::string &profile);

class CSimDemoHost {
public:
    // Over the host given (normally the real system).
    explicit CSimDemoHost(COrvHost &inner);

    // Builds the controllers and the devices; false with a message.
    bool Start(const sSimDemoOptions &options, std::string &error);

    CSimHost &Host() { return host; }
    int ControllerCount() const { return static_cast<int>(units.size()); }
    CSimUnit &Controller(int i) { return *units[static_cast<size_t>(i)]; }

private:
    bool PrepareStateDir(const sSimDemoOptions &options, std::string &error);

    std::unique_ptr<CSimClock> clock;
    std::vector<std::unique_ptr<CSimUnit>> units;
    CSimHost host;  // after the units: its devices refer to them
};
