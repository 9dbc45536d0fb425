// The real clock, frame wait and background thread's slack, and when a sound
// server's stream counts as lost, which every other test replaces with a script.
#include "platform/system.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <xalleg.h>

#include "platform/server_stream.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {
namespace QUASARKIN_TEST_FILE {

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

// How far a reading lies after an earlier one, as the bonus countdown reckons
// it: in unsigned arithmetic, right across the wrap of the count.
unsigned forwardMs(int earlier, int later) {
    return static_cast<unsigned>(later) - static_cast<unsigned>(earlier);
}

// Never backwards as the game compares readings: now, and at every wrap of the
// 32-bit count (24.8 days and 49.7 days of uptime, and later), where each
// millisecond still reads one more than the one before.
TEST(PlatformClockTest, NeverGoesBackwards) {
    int previous = platform::clock();
    for (int i = 0; i < 200000; ++i) {
        int now = platform::clock();
        ASSERT_LT(forwardMs(previous, now), 1u << 31) << previous << " then " << now;
        previous = now;
    }
    constexpr long long kWrap = 1LL << 32;
    for (long long around : {0LL, kWrap / 2, kWrap, 3 * kWrap / 2, 5 * kWrap}) {
        for (long long ms = around - 3; ms < around + 3; ++ms) {
            if (ms >= 0) {
                EXPECT_EQ(forwardMs(platform::clockReading(ms), platform::clockReading(ms + 1)), 1u)
                    << "at " << ms << " ms";
            }
        }
        EXPECT_EQ(forwardMs(platform::clockReading(around), platform::clockReading(around + 1000)),
                  1000u)
            << "a second from " << around << " ms";
    }
}

// The internals the platform uses are those of one release: any other, older,
// newer or only alike in its first digits, is turned away.
TEST(PlatformLibraryTest, OnlyTheReleaseBuiltForIsTakenForIt) {
    struct Case {
        const char* id;
        bool taken;
    };
    const Case cases[] = {
        {"Allegro " ALLEGRO_VERSION_STR ", Unix", true},
        {"Allegro 4.4.2, Unix", false},
        {"Allegro 4.2.3, Unix", false},
        {"Allegro " ALLEGRO_VERSION_STR "1, Unix", false},
        {"Allegro " ALLEGRO_VERSION_STR, false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::libraryIsBuiltForRelease(c.id), c.taken) << '"' << c.id << '"';
    }
    EXPECT_TRUE(platform::libraryIsBuiltForRelease())
        << "the library this test runs on: " << allegro_id;
}

// How long the frame's wait lasts when another thread raises the tick after
// `delayMs`, as the timer does.
long waitForTickRaisedAfter(std::atomic<bool>& tick, int delayMs) {
    Clock::time_point start = Clock::now();
    std::thread timer([&tick, delayMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        platform::raiseTick(tick);
    });
    platform::waitForTick(tick);
    long waited = msSince(start);
    timer.join();
    return waited;
}

TEST(PlatformWaitTest, SleepsUntilTheTickComesAndClearsIt) {
    std::atomic<bool> tick{false};
    // A wait that missed its wake-up would never end, and the test's time-out
    // would fail it: no upper bound here that a busy machine could break.
    long waited = waitForTickRaisedAfter(tick, 40);
    EXPECT_GE(waited, 39);
    EXPECT_FALSE(tick.load());
}

// No thread raises a tick here: a wait that napped would never end.
TEST(PlatformWaitTest, ATickAlreadyDueIsTakenAtOnce) {
    std::atomic<bool> tick{true};
    platform::waitForTick(tick);
    EXPECT_FALSE(tick.load());
}

// Ticks that come while a frame is built count as one, as the flag does: they
// leave no wake-up behind that would end the next wait before its own tick.
TEST(PlatformWaitTest, TicksRaisedBeforeTheWaitCountAsOne) {
    std::atomic<bool> tick{false};
    platform::raiseTick(tick);
    platform::raiseTick(tick);
    platform::raiseTick(tick);
    platform::waitForTick(tick);
    EXPECT_GE(waitForTickRaisedAfter(tick, 40), 39);
    EXPECT_FALSE(tick.load());
}

// The slack the library's background thread had on each of its runs, as it
// reads it itself.
constexpr int kRunsWatched = 15;
std::array<std::atomic<unsigned long>, kRunsWatched> slackOnRun{};
std::atomic<int> runsSeen{0};

void watchSlack(int /*threaded*/) {
    int run = runsSeen.load();
    if (run < kRunsWatched) {
        slackOnRun[run] = static_cast<unsigned long>(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0));
        runsSeen = run + 1;
    }
}

// The thread feeds no sound device, so it slackens at once: from the run after
// the one it was asked on (the watch, registered first, runs before it there).
TEST(PlatformBackgroundTest, SlackensFromItsNextRun) {
    ASSERT_EQ(_unix_bg_man, nullptr);
    platform::slackenBackgroundThread();  // no background thread: nothing to do

    const auto inherited = static_cast<unsigned long>(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0));
    ASSERT_LT(inherited, 1000000ul) << "the test starts from a punctual thread";
    _unix_bg_man = &_bg_man_pthreads;
    ASSERT_EQ(_unix_bg_man->init(), 0);
    // Both begin on the same run, the watch first.
    _unix_bg_man->disable_interrupts();
    _unix_bg_man->register_func(watchSlack);
    platform::slackenBackgroundThread();
    _unix_bg_man->enable_interrupts();
    Clock::time_point start = Clock::now();
    while (runsSeen.load() < kRunsWatched && msSince(start) < 60000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    _unix_bg_man->unregister_func(watchSlack);
    _unix_bg_man->exit();
    _unix_bg_man = nullptr;

    ASSERT_EQ(runsSeen.load(), kRunsWatched);
    for (int run = 0; run < kRunsWatched; ++run) {
        EXPECT_EQ(slackOnRun[run].load(), run == 0 ? inherited : platform::kBackgroundSlackNs)
            << "run " << run;
    }
}

// A server that stops asking for sound is as gone as one that failed: either
// sends the output back to opening a stream.
TEST(ServerStreamTest, IsLostWhenItFailedOrStoppedAskingForSound) {
    constexpr int kStalledMs = 500;
    struct Case {
        bool failed;
        std::int64_t askedMsAgo;
        bool lost;
    };
    const Case cases[] = {
        {false, 0, false},
        {false, 400, false},
        {false, 600, true},
        {true, 0, true},
    };
    for (const Case& c : cases) {
        platform::StreamHealth health;
        health.failed.store(c.failed);
        health.askedNs.store(platform::steadyNowNs() - c.askedMsAgo * 1000000);
        EXPECT_EQ(platform::streamLost(health, kStalledMs), c.lost)
            << "failed " << c.failed << ", asked " << c.askedMsAgo << " ms ago";
    }
    platform::StreamHealth asked;
    asked.askedNs.store(platform::steadyNowNs() - 10000 * std::int64_t{1000000});
    platform::noteAsked(asked);
    EXPECT_FALSE(platform::streamLost(asked, kStalledMs)) << "asking again restarts the wait";
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
