// The sound output: where a desktop's sound server runs, a stream of its own
// that mixes each cycle when the server asks for it; elsewhere a thread of ours that asks the
// library's mixer for one short block at a time and writes it straight to
// ALSA's device. Either is opened again when it goes away, so that the sound
// comes back by itself.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace platform {

// What the device is asked for, and the mixer's block. 48,000 Hz is the rate
// desktop sound servers run at, so none of them resamples the game.
constexpr int kOutputRate = 48000;
constexpr int kOutputChannels = 2;
constexpr int kBlockFrames = 256;                              // 5.3 ms: the mixer's block
constexpr int kBlockSamples = kBlockFrames * kOutputChannels;  // 16-bit signed, interleaved
// ALSA's device: a period of two blocks is one wake-up of the thread and one
// write, and two periods are queued.
constexpr int kPeriodFrames = kBlockFrames * 2;  // 10.7 ms
constexpr int kPeriodSamples = kPeriodFrames * kOutputChannels;
constexpr int kQueueFrames = kPeriodFrames * 2;  // 21.3 ms

// The milliseconds that `frames` take to play at the output's rate.
double playMs(long frames);

// What the thread does after a device call failed with the (negative) error.
enum class Remedy {
    waitAgain,  // no room yet, or a signal: wait for room again
    prepare,    // an underrun: set the device up to start again
    resume,     // suspended: resume it, and wait while it is still suspended
    reopen,     // the device or its server is gone: close it, open it again
};
Remedy remedyFor(int error);
// After a try to resume a suspended device gave `result`.
Remedy remedyAfterResume(int result);

// The milliseconds to wait before the next try to open the device, after
// `failedOpens` tries in a row failed (1 or more).
int reopenDelayMs(int failedOpens);
// A wait for room that ends with none, this long, means the device has
// stopped taking sound; after kStalledWaits of them in a row, 3 s, it is
// reopened. A sound server's sink that has been idle can take nearly 2 s to
// take its first block (measured on PulseAudio's null sink).
constexpr int kRoomWaitMs = 250;
constexpr int kStalledWaits = 12;
// The blocks of mix that `awayMs` without a device held, mixed into nothing
// when it is back, up to 2 s of them.
int blocksToCatchUp(double awayMs);
// A device that always has room for the whole queue takes sound faster than
// it plays (ALSA's null device and file plugin do): the clock sets the pace
// then. The whole milliseconds to nap so that `frames` written over
// `elapsedMs` stay within a queue (and less than a millisecond) ahead of the
// clock; 0 when they are.
int paceNapMs(long frames, double elapsedMs);
// Underruns set up again in a row without a block taken before the device is
// taken for gone: a sound server's plugin whose server has died reports each
// write as an underrun, and setting it up again succeeds, over and over.
constexpr int kRecoveriesBeforeReopen = 3;
// While the device stays suspended, the time between tries to resume it.
constexpr int kResumeRetryMs = 250;
// While a server's stream carries the mix, the time between the thread's
// looks at whether it still does.
constexpr int kLookInMs = 250;

// Asks for the calling thread, which mixes, to run before any ordinary one,
// where the system allows it.
void askToRunFirst();

// Opens the device at once, on the caller's thread; false with the device's
// reason when it cannot be opened. The thread then starts carrying the mix.
bool openSoundOutput(std::string& reason);
void startSoundOutput();
// Stops the thread and closes the device; nothing when it is not open.
void closeSoundOutput();

// A server asks for a cycle of sound, which need not be a whole number of
// blocks: the mixer's last block, of which the last `left` frames are not
// handed over yet.
struct MixFeed {
    std::array<short, kBlockSamples> block{};
    int left = 0;
};
// Fills `frames` frames of `samples` with the mix, block by block.
void feedMix(MixFeed& feed, short* samples, std::uint32_t frames);

struct PcmDevice;
struct ServerStream;

// What the thread keeps between its passes.
struct OutputState {
    ServerStream* pulled = nullptr;  // the server's stream, which mixes by itself
    PcmDevice* device = nullptr;     // ALSA's; both nullptr: closed, to be opened again
    bool serverSystem = false;       // a server's stream has carried the mix since start-up
    int failedOpens = 0;             // tries in a row that failed
    int stalledWaits = 0;            // waits in a row that found no room
    int recoveries = 0;              // underruns set up again since a period was last taken
    bool suspended = false;          // resuming, until the device answers
    int unwrittenFrames = 0;         // the end of the period that the device has not taken yet
    // Since the device last had less room than the whole queue: when, and the
    // frames written.
    std::chrono::steady_clock::time_point paceFrom{};
    long pacedFrames = 0;
    // Since the device went away: how far the mix has been kept up with the
    // clock; zero before it first went.
    std::chrono::steady_clock::time_point mixedUpTo{};
    MixFeed feed;
    std::array<short, kPeriodSamples> period{};
};

// One pass of the thread: opens the server's stream or the device, or looks in
// on the stream, or waits for room, mixes a period and writes it, or deals
// with a fault. Returns the milliseconds to nap
// before the next pass (0: go on at once).
int outputPass(OutputState& state);
// Closes the stream or the device, if open, keeping the rest.
void closeDevice(OutputState& state);

}  // namespace platform
