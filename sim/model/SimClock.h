// The simulated controller's sense of time. Everything time-based in the model
// (its calendar clock, event time stamps, the progress of background work)
// reads this clock, so tests can move time forward without sleeping.
#pragma once

#include <cstdint>
#include <ctime>

class CSimClock {
public:
    virtual ~CSimClock() = default;
    // Monotonic time in microseconds; only differences matter.
    virtual uint64_t NowMicros() = 0;
    // The host's calendar time.
    virtual time_t WallTime() = 0;
};

// The real clocks of the host.
class CSimSystemClock : public CSimClock {
public:
    uint64_t NowMicros() override;
    time_t WallTime() override;
};

// The process-wide system clock, for models built without another.
CSimClock &SimSystemClock();

class COrvHost;

// The clock of the host seam, so that a virtual clock that drives the
// transports' polling drives the controller too. Calendar time starts at the
// real time and moves with the seam's clock.
class CSimHostClock : public CSimClock {
public:
    explicit CSimHostClock(COrvHost &host);
    uint64_t NowMicros() override;
    time_t WallTime() override;

private:
    COrvHost &host;
    uint64_t startMicros;
    time_t startWall;
};
