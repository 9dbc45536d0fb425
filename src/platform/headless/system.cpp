// The scripted counterpart of src/platform/system.cpp, which the headless
// platform links in its place: the same functions, answering from the script
// (headless.h) and noting what the game asked of them.
#include <allegro.h>

#include "platform/headless/headless.h"
#include "platform/headless/resource_ledger.h"
#include "platform/system.h"

namespace headless {

Script script;

void reset() {
    script = Script{};
    ledger = Ledger{};
}

}  // namespace headless

namespace platform {

bool libraryIsBuiltForRelease() {
    return !headless::script.wrongLibraryRelease;
}
void slackenBackgroundThread() {}
void returnFreeMemory() {}

int clock() {
    return headless::script.clockMs;
}

bool readDesktop(platform::Desktop& desktop) {
    desktop = headless::script.desktop;
    return !desktop.monitors.empty();
}

void prepareWindow(int x, int y, bool fullScreen) {
    headless::script.windowRequests.push_back({x, y, fullScreen});
}

void showWindowAsAsked(bool fullScreen) {
    headless::script.fullScreenAsks.push_back(fullScreen);
}

bool fullScreenWindowCentre(int& x, int& y) {
    const headless::Script& script = headless::script;
    if (!script.desktop.windowManager || script.windowRequests.empty()) {
        return false;
    }
    if (script.fullScreenOn >= 0) {
        const platform::ScreenArea& monitor = script.desktop.monitors[script.fullScreenOn];
        x = monitor.x + monitor.width / 2;
        y = monitor.y + monitor.height / 2;
    } else {  // just inside the corner it was put at
        x = script.windowRequests.back().x + 1;
        y = script.windowRequests.back().y + 1;
    }
    return true;
}

int desktopDepth() {
    return headless::script.desktopDepth;
}

void raiseTick(std::atomic<bool>& tick) {
    tick.store(true);
}

void waitForTick(std::atomic<bool>& tick) {
    headless::script.tickTakenStep = ++headless::script.steps;
    tick.store(false);
}

void pickUpPendingInput() {
    headless::script.inputPickedUpStep = ++headless::script.steps;
    for (const headless::KeyEvent& event : headless::script.keysArriving) {
        key[event.code] = event.down ? 1 : 0;
    }
    headless::script.keysArriving.clear();
}

bool altKeyHeld() {
    return headless::script.altKeyHeld;
}

void watchFocusAndPauseKey() {
    headless::script.watchingFocus = true;
}

void stopWatchingFocusAndPauseKey() {
    headless::script.watchingFocus = false;
}

bool takeFocusLoss() {
    const bool lost = headless::script.watchingFocus && headless::script.focusLost;
    headless::script.focusLost = false;
    return lost;
}

void forgetFocusLoss() {
    headless::script.focusLost = false;
}

// Held as a test or the replay holds it in the key array.
bool pauseKeyHeld() {
    return key[KEY_PAUSE] != 0;
}

void pushScreenArea(int, int, int, int) {
    headless::script.shownStep = ++headless::script.steps;
}

}  // namespace platform
