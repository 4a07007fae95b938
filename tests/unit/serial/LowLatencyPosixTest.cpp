// Low-latency mode: asked for when the port opens, the driver's flags given back when it closes.
#include "serial/LowLatencyPosix.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

// A driver that keeps one flag word and records every change asked of it.
struct FakeDriver {
    int flags = 0;
    int refuseGet = 0; // errno of a refused TIOCGSERIAL, 0 to answer
    int refuseSet = 0;
    std::vector<int> setFlags;

    SerialInfoCalls Calls()
    {
        return {[this](int, serial_struct& info) {
                    if (refuseGet) {
                        errno = refuseGet;
                        return -1;
                    }
                    info.flags = flags;
                    info.type = 4; // a field the mode must not touch
                    return 0;
                },
                [this](int, const serial_struct& info) {
                    if (refuseSet) {
                        errno = refuseSet;
                        return -1;
                    }
                    EXPECT_EQ(info.type, 4);
                    flags = info.flags;
                    setFlags.push_back(info.flags);
                    return 0;
                }};
    }
};

constexpr int kOtherFlag = 0x0040; // a flag of the driver's own that stays as it was

TEST(LowLatencyMode, IsAskedForAndTheFlagsGivenBackAsFound)
{
    FakeDriver driver;
    driver.flags = kOtherFlag;
    CLowLatencyMode mode(driver.Calls());
    EXPECT_EQ(mode.Enable(3), 0);
    EXPECT_EQ(driver.flags, kOtherFlag | ASYNC_LOW_LATENCY);
    mode.Restore(3);
    EXPECT_EQ(driver.flags, kOtherFlag);
    mode.Restore(3); // once only
    EXPECT_EQ(driver.setFlags, (std::vector<int>{kOtherFlag | ASYNC_LOW_LATENCY, kOtherFlag}));
}

TEST(LowLatencyMode, ADriverAlreadyInTheModeIsLeftInIt)
{
    FakeDriver driver;
    driver.flags = ASYNC_LOW_LATENCY;
    CLowLatencyMode mode(driver.Calls());
    EXPECT_EQ(mode.Enable(3), 0);
    mode.Restore(3);
    EXPECT_TRUE(driver.setFlags.empty());
    EXPECT_EQ(driver.flags, ASYNC_LOW_LATENCY);
}

TEST(LowLatencyMode, ARefusalIsReportedAndNothingIsGivenBack)
{
    struct Case {
        const char* what;
        int refuseGet;
        int refuseSet;
    } cases[] = {
        {"no such request (a pseudo-terminal)", ENOTTY, 0},
        {"the change not allowed", 0, EPERM},
    };
    for (const Case& c : cases) {
        FakeDriver driver;
        driver.refuseGet = c.refuseGet;
        driver.refuseSet = c.refuseSet;
        CLowLatencyMode mode(driver.Calls());
        EXPECT_EQ(mode.Enable(3), c.refuseGet ? c.refuseGet : c.refuseSet) << c.what;
        driver.refuseSet = 0;
        mode.Restore(3);
        EXPECT_TRUE(driver.setFlags.empty()) << c.what;
        EXPECT_EQ(driver.flags, 0) << c.what;
    }
}

} // namespace
