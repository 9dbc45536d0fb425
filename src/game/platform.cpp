#include "game/platform.h"

#include <chrono>
#include <cstdint>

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
    while (!tick.load()) {
    }
    tick.store(false);
}

}  // namespace platform
