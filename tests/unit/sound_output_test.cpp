// The sound output's thread: what it does about each fault of the device, how
// often it tries again, how far ahead of the clock it writes, and its passes
// against a scripted device, from opening to losing it and getting it back.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/sound_output.h"

namespace {
namespace QUASARKIN_TEST_FILE {

using platform::Remedy;

TEST(SoundOutput, EachFaultOfTheDeviceHasItsRemedy) {
    struct Case {
        int error;
        Remedy remedy;
    };
    const Case cases[] = {
        {-EAGAIN, Remedy::waitAgain},  // no room yet
        {-EINTR, Remedy::waitAgain},   // a signal came
        {-EPIPE, Remedy::prepare},     // an underrun
        {-ESTRPIPE, Remedy::resume},   // suspended
        {-ENODEV, Remedy::reopen},     // unplugged
        {-EBADFD, Remedy::reopen},     // the server closed the stream
        {-EIO, Remedy::reopen},        // the server went away
        {-ENOTTY, Remedy::reopen},    {-ENOENT, Remedy::reopen},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::remedyFor(c.error), c.remedy) << "error " << -c.error;
    }
}

TEST(SoundOutput, ASuspendedDeviceIsResumedWhileItCanBeAndPreparedWhenItCannot) {
    struct Case {
        int resumeResult;
        Remedy remedy;
    };
    const Case cases[] = {
        {0, Remedy::waitAgain},      // playing again
        {-EAGAIN, Remedy::resume},   // still suspended: try again later
        {-ENOSYS, Remedy::prepare},  // cannot resume by itself
        {-EBADFD, Remedy::prepare},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::remedyAfterResume(c.resumeResult), c.remedy)
            << "result " << c.resumeResult;
    }
}

TEST(SoundOutput, TriesToOpenAgainSoonThenAFewTimesASecond) {
    struct Case {
        int failedOpens;
        int delayMs;
    };
    const Case cases[] = {{1, 100}, {2, 250}, {3, 250}, {4, 500}, {5, 500}, {100000, 500}};
    for (const Case& c : cases) {
        EXPECT_EQ(platform::reopenDelayMs(c.failedOpens), c.delayMs) << c.failedOpens << " failed";
    }
}

// Half a frame's wait for the key's frame, a period's wait for the next mix,
// and the queue less that period before it: the laser within 30 ms of the key.
TEST(SoundOutput, TheQueueLeavesRoomForTheKeyToBeHeardWithin30Ms) {
    const double halfFrameMs = 1000.0 / 60 / 2;
    EXPECT_LE(halfFrameMs + platform::playMs(platform::kPeriodFrames) +
                  platform::playMs(platform::kQueueFrames - platform::kPeriodFrames),
              30.0);
}

TEST(SoundOutput, ADeviceThatTakesSoundFasterThanItPlaysIsPacedByTheClock) {
    using platform::kBlockFrames;
    using platform::kQueueFrames;
    constexpr long kDayFrames = 48000L * 86400;
    struct Case {
        long frames;
        double elapsedMs;
        int napMs;
    };
    const Case cases[] = {
        {0, 0, 0},
        {kQueueFrames, 0, 0},                   // the queue filled at once
        {kQueueFrames + kBlockFrames, 0, 5},    // a block more: 5.3 ms early
        {kQueueFrames + kBlockFrames, 4.5, 0},  // less than a millisecond early
        {kQueueFrames + kBlockFrames, 5.4, 0},  // its time has come
        {kQueueFrames + 48000, 500, 500},       // a second's frames after half a second
        {30 * kDayFrames, 30 * 86400e3, 0},     // a month on, in step
        {30 * kDayFrames + kQueueFrames + 480, 30 * 86400e3, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::paceNapMs(c.frames, c.elapsedMs), c.napMs)
            << c.frames << " frames over " << c.elapsedMs << " ms";
    }
}

TEST(SoundOutput, TheMixMissedWhileTheDeviceWasAwayIsCaughtUpToTwoSeconds) {
    struct Case {
        double awayMs;
        int blocks;
    };
    const Case cases[] = {{-3, 0},     {0, 0},      {5.3, 0},    {5.34, 1},
                          {1000, 187}, {2000, 375}, {60000, 375}};
    for (const Case& c : cases) {
        EXPECT_EQ(platform::blocksToCatchUp(c.awayMs), c.blocks) << c.awayMs << " ms away";
    }
}

