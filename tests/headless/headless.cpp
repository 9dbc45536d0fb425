// Link-time replacements (the linker's --wrap) for the library calls that need
// a display, a sound card or a timer thread, and for the C library's random
// numbers. Every other library call runs for real on the headless system driver.
#include "headless.h"

#include <allegro.h>

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/game_state.h"
#include "platform/system.h"
#include "resource_ledger.h"

namespace headless {

// Shared state of the headless run: the wrappers below take their scripted answers from it and
// record in it what the game asked of them.
Script script;

// Each test starts from a fresh script and ledger, so calls and resource counts recorded by an
// earlier test cannot leak into the next.
void reset() {
    script = Script{};
    ledger = Ledger{};
}

// Looks the pointer up among the game's sound bank fields through the member pointers in kSamples;
// a null or unknown sample reads as "?".
const char* sampleName(const SAMPLE* sample) {
    for (const SampleEntry& entry : kSamples) {
        if (sample != nullptr && game.soundBank.*entry.field == sample) {
            return entry.name;
        }
    }
    return "?";
}

namespace {

// Names in call order, from the starts when started is true and from the stops otherwise; a sample
// played twice is listed twice.
std::vector<std::string> samplesWhere(bool started) {
    std::vector<std::string> names;
    for (const SoundCall& call : script.soundCalls) {
        if (call.started == started) {
            names.emplace_back(sampleName(call.sample));
        }
    }
    return names;
}

}  // namespace

std::vector<std::string> startedSamples() {
    return samplesWhere(true);
}

std::vector<std::string> stoppedSamples() {
    return samplesWhere(false);
}

}  // namespace headless

namespace {

// The memory bitmap standing in for the screen: set_gfx_mode makes it and points screen at it,
// while text mode and allegro_exit destroy it.
BITMAP* memoryScreen = nullptr;

// Every scripted start-up step passes here: it raises the scripted signal in
// its step, and says whether the step is to fail.
bool failing(headless::Step step) {
    if (headless::script.signalledStep == step && step != headless::Step::none) {
        std::raise(headless::script.signal);
    }
    if (headless::script.failing != step) {
        return false;
    }
    // Filled as a real failure would fill it, so code that reports allegro_error has text to show.
    std::snprintf(allegro_error, ALLEGRO_ERROR_SIZE, "scripted failure");
    return true;
}

void dropMemoryScreen() {
    if (memoryScreen != nullptr) {
        // screen is cleared first while it still points here, so nothing is left pointing at the
        // freed bitmap.
        if (screen == memoryScreen) {
            screen = nullptr;
        }
        destroy_bitmap(memoryScreen);
        memoryScreen = nullptr;
    }
}

}  // namespace

