// The 60 Hz timer that paces the frames: it raises the tick, and each frame
// waits for it before it runs.
#pragma once

#include <atomic>

namespace platform {

// Starts raising `tick` `perSecond` times a second; false when the
// library has no timer slot free.
bool startTicks(std::atomic<bool>& tick, int perSecond);
void stopTicks();
// The timer's callback, on the library's timer thread: it only raises the tick.
void onTimerTick();

}  // namespace platform
