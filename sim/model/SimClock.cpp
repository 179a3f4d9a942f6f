/*
 * Real host clocks, and a clock that follows the host seam's microsecond reading for both elapsed
 * time and calendar time.
 */
#include "sim/model/SimClock.h"

#include <chrono>

#include "transport/OrvHost.h"

uint64_t CSimSystemClock::NowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

time_t CSimSystemClock::WallTime()
{
    return time(nullptr);
}

CSimClock &SimSystemClock()
{
    static CSimSystemClock clock;
    return clock;
}

CSimHostClock::CSimHostClock(COrvHost &host) : host(host), startMicros(host.NowMicros()), startWall(time(nullptr)) {}

uint64_t CSimHostClock::NowMicros()
{
    return host.NowMicros();
}

time_t CSimHostClock::WallTime()
{
    // Whole seam seconds since construction, truncated, are added to the real start time: 2.5 s
    // elapsed adds 2.
    return startWall + static_cast<time_t>((host.NowMicros() - startMicros) / 1000000);
}
