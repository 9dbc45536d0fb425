// The game's edges to the machine: how the process is set up for the library,
// the millisecond clock, what the desktop is, the tick's wake-up and the push
// of a finished frame to the display. Headless builds swap this file for a
// scripted one.
#pragma once

#include <atomic>

namespace platform {

// Settles the process for the library, before it starts: the C locale.
void prepareProcess();
// Once the sound device is open: lets the library's background thread nap
// with timer slack, fewer wake-ups, after its first 300 ms.
void slackenBackgroundThread();
// That slack, and the runs of the thread's 10 ms work that come before it.
constexpr unsigned long kBackgroundSlackNs = 10000000;
constexpr int kBackgroundRunsBeforeSlack = 30;
// Gives the memory that start-up used and freed again back to the system, so
// that it does not stay resident for the whole game.
void returnFreeMemory();

// Elapsed real time in milliseconds on a monotonic clock, from near 0 at
// program start (a signed 32-bit count lasts about 24 days).
int clock();

// The desktop's size in pixels, as the library reads it; false where it
// cannot tell.
bool desktopSize(int& width, int& height);
// The desktop's colour depth, as the library reads it; 0 where it cannot tell.
int desktopDepth();

// Raises the tick and wakes the frame end if it waits; from the timer thread.
void raiseTick(std::atomic<bool>& tick);
// Sleeps until the tick is up, then clears it. Ticks raised meanwhile count
// as one, as the flag does.
void waitForTick(std::atomic<bool>& tick);

// Gives back the memory of the screen's rows from `firstRow` up to `endRow`,
// which hold black and are never written again; they read as black after.
void releaseScreenRows(int firstRow, int endRow);
// Sends the area of the screen just written to the display at once, rather
// than at the library's next pass; nothing for an empty area.
void pushScreenArea(int x, int y, int width, int height);

}  // namespace platform
