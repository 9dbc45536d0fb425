#include "game/platform.h"

#include <malloc.h>
#include <sys/prctl.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace {

const std::chrono::steady_clock::time_point programStart = std::chrono::steady_clock::now();

constexpr unsigned long kTimerSlackNs = 1000000;

}  // namespace

namespace platform {

void prepareProcess() {
    // The keyboard driver takes the locale from the environment and opens an
    // input method for it; in a UTF-8 locale that parses a compose table of
    // half a megabyte. The game reads keys, never typed text, and draws its own
    // letters, so the C locale serves it and keeps that memory free.
    setenv("LC_ALL", "C", 1);
    // The library's background thread, and its vsync while it waits for the
    // next retrace, poll every millisecond. A millisecond of slack lets the
    // kernel gather those wake-ups, which roughly halves them; the timer still
    // runs at 60 Hz, since it counts the time that really passed.
    prctl(PR_SET_TIMERSLACK, kTimerSlackNs, 0, 0, 0);
}

void returnFreeMemory() {
    malloc_trim(0);
}

int clock() {
    auto elapsed = std::chrono::steady_clock::now() - programStart;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // After about 24.8 days the count wraps round to negative values; readers
    // compare readings in wrap-safe arithmetic.
    return static_cast<int>(static_cast<std::uint32_t>(ms));
}

void waitForTick(std::atomic<bool>& tick) {
    // A busy wait. It costs nothing while the game runs: the library's vsync
    // waits for the timer thread's next pass, the one that also raises the
    // tick, so by the next frame end the tick is always up already.
    while (!tick.load()) {
    }
    tick.store(false);
}

}  // namespace platform
