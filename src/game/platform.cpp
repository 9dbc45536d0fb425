#include "game/platform.h"

#include <chrono>
#include <cstdint>
#include <thread>

namespace {

const std::chrono::steady_clock::time_point programStart = std::chrono::steady_clock::now();

}  // namespace

namespace platform {

int clock() {
    auto elapsed = std::chrono::steady_clock::now() - programStart;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // After about 24.8 days the count wraps round to negative values; readers
    // compare readings in wrap-safe arithmetic.
    return static_cast<int>(static_cast<std::uint32_t>(ms));
}

void waitForTick(std::atomic<bool>& tick) {
    // Napping a millisecond at a time instead of spinning keeps the game's
    // share of a processor small; a frame is shown at most that much late.
    while (!tick.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    tick.store(false);
}

}  // namespace platform
