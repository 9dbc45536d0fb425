// The game's edges to the machine that are not the game library's: how the
// process is set up for the library, the millisecond clock and the wait for
// the timer tick. Headless builds swap this file for a scripted one.
#pragma once

#include <atomic>

namespace platform {

// Settles the process for the library, before it starts: the C locale, and a
// millisecond of timer slack that the library's threads inherit.
void prepareProcess();
// Gives the memory that start-up used and freed again back to the system, so
// that it does not stay resident for the whole game.
void returnFreeMemory();

// Elapsed real time in milliseconds on a monotonic clock, from near 0 at
// program start (a signed 32-bit count lasts about 24 days).
int clock();

// Returns once the tick has come, and clears it.
void waitForTick(std::atomic<bool>& tick);

}  // namespace platform
