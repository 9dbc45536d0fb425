#include "platform/sound_output.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/pcm_device.h"
#include "platform/server_stream.h"
#include "platform/system.h"

// The queue, measured with tools/measure/sound-latency.sh (key to the laser
// reaching the speaker) and its observer (underruns), on 2 shared cores:
//
//   period frames  periods queued  queued ms  load  median / 90 %     underruns
//   256            3               16.0       1.1   24.0 / 30.9 ms    0 in 60 s
//   256            3               16.0       2.3   23.0 / 30.1 ms    9 in 120 s, 6 of them
//                                                                     within a hold-up of 17-44 ms
//   256            3               16.0       0.8   24.2 / 31.7 ms    24 in 600 s
//   256            4               21.3       0.7   28.9 / 37.0 ms    3 in 90 s, each
//                                                                     within a hold-up of 17-65 ms
//   512            2               21.3       0.5   25.3 / 32.4 ms    3 in 90 s
//   (the library's driver: 704 x 3 at 44.1 kHz, 47.9 ms: 57.8 / 68.5 ms)
//
// A period is mixed when there is room for it, behind the rest of the queue,
// so what delays a sound is half a frame for the key, the time to the next
// period's mix and the queue less a period; and what keeps the device from
// running dry is the queue less a period, 10.7 ms in both 256 x 3 and
// 512 x 2. The longer periods halve the thread's wake-ups, which on this
// virtual machine are most of its cost (tools/measure/sound-cost.py: 188 a
// second at 1.13 % of a core against 94 at 0.65 %), for 1 ms more delay.

namespace platform {

namespace {

// The waits between tries to open the device again, by tries failed in a
// row: the first soon, for a server that restarts at once, then a few times a
// second at most, so that a game without a device stays near idle.
constexpr int kReopenDelaysMs[] = {100, 250, 250, 500};
// The sound missed while the device was away is mixed into nothing, so that
// the mix comes back where the game is; at most this much of it.
constexpr int kLongestCatchUpMs = 2000;

using Clock = std::chrono::steady_clock;

void startPace(OutputState& state) {
    state.paceFrom = Clock::now();
    state.pacedFrames = 0;
}

int afterLoss(OutputState& state) {
    closeDevice(state);
    return reopenDelayMs(++state.failedOpens);
}

int apply(OutputState& state, Remedy remedy) {
    switch (remedy) {
        case Remedy::waitAgain:
            state.suspended = false;
            return 0;
        case Remedy::prepare:
            state.suspended = false;
            if (++state.recoveries > kRecoveriesBeforeReopen) {
                return afterLoss(state);
            }
            return preparePcm(state.device) == 0 ? 0 : afterLoss(state);
        case Remedy::resume:
            if (!state.suspended) {
                state.suspended = true;
                return 0;
            }
            return kResumeRetryMs;
        case Remedy::reopen:
            return afterLoss(state);
    }
    return 0;
}

// A server's stream, else ALSA's device; whether either opened. A game that
// played through a server's stream waits for the server: ALSA's default
// reaches the same server through a plugin that costs 2 % of a core a try to
// find PipeWire gone (tools/measure/sound-cost.py), and, opened as the server
// comes back, would keep the game off the stream.
bool openOutput(OutputState& state, std::string& reason) {
    state.pulled = openServerStream();
    if (state.pulled != nullptr) {
        state.serverSystem = true;
        return true;
    }
    if (!state.serverSystem) {
        state.device = openPcm(reason);
    }
    startPace(state);
    return state.device != nullptr;
}

void catchUpWhileAway(OutputState& state) {
    if (state.mixedUpTo == Clock::time_point{}) {
        return;  // never had a device
    }
    const Clock::time_point now = Clock::now();
    const auto away = std::chrono::duration<double, std::milli>(now - state.mixedUpTo).count();
    const int blocks = blocksToCatchUp(away);
    for (int block = 0; block < blocks; ++block) {
        mixSoundBlock(state.feed.block.data());
    }
    state.feed.left = 0;
    state.mixedUpTo += std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(blocks * playMs(kBlockFrames)));
    if (away > kLongestCatchUpMs) {
        state.mixedUpTo = now;
    }
}

// The thread's own.
OutputState state;
std::thread outputThread;
std::mutex napLock;
std::condition_variable napEnd;
bool stopping = false;  // under napLock

// Asked, not required: where the system allows it (a user with a real-time
// allowance, as a sound group gives), the thread runs before any ordinary one,
// so that a busy processor does not leave the device dry: 2.4 underruns a
// minute against 5.7, plain ALSA on the idle machine
// (tools/measure/sound-latency.sh), most of those left within a processor
// held up by the host. Below the servers' own threads. It never spins: each
// pass waits on the device or naps.
constexpr int kOutputPriority = 10;

void carryTheMix() {
    pthread_setname_np(pthread_self(), "quasarkin-sound");
    askToRunFirst();
    for (;;) {
        const int napMs = outputPass(state);
        std::unique_lock<std::mutex> lock(napLock);
        // A wait of no time would still cost a call into the kernel.
        if (napMs > 0) {
            napEnd.wait_for(lock, std::chrono::milliseconds(napMs), [] { return stopping; });
        }
        if (stopping) {
            return;
        }
    }
}

}  // namespace

