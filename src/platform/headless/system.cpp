// The scripted counterpart of src/platform/system.cpp, which the headless
// platform links in its place: the same functions, answering from the script
// (headless.h) and noting what the game asked of them.
#include <allegro.h>

#include "platform/headless/headless.h"
#include "platform/headless/resource_ledger.h"
#include "platform/sound_output.h"
#include "platform/system.h"

#include <algorithm>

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

int soundOutputDriverId() {
    return 0;  // install_sound is the wraps' own
}

// Each sample is the count of samples mixed before it, so that a mix handed
// over in pieces shows where a piece was lost or given twice.
void mixSoundBlock(short* samples) {
    const int first = headless::script.pcm.mixedBlocks++ * kBlockSamples;
    for (int sample = 0; sample < kBlockSamples; ++sample) {
        samples[sample] = static_cast<short>((first + sample) & 0x7fff);
    }
}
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

static_assert(KEY_MAX <= headless::kKeyCodes, "room for every key code");

namespace {

// A press as the X driver's key hook counts it.
void notePress(int code) {
    headless::Script& script = headless::script;
    script.keysPressed[code] = true;
    if (code == KEY_ENTER && (key[KEY_ALT] || key[KEY_ALTGR] || script.altKeyHeld)) {
        script.altEnterPressed = true;
    }
}

}  // namespace

void pickUpPendingInput() {
    headless::Script& script = headless::script;
    script.inputPickedUpStep = ++script.steps;
    // A key that a test or the replay holds in the array went down since the
    // last pick-up, as if its event had come now.
    for (int code = 1; code < KEY_MAX; ++code) {
        if (key[code] && !script.keysSeen[code]) {
            notePress(code);
        }
    }
    for (const headless::KeyEvent& event : script.keysArriving) {
        if (event.down && !key[event.code]) {
            notePress(event.code);
        }
        key[event.code] = event.down ? 1 : 0;
    }
    script.keysArriving.clear();
    for (int code = 1; code < KEY_MAX; ++code) {
        script.keysSeen[code] = key[code] != 0;
    }
}

bool altKeyHeld() {
    return headless::script.altKeyHeld;
}

void watchFocusAndKeys() {
    headless::script.watchingFocus = true;
}

void stopWatchingFocusAndKeys() {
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

bool takeKeyPress(int code) {
    bool* pressed = headless::script.keysPressed.data();
    if (code <= 0 || code >= KEY_MAX || !pressed[code]) {
        return false;
    }
    pressed[code] = false;
    return true;
}

bool takeAltEnterPress() {
    const bool pressed = headless::script.altEnterPressed;
    headless::script.altEnterPressed = false;
    return pressed;
}

void pushScreenArea(int, int, int, int) {
    headless::script.shownStep = ++headless::script.steps;
}

}  // namespace platform
