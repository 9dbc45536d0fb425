// The real clock and frame wait, which every other test replaces with a script.
#include "game/platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST(PlatformClockTest, StartsNearZeroAndCountsElapsedMilliseconds) {
    int first = platform::clock();
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 5000) << "the count starts at program start, not at some epoch";

    Clock::time_point start = Clock::now();
    int before = platform::clock();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    int after = platform::clock();
    long slept = msSince(start);
    EXPECT_GE(after - before, 115) << "a sleeping process still sees time pass";
    EXPECT_LE(after - before, slept + 2);
}

TEST(PlatformClockTest, NeverGoesBackwards) {
    int previous = platform::clock();
    for (int i = 0; i < 200000; ++i) {
        int now = platform::clock();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(PlatformWaitTest, ReturnsOnlyOnceTheTickHasComeAndClearsIt) {
    std::atomic<bool> tick{false};
    Clock::time_point start = Clock::now();
    std::thread timer([&tick] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        tick.store(true);
    });
    platform::waitForTick(tick);
    long waited = msSince(start);
    timer.join();
    EXPECT_GE(waited, 39);
    EXPECT_LT(waited, 40 + 100) << "a frame is shown soon after its tick";
    EXPECT_FALSE(tick.load());
}

TEST(PlatformWaitTest, ATickAlreadyDueIsTakenAtOnce) {
    std::atomic<bool> tick{true};
    Clock::time_point start = Clock::now();
    platform::waitForTick(tick);
    EXPECT_LT(msSince(start), 50) << "no nap before a tick already due";
    EXPECT_FALSE(tick.load());
}

}  // namespace
