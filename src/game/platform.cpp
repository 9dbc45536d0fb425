#include "game/platform.h"

#include <chrono>

namespace {

const std::chrono::steady_clock::time_point programStart = std::chrono::steady_clock::now();

}  // namespace

namespace platform {

int clock() {
    auto elapsed = std::chrono::steady_clock::now() - programStart;
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void waitForTick(std::atomic<bool>& tick) {
    while (!tick.load()) {
    }
    tick.store(false);
}

}  // namespace platform
