#include <gtest/gtest.h>

#include "transport/OrvInterface.h"
#include "transport/OrvVirtualClock.h"

namespace {

// Stubs every overridable call so the base class's own timeout handling can be exercised alone.
class MinimalTransport : public OrvInterface {
public:
    int send(_IF_CMD_BLOCK *) override { return 0; }
    int recv(_IF_CMD_BLOCK *) override { return 0; }
    int syncSend(_IF_CMD_BLOCK *) override { return 0; }
    int getMTU() override { return 1031; }
    int getDeviceHandle() override { return -1; }
};

TEST(OrvInterfaceTest, OnlyPositiveTimeOutsAreStored)
{
    MinimalTransport transport;
    transport.setTimeOut(50);
    for (int ignored : {0, -5}) {
        transport.setTimeOut(ignored);
        EXPECT_EQ(transport.getTimeOut(), 50);
    }
    transport.setTimeOut(60);
    EXPECT_EQ(transport.getTimeOut(), 60);
}

TEST(OrvHostTest, InstalledHostIsUsedForItsScopeOnly)
{
    COrvHost *real = &OrvGetHost();
    {
        COrvVirtualClockHost clock;
        COrvHostScope scope(clock);
        EXPECT_EQ(&OrvGetHost(), &clock);
        // The virtual clock host advances by the slept time without waiting, so a one-minute Sleep
        // reads back as 60,000,000 microseconds at once.
        OrvGetHost().Sleep(60000000);  // a minute passes at once
        EXPECT_EQ(OrvGetHost().NowMicros(), 60000000u);
    }
    EXPECT_EQ(&OrvGetHost(), real);
}

}  // namespace
