#include "platform/timer.h"

#include <allegro.h>

#include "platform/system.h"

namespace platform {

namespace {

// Read by the timer thread; set before the timer starts.
std::atomic<bool>* raisedTick = nullptr;

}  // namespace

void onTimerTick() {
    platform::raiseTick(*raisedTick);
}
END_OF_FUNCTION(onTimerTick)

bool startTicks(std::atomic<bool>& tick, int perSecond) {
    raisedTick = &tick;
    LOCK_VARIABLE(raisedTick);
    LOCK_FUNCTION(onTimerTick);
    return install_int_ex(onTimerTick, BPS_TO_TIMER(perSecond)) == 0;
}

void stopTicks() {
    remove_int(onTimerTick);
}

}  // namespace platform
