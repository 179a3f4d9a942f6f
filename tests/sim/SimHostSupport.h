// A simulated host for tests: controllers made from the shipped profiles behind
// the simulated kernel driver or as in-band devices, devices that are no
// controller, lock files in a private folder, and the clock of the host seam
// (a virtual one unless the test needs real time to pass).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/host/SimHost.h"
#include "sim/host/SimInbandDevice.h"
#include "sim/host/SimKernelDriver.h"
#include "sim/host/SimUnit.h"
#include "tests/support/ScratchDir.h"
#include "transport/OrvVirtualClock.h"

class CSimHostBench {
public:
    explicit CSimHostBench(bool virtualClock = true)
        : clock(virtualClock ? static_cast<COrvHost &>(virtualHost) : realHost), simClock(clock), host(clock)
    {
        if (lockDir.empty()) {
            ADD_FAILURE() << "no folder for the lock files";
        } else {
            host.SetLockDirectory(lockDir);
        }
    }
    CSimHostBench(const CSimHostBench &) = delete;
    CSimHostBench &operator=(const CSimHostBench &) = delete;

    // A controller from a profile whose system information names it `name`
    // (at most 8 characters); returns its unit.
    CSimUnit &Unit(const std::string &name, const std::string &profile = "sata", sSimFaultOptions faults = {})
    {
        auto unit = std::make_unique<CSimUnit>(simClock, faults);
        std::string error;
        EXPECT_TRUE(unit->Load(profile, "", error)) << error;
        unit->Model().identity.model = name;
        units.push_back(std::move(unit));
        return *units.back();
    }
    // Each returns the sg device number it got.
    int AddDriverController(const std::string &name, sSimFaultOptions faults = {}, const std::string &profile = "sata")
    {
        CSimUnit &unit = Unit(name, profile, faults);
        return host.AddDevice(std::make_unique<CSimKernelDriver>(unit, clock, CSimKernelDriver::ControllerEntry(2),
                                                                 static_cast<uint32_t>(units.size())));
    }
    int AddDriverDevice(const std::string &name, const sSG_DEVICE_ENTRY &entry)
    {
        CSimUnit &unit = Unit(name);
        return host.AddDevice(std::make_unique<CSimKernelDriver>(unit, clock, entry, 7));
    }
    int AddInband(const std::string &name, sSimFaultOptions faults = {})
    {
        CSimUnit &unit = Unit(name, "sata", faults);
        return host.AddDevice(std::make_unique<CSimInbandDevice>(unit, CSimInbandDevice::DeviceEntry(3), clock));
    }
    int AddPlain(const sSG_DEVICE_ENTRY &entry, const std::string &vendor, const std::string &product)
    {
        return host.AddDevice(std::make_unique<CSimPlainDevice>(entry, vendor, product, "1.0"));
    }
    uint64_t Requests(int n) { return host.Device(n)->Requests(); }

    COrvRealHost realHost;
    COrvVirtualClockHost virtualHost{realHost};
    COrvHost &clock;
    CSimHostClock simClock;
    std::vector<std::unique_ptr<CSimUnit>> units;  // before the host: its devices refer to them
    CSimHost host;
    ScratchDir lockFolder{"orvsimhost"};
    const std::string &lockDir = lockFolder.Path();
};