TEST(SoundOutput, AServersCyclesTakeTheMixWholeWhateverTheirLength) {
    // A server asks for what it has room for: a cycle of its own, or the
    // rest of one, seldom a whole number of blocks.
    const std::vector<std::uint32_t> cycles[] = {
        {1024, 1024}, {300, 300, 424, 1}, {1, 255, 257, 767}, {4096}, {0, 256}};
    for (const auto& asked : cycles) {
        headless::reset();
        platform::MixFeed feed;
        std::vector<short> heard;
        std::uint32_t frames = 0;
        for (const std::uint32_t cycle : asked) {
            std::vector<short> out(cycle * platform::kOutputChannels, -1);
            platform::feedMix(feed, out.data(), cycle);
            heard.insert(heard.end(), out.begin(), out.end());
            frames += cycle;
        }
        for (size_t sample = 0; sample < heard.size(); ++sample) {
            ASSERT_EQ(heard[sample], static_cast<short>(sample & 0x7fff))
                << "sample " << sample << " of cycles starting " << asked.front();
        }
        const auto blocks = (frames + platform::kBlockFrames - 1) / platform::kBlockFrames;
        EXPECT_EQ(headless::script.pcm.mixedBlocks, static_cast<int>(blocks));
    }
}

// One pass of the thread as the device saw it, and the nap after it.
struct Pass {
    std::string calls;
    int napMs;
};

std::string takeCalls() {
    std::string joined;
    for (const std::string& call : headless::script.pcm.calls) {
        joined += (joined.empty() ? "" : ", ") + call;
    }
    headless::script.pcm.calls.clear();
    return joined;
}

// A sound server that answers the tries to open its stream as `opens`
// says, and whose stream each look finds lost or not as `looks` says; ALSA's
// device opens as `deviceOpens` says.
headless::ScriptedPcm withServer(std::deque<bool> opens, std::deque<bool> looks,
                                 std::deque<int> deviceOpens = {}) {
    headless::ScriptedPcm device;
    device.streamOpens = std::move(opens);
    device.streamLooks = std::move(looks);
    device.opens = std::move(deviceOpens);
    return device;
}

TEST(SoundOutput, EachPassAgainstAScriptedDevice) {
    constexpr long kPeriod = platform::kPeriodFrames;
    struct Scenario {
        const char* name;
        headless::ScriptedPcm device;
        std::vector<Pass> passes;
        int mixedBlocks;  // two a period; -1: not counted (the catch-up after a loss runs by the
                          // clock)
    };
    const Scenario scenarios[] = {
        {"playing: one period a pass",
         {},
         {{"open", 0}, {"wait, write 512", 0}, {"wait, write 512", 0}},
         4},
        {"a period taken in two parts",
         {{}, {}, {100}, {}, {}, {}, 0, 0},
         {{"open", 0}, {"wait, write 512", 0}, {"wait, write 412", 0}, {"wait, write 512", 0}},
         4},
        {"an underrun: the period is written again",
         {{}, {}, {-EPIPE}, {}, {}, {}, 0, 0},
         {{"open", 0}, {"wait, write 512, prepare", 0}, {"wait, write 512", 0}},
         2},
        {"no room yet, then room",
         {{}, {-EAGAIN, 0}, {}, {}, {}, {}, 0, 0},
         {{"open", 0}, {"wait", 0}, {"wait", 0}, {"wait, write 512", 0}},
         2},
        {"suspended, resumed once it can be",
         {{}, {-ESTRPIPE}, {}, {}, {-EAGAIN, -EAGAIN, 0}, {}, 0, 0},
         {{"open", 0},
          {"wait", 0},
          {"resume", 250},
          {"resume", 250},
          {"resume", 0},
          {"wait, write 512", 0}},
         2},
        {"suspended, and it cannot resume: prepared",
         {{}, {-ESTRPIPE}, {}, {}, {-ENOSYS}, {}, 0, 0},
         {{"open", 0}, {"wait", 0}, {"resume, prepare", 0}, {"wait, write 512", 0}},
         2},
        {"the server gone, back after three tries",
         {{0, -ENOENT, -ECONNREFUSED, 0}, {}, {-EIO}, {}, {}, {}, 0, 0},
         {{"open", 0},
          {"wait, write 512, close", 100},
          {"open", 250},
          {"open", 250},
          {"open", 0},
          {"wait, write 512", 0}},
         -1},
        // A sound server's plugin after its server died: set up again each
        // time, it takes nothing and reports an underrun again.
        {"underruns that never take a period: reopened",
         {{}, {-EPIPE, -EPIPE, -EPIPE, -EPIPE}, {}, {}, {}, {}, 0, 0},
         {{"open", 0},
          {"wait, prepare", 0},
          {"wait, prepare", 0},
          {"wait, prepare", 0},
          {"wait, close", 100},
          {"open", 0},
          {"wait, write 512", 0}},
         -1},
        {"an underrun after each period taken is set up again every time",
         {{}, {-EPIPE, kPeriod, -EPIPE, kPeriod, -EPIPE, kPeriod, -EPIPE}, {}, {}, {}, {}, 0, 0},
         {{"open", 0},
          {"wait, prepare", 0},
          {"wait, write 512", 0},
          {"wait, prepare", 0},
          {"wait, write 512", 0},
          {"wait, prepare", 0},
          {"wait, write 512", 0},
          {"wait, prepare", 0},
          {"wait, write 512", 0}},
         8},
        {"no underrun remedy: reopened",
         {{}, {}, {-EPIPE}, {-EBADFD}, {}, {}, 0, 0},
         {{"open", 0}, {"wait, write 512, prepare, close", 100}, {"open", 0}},
         -1},
        // A device that opens and fails at once, over and over, is tried less
        // and less often, as one that does not open.
        {"opens and fails at once",
         {{}, {-ENODEV, -ENODEV, -ENODEV}, {}, {}, {}, {}, 0, 0},
         {{"open", 0},
          {"wait, close", 100},
          {"open", 0},
          {"wait, close", 250},
          {"open", 0},
          {"wait, close", 250},
          {"open", 0},
          {"wait, write 512", 0},
          {"wait, write 512", 0}},
         -1},
        // The server's stream mixes on the server's thread, when it asks.
        {"a server's stream carries the mix: the thread only looks in",
         withServer({true}, {}),
         {{"open stream", 250}, {"look", 250}, {"look", 250}},
         0},
        // ALSA's default would reach the same server through its plugin.
        {"the server gone: waited for without ALSA, its stream again when it is back",
         withServer({true, false, false, true}, {false, true}),
         {{"open stream", 250},
          {"look", 250},
          {"look, close stream", 100},
          {"", 250},
          {"", 250},
          {"open stream", 250}},
         -1},
        {"no server: ALSA's device",
         withServer({false}, {}),
         {{"open", 0}, {"wait, write 512", 0}},
         2},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        headless::reset();
        headless::script.pcm = scenario.device;
        platform::OutputState state;
        for (size_t pass = 0; pass < scenario.passes.size(); ++pass) {
            const int napMs = platform::outputPass(state);
            EXPECT_EQ(takeCalls(), scenario.passes[pass].calls) << "pass " << pass;
            EXPECT_EQ(napMs, scenario.passes[pass].napMs) << "pass " << pass;
        }
        if (scenario.mixedBlocks >= 0) {
            EXPECT_EQ(headless::script.pcm.mixedBlocks, scenario.mixedBlocks);
        }
        platform::closeDevice(state);
        EXPECT_EQ(headless::script.pcm.openDevices, 0);
        EXPECT_EQ(headless::script.pcm.openStreams, 0);
    }
}