namespace platform {

// True unless the script asks for a mismatched library, which lets the start-up's release check be
// made to fail.
bool libraryIsBuiltForRelease() {
    return !headless::script.wrongLibraryRelease;
}
// Nothing to slacken or return headless, so both do nothing.
void slackenBackgroundThread() {}
void returnFreeMemory() {}

// Time stands still unless a test moves clockMs, so timed code sees exactly the scripted
// milliseconds.
int clock() {
    return headless::script.clockMs;
}

bool readDesktop(Desktop& desktop) {
    desktop = headless::script.desktop;
    // A desktop without monitors counts as unreadable.
    return !desktop.monitors.empty();
}

void prepareWindow(int x, int y, bool fullScreen) {
    headless::script.windowRequests.push_back({x, y, fullScreen});
}

void showWindowAsAsked(bool fullScreen) {
    headless::script.fullScreenAsks.push_back(fullScreen);
}

// Answers only once a window was requested under a scripted window manager; e.g. with fullScreenOn
// naming a monitor at x 1920 and width 1920, x comes out as 2880. fullScreenOn must index an
// existing monitor.
bool fullScreenWindowCentre(int& x, int& y) {
    const headless::Script& script = headless::script;
    if (!script.desktop.windowManager || script.windowRequests.empty()) {
        return false;
    }
    if (script.fullScreenOn >= 0) {
        const ScreenArea& monitor = script.desktop.monitors[script.fullScreenOn];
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

// Never sleeps: it stamps the step at which the tick was taken and clears the tick, so tests can
// order this against input pick-up and showing the frame.
void waitForTick(std::atomic<bool>& tick) {
    headless::script.tickTakenStep = ++headless::script.steps;
    tick.store(false);
}

// keysPressed and keysSeen are indexed by key code, up to KEY_MAX.
static_assert(KEY_MAX <= headless::kKeyCodes, "room for every key code");

namespace {

// A press as the X driver's key hook counts it.
void notePress(int code) {
    headless::Script& script = headless::script;
    script.keysPressed[code] = true;
    // Alt+Enter counts when either Alt key is down in the key array or the script holds Alt.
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
    // Events apply in order; a down event counts as a press only while the key is up, so a
    // repeated down event is not a second press.
    for (const headless::KeyEvent& event : script.keysArriving) {
        if (event.down && !key[event.code]) {
            notePress(event.code);
        }
        key[event.code] = event.down ? 1 : 0;
    }
    script.keysArriving.clear();
    // The array as it now stands becomes the reference, so the next pick-up treats only newly set
    // keys as presses.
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

// A loss is reported once and only while watching; one that comes while not watching is dropped,
// not kept for later.
bool takeFocusLoss() {
    const bool lost = headless::script.watchingFocus && headless::script.focusLost;
    headless::script.focusLost = false;
    return lost;
}

void forgetFocusLoss() {
    headless::script.focusLost = false;
}

// Consumes the press, so a second call for the same code is false until the key goes down again;
// codes outside 1 to KEY_MAX-1 are never pressed.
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

// Nothing is shown; only the step is stamped.
void pushScreenArea(int, int, int, int) {
    headless::script.shownStep = ++headless::script.steps;
}

}  // namespace platform

extern "C" {

// Under the linker's --wrap, the __real_ names reach the library's own functions.
int __real__install_allegro_version_check(int, int*, int (*)(void (*)(void)), int);
void __real_allegro_exit(void);
void __real_srand(unsigned);
int __real_rand(void);
int __real_poll_keyboard(void);
BITMAP* __real_create_bitmap(int, int);
void __real_destroy_bitmap(BITMAP*);

int __wrap__install_allegro_version_check(int, int* errnoPointer,
                                          int (*atexitPointer)(void (*)(void)), int version) {
    if (failing(headless::Step::allegroInit)) {
        return -1;
    }
    // Whatever system the game asked for, the real library starts with SYSTEM_NONE, so no display
    // driver is opened.
    return __real__install_allegro_version_check(SYSTEM_NONE, errnoPointer, atexitPointer, version);
}

void __wrap_allegro_exit(void) {
    dropMemoryScreen();
    __real_allegro_exit();
}

int __wrap_install_keyboard(void) {
    return failing(headless::Step::installKeyboard) ? -1 : 0;
}
int __wrap_install_timer(void) {
    return failing(headless::Step::installTimer) ? -1 : 0;
}
int __wrap_set_gfx_mode(int card, int width, int height, int, int) {
    if (card == GFX_TEXT) {
        dropMemoryScreen();
        return 0;
    }
    // Recorded before any refusal, so refused attempts are seen as well.
    headless::script.gfxModeCalls.push_back({card, width, height, get_color_depth()});
    // Refused when scripted to fail, when the width exceeds a positive refuseWiderThan, or when
    // the width is listed in refusedWidths; e.g. a refuseWiderThan of 1024 refuses 1280 but takes
    // 1024.
    if (failing(headless::Step::setGfxMode) ||
        (headless::script.refuseWiderThan > 0 && width > headless::script.refuseWiderThan) ||
        std::count(headless::script.refusedWidths.begin(), headless::script.refusedWidths.end(),
                   width) > 0) {
        return -1;
    }
    // The X driver's window goes and comes back: it loses the focus.
    headless::script.focusLost = headless::script.focusLost || memoryScreen != nullptr;
    dropMemoryScreen();
    // Made with the real create_bitmap, so a scripted createBitmap failure cannot hit the screen;
    // the ledger lists it as "the screen".
    memoryScreen = headless::keepRecord(
        __real_create_bitmap(width, height), false, [] { return std::string("the screen"); },
        __real_destroy_bitmap);
    screen = memoryScreen;
    if (memoryScreen == nullptr) {
        return -1;
    }
    clear_bitmap(memoryScreen);  // as the library's own drivers do
    return 0;
}

BITMAP* __wrap_create_bitmap(int width, int height) {
    if (failing(headless::Step::createBitmap)) {
        return nullptr;
    }
    return headless::keepRecord(
        __real_create_bitmap(width, height), false,
        [width, height] {
            return "create_bitmap " + std::to_string(width) + "x" + std::to_string(height);
        },
        __real_destroy_bitmap);
}

int __wrap_poll_keyboard(void) {
    // Raises the scripted signal on exactly the signalledPoll-th poll, counting from 1.
    if (++headless::script.keyboardPolls == headless::script.signalledPoll) {
        std::raise(headless::script.signal);
    }
    return __real_poll_keyboard();
}

int __wrap_install_sound(int, int, const char*) {
    ++headless::script.soundInstalls;
    return failing(headless::Step::installSound) ? -1 : 0;
}
void __wrap_remove_sound(void) {}

// Nothing is played; the call is only recorded for startedSamples and stoppedSamples.
int __wrap_play_sample(const SAMPLE* sample, int volume, int pan, int frequency, int loop) {
    headless::script.soundCalls.push_back({true, sample, volume, pan, frequency, loop});
    return 0;
}

void __wrap_stop_sample(const SAMPLE* sample) {
    headless::script.soundCalls.push_back({false, sample, 0, 0, 0, 0});
}

void __wrap_set_volume(int digital, int) {
    // A negative digital volume keeps the previous mixerVolume, and the MIDI volume is ignored.
    if (digital >= 0) {
        headless::script.mixerVolume = digital;
    }
}

void __wrap_set_volume_per_voice(int scale) {
    headless::script.voiceScale = scale;
}

int __wrap_install_int_ex(void (*)(void), long) {
    return failing(headless::Step::installIntEx) ? -1 : 0;
}
void __wrap_remove_int(void (*)(void)) {}

void __wrap_allegro_message(const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // Longer messages are cut to 1023 characters.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    headless::script.messages.emplace_back(text);
    if (headless::script.echoMessages) {
        std::fputs(text, stderr);
    }
}

void __wrap_srand(unsigned) {
    // The game's own seed is replaced by the script's, so rand's sequence repeats from run to run.
    __real_srand(headless::script.seed);
}

int __wrap_rand(void) {
    ++headless::script.randCalls;
    // Scripted rolls come first, in order, and the seeded C library rand takes over once they run
    // out; randCalls counts both.
    if (!headless::script.rolls.empty()) {
        int roll = headless::script.rolls.front();
        headless::script.rolls.pop_front();
        return roll;
    }
    return __real_rand();
}

}  // extern "C"