void askToRunFirst() {
    sched_param priority{};
    priority.sched_priority = kOutputPriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &priority);
}

double playMs(long frames) {
    return frames * 1000.0 / kOutputRate;
}

int blocksToCatchUp(double awayMs) {
    const double ms = std::min(std::max(awayMs, 0.0), double(kLongestCatchUpMs));
    return static_cast<int>(ms / playMs(kBlockFrames));
}

Remedy remedyFor(int error) {
    switch (error) {
        case -EAGAIN:
        case -EINTR:
            return Remedy::waitAgain;
        case -EPIPE:
            return Remedy::prepare;
        case -ESTRPIPE:
            return Remedy::resume;
        default:  // ENODEV, EBADFD, EIO and the like: the device or its server is gone
            return Remedy::reopen;
    }
}

Remedy remedyAfterResume(int result) {
    if (result == 0) {
        return Remedy::waitAgain;
    }
    // A device that cannot resume by itself is set up to start again.
    return result == -EAGAIN ? Remedy::resume : Remedy::prepare;
}

int paceNapMs(long frames, double elapsedMs) {
    // In whole milliseconds, rounded down: rounded up, each block would cost a
    // second short nap for the part of a millisecond left.
    const double ahead = playMs(frames - kQueueFrames) - elapsedMs;
    return ahead >= 1 ? static_cast<int>(ahead) : 0;
}

int reopenDelayMs(int failedOpens) {
    const int last = static_cast<int>(std::size(kReopenDelaysMs)) - 1;
    return kReopenDelaysMs[std::min(std::max(failedOpens, 1) - 1, last)];
}

void feedMix(MixFeed& feed, short* samples, std::uint32_t frames) {
    while (frames > 0) {
        if (feed.left == 0) {
            mixSoundBlock(feed.block.data());
            feed.left = kBlockFrames;
        }
        const std::uint32_t taken = std::min<std::uint32_t>(frames, feed.left);
        std::memcpy(samples, feed.block.data() + (kBlockFrames - feed.left) * kOutputChannels,
                    taken * kOutputChannels * sizeof(short));
        samples += taken * kOutputChannels;
        frames -= taken;
        feed.left -= static_cast<int>(taken);
    }
}

void closeDevice(OutputState& state) {
    if (state.pulled != nullptr) {
        closeServerStream(state.pulled);
        state.pulled = nullptr;
        state.mixedUpTo = Clock::now();
    }
    if (state.device != nullptr) {
        closePcm(state.device);
        state.device = nullptr;
        state.mixedUpTo = Clock::now();
    }
    state.stalledWaits = 0;
    state.recoveries = 0;
    state.suspended = false;
    state.unwrittenFrames = 0;
}

int outputPass(OutputState& state) {
    if (state.pulled != nullptr) {
        return serverStreamLost(state.pulled, kRoomWaitMs * kStalledWaits) ? afterLoss(state)
                                                                           : kLookInMs;
    }
    if (state.device == nullptr) {
        catchUpWhileAway(state);
        std::string reason;
        if (!openOutput(state, reason)) {
            return reopenDelayMs(++state.failedOpens);
        }
        if (state.pulled != nullptr) {
            state.failedOpens = 0;
            return kLookInMs;
        }
        // A device that opens is trusted once it takes a period.
        return 0;
    }
    if (state.suspended) {
        return apply(state, remedyAfterResume(resumePcm(state.device)));
    }
    const long room = waitForRoom(state.device, kRoomWaitMs);
    if (room < 0) {
        return apply(state, remedyFor(static_cast<int>(room)));
    }
    if (room == 0) {
        return ++state.stalledWaits >= kStalledWaits ? afterLoss(state) : 0;
    }
    state.stalledWaits = 0;
    if (room < kQueueFrames) {
        startPace(state);
    } else if (const int napMs = paceNapMs(
                   state.pacedFrames,
                   std::chrono::duration<double, std::milli>(Clock::now() - state.paceFrom)
                       .count())) {
        return napMs;
    }
    if (state.unwrittenFrames == 0) {
        feedMix(state.feed, state.period.data(), kPeriodFrames);
        state.unwrittenFrames = kPeriodFrames;
    }
    const int written = kPeriodFrames - state.unwrittenFrames;
    const long taken = writePcm(state.device, state.period.data() + written * kOutputChannels,
                                state.unwrittenFrames);
    if (taken < 0) {
        return apply(state, remedyFor(static_cast<int>(taken)));
    }
    if (taken > 0) {
        state.recoveries = 0;
    }
    state.unwrittenFrames -= static_cast<int>(taken);
    state.pacedFrames += taken;
    state.failedOpens = 0;
    return 0;
}

bool openSoundOutput(std::string& reason) {
    closeSoundOutput();
    state = OutputState{};
    return openOutput(state, reason);
}

void startSoundOutput() {
    stopping = false;
    outputThread = std::thread(carryTheMix);
}

void closeSoundOutput() {
    if (outputThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(napLock);
            stopping = true;
        }
        napEnd.notify_all();
        outputThread.join();
    }
    closeDevice(state);
    endServerStreams();
}

}  // namespace platform