TEST(SoundOutput, ADeviceThatTakesNoSoundForThreeSecondsIsReopened) {
    ASSERT_EQ(platform::kStalledWaits * platform::kRoomWaitMs, 3000);
    headless::reset();
    headless::script.pcm.waits.assign(platform::kStalledWaits, 0);
    platform::OutputState state;
    EXPECT_EQ(platform::outputPass(state), 0);
    EXPECT_EQ(takeCalls(), "open");
    for (int wait = 1; wait < platform::kStalledWaits; ++wait) {
        EXPECT_EQ(platform::outputPass(state), 0);
        EXPECT_EQ(takeCalls(), "wait") << "wait " << wait;
    }
    EXPECT_EQ(platform::outputPass(state), 100);
    EXPECT_EQ(takeCalls(), "wait, close");
    EXPECT_EQ(platform::outputPass(state), 0);
    EXPECT_EQ(takeCalls(), "open");
    EXPECT_EQ(platform::outputPass(state), 0);
    EXPECT_EQ(takeCalls(), "wait, write 512");
    platform::closeDevice(state);
}

TEST(SoundOutput, WaitsWithRoomBetweenThemDoNotAddUpToAStall) {
    headless::reset();
    for (int round = 0; round < 3; ++round) {
        for (int wait = 1; wait < platform::kStalledWaits; ++wait) {
            headless::script.pcm.waits.push_back(0);
        }
        headless::script.pcm.waits.push_back(platform::kPeriodFrames);
    }
    const size_t passes = 1 + headless::script.pcm.waits.size();  // the open first
    platform::OutputState state;
    for (size_t pass = 0; pass < passes; ++pass) {
        platform::outputPass(state);
    }
    EXPECT_TRUE(headless::script.pcm.waits.empty());
    EXPECT_EQ(headless::script.pcm.openDevices, 1);
    EXPECT_EQ(std::count(headless::script.pcm.calls.begin(), headless::script.pcm.calls.end(),
                         std::string("close")),
              0);
    platform::closeDevice(state);
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
