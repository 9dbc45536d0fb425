#include "platform/system.h"

#include <X11/XKBlib.h>
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <malloc.h>
#include <semaphore.h>
#include <sys/prctl.h>
#include <xalleg.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/sound_output.h"
#include "platform/x_desktop.h"

// This file reaches into the library past its public calls, where those cannot
// do what the game needs; each use says why. Those internals (the X driver's
// record and lock, its input, key hook and screen update, the background
// thread's manager, the sound driver's record, its list and the mixer) are laid out as in the 4.4.3
// release and change between releases without notice, so the game is built for that release alone
// and checks at start-up that it runs on it.
static_assert(ALLEGRO_VERSION == 4 && ALLEGRO_SUB_VERSION == 4 && ALLEGRO_WIP_VERSION == 3,
              "the game uses internals of the library's 4.4.3 release; check each use in "
              "src/platform/system.cpp against this release's source before building on it");

// The X driver's own screen update, which the library's blits to the screen
// end with: exported but declared in none of its headers.
extern "C" void _xwin_update_screen(int x, int y, int width, int height);

namespace platform {

namespace {

const std::chrono::steady_clock::time_point programStart = std::chrono::steady_clock::now();

// How the library names itself, up to its platform: "Allegro 4.4.3, Unix".
constexpr char kBuiltForId[] = "Allegro " ALLEGRO_VERSION_STR ",";

// The library's background thread sleeps a millisecond at a time, and runs
// its input work once 10 ms have passed. Slack up to 10 ms lets the kernel
// gather those naps into about one wake-up per run of that work; each run then
// comes within about 20 ms. It feeds no sound device (the sound output has a
// thread of its own), so it slackens on its first run, with sound or without.
void slackenOnFirstRun(int /*threaded*/) {
    prctl(PR_SET_TIMERSLACK, platform::kBackgroundSlackNs, 0, 0, 0);
    _unix_bg_man->unregister_func(slackenOnFirstRun);
}

// The library's digital driver that hands its mix to the sound output. The
// library knows no other way to let a program carry the mix: the driver's
// record, its list and the mixer that the driver's calls are are its
// internals. The mixer keeps its own lock, taken by each of its calls, so the
// output thread and the frame's play_sample never meet inside it.
constexpr int kSoundOutputDriverId = AL_ID('Q', 'K', 'S', 'O');

int detectSoundOutput(int input) {
    return input ? FALSE : TRUE;
}

int startSoundOutputDriver(int input, int voices);
void stopSoundOutputDriver(int input);

DIGI_DRIVER soundOutputDriver = {
    kSoundOutputDriverId,
    "Quasarkin sound output",
    "Quasarkin sound output",
    "Quasarkin sound output",
    0,
    0,
    MIXER_MAX_SFX,
    MIXER_DEF_SFX,
    detectSoundOutput,
    startSoundOutputDriver,
    stopSoundOutputDriver,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,  // no audio streams
    _mixer_init_voice,
    _mixer_release_voice,
    _mixer_start_voice,
    _mixer_stop_voice,
    _mixer_loop_voice,
    _mixer_get_position,
    _mixer_set_position,
    _mixer_get_volume,
    _mixer_set_volume,
    _mixer_ramp_volume,
    _mixer_stop_volume_ramp,
    _mixer_get_frequency,
    _mixer_set_frequency,
    _mixer_sweep_frequency,
    _mixer_stop_frequency_sweep,
    _mixer_get_pan,
    _mixer_set_pan,
    _mixer_sweep_pan,
    _mixer_stop_pan_sweep,
    _mixer_set_echo,
    _mixer_set_tremolo,
    _mixer_set_vibrato,
    0,
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,  // no recording
};

int startSoundOutputDriver(int input, int voices) {
    if (input) {
        return -1;
    }
    // The mixer first: a server's stream may ask for sound as soon as it opens.
    soundOutputDriver.voices = voices;
    if (_mixer_init(platform::kBlockSamples, platform::kOutputRate, TRUE, TRUE,
                    &soundOutputDriver.voices) != 0) {
        ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, "the mixer could not start");
        return -1;
    }
    std::string reason;
    if (!platform::openSoundOutput(reason)) {
        _mixer_exit();
        ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, reason.c_str());
        return -1;
    }
    platform::startSoundOutput();
    return 0;
}

void stopSoundOutputDriver(int input) {
    if (!input) {
        platform::closeSoundOutput();
        _mixer_exit();
    }
}

bool soundOutputListed() {
    for (const _DRIVER_INFO* entry = _unix_digi_driver_list; entry != nullptr && entry->id != 0;
         ++entry) {
        if (entry->id == kSoundOutputDriverId) {
            return true;
        }
    }
    return false;
}

struct TickWakeUp {
    sem_t posted;
    TickWakeUp() { sem_init(&posted, 0, 0); }
    ~TickWakeUp() { sem_destroy(&posted); }
};

TickWakeUp tickWakeUp;

// Set from the library's input handling, on its background thread or in the
// frame's own pick-up of input; taken by the frame.
std::atomic<bool> focusLost{false};
std::atomic<bool> keyPressed[KEY_MAX] = {};
std::atomic<bool> altEnterPressed{false};
// Each key as its own events last left it, to tell a press from a repeat.
std::atomic<bool> keyHeld[KEY_MAX] = {};

void noteFocusLoss() {
    focusLost.store(true);
    // The keys' releases go to the window that has the focus now.
    for (std::atomic<bool>& held : keyHeld) {
        held.store(false);
    }
}

// For the X driver's key hook, called for every key event the driver takes,
// before its own handling: a press and its release within one frame are both
// seen here, where the key array may show neither. A held key's repeats come
// as presses alone (watchFocusAndKeys asks the server so), and it stays held
// here. The key array is no guide for the Pause key
// either: it holds it down from one press to the next.
void followKey(int pressed, int keycode) {
    if (keycode < 0 || keycode >= 256) {
        return;
    }
    const int code = _xwin.keycode_to_scancode[keycode];
    if (code <= 0 || code >= KEY_MAX) {
        return;
    }
    if (pressed != 0 && !keyHeld[code].load()) {
        keyPressed[code].store(true);
        const bool alt =
            keyHeld[KEY_ALT].load() || keyHeld[KEY_ALTGR].load() || key[KEY_ALT] || key[KEY_ALTGR];
        if (code == KEY_ENTER && alt) {
            altEnterPressed.store(true);
        }
    }
    keyHeld[code].store(pressed != 0);
}

bool xConnectionOpen() {
    return system_driver != nullptr && system_driver->id == SYSTEM_XWINDOWS &&
           _xwin.display != nullptr;
}

bool screenOnX11() {
    return xConnectionOpen() && gfx_driver != nullptr &&
           (gfx_driver->id == GFX_XWINDOWS || gfx_driver->id == GFX_XWINDOWS_FULLSCREEN);
}

}  // namespace

bool libraryIsBuiltForRelease() {
    return libraryIsBuiltForRelease(allegro_id);
}

bool libraryIsBuiltForRelease(const char* libraryId) {
    return std::strncmp(libraryId, kBuiltForId, sizeof kBuiltForId - 1) == 0;
}

void slackenBackgroundThread() {
    // Only the library's X11 system driver has a background thread, and only
    // its manager lets a function run on it.
    if (_unix_bg_man != nullptr) {
        _unix_bg_man->register_func(slackenOnFirstRun);
    }
}

int soundOutputDriverId() {
    // The library's own list of digital drivers, which install_sound reads;
    // made anew by each start of the library.
    if (!soundOutputListed()) {
        _unix_register_digi_driver(kSoundOutputDriverId, &soundOutputDriver, FALSE, FALSE);
    }
    return kSoundOutputDriverId;
}

void mixSoundBlock(short* samples) {
    // The mixer's next block, signed, of the size it was set up with; under
    // its own lock.
    _mix_some_samples(reinterpret_cast<uintptr_t>(samples), 0, TRUE);
}

void returnFreeMemory() {
    malloc_trim(0);
}

int clock() {
    auto elapsed = std::chrono::steady_clock::now() - programStart;
    return clockReading(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

int clockReading(long long elapsedMs) {
    return static_cast<int>(static_cast<std::uint32_t>(elapsedMs));
}

bool readDesktop(Desktop& desktop) {
    if (!xConnectionOpen()) {
        return false;
    }
    // The library's own connection, under its lock: its thread reads events
    // from it all the while.
    XLOCK();
    desktop = xdesktop::read(_xwin.display);
    XUNLOCK();
    return true;
}

void prepareWindow(int x, int y, bool fullScreen) {
    if (!xConnectionOpen() || _xwin.wm_window == None) {
        return;
    }
    // The library keeps the window that the window manager takes
    // (wm_window) to itself, and maps it inside set_gfx_mode; the state and
    // the place must be on it before then.
    XLOCK();
    XMoveWindow(_xwin.display, _xwin.wm_window, x, y);
    xdesktop::markFullScreen(_xwin.display, _xwin.wm_window, fullScreen);
    XUNLOCK();
}

void showWindowAsAsked(bool fullScreen) {
    if (!screenOnX11() || _xwin.wm_window == None) {
        return;
    }
    // The library's windowed driver asks nothing of a window manager, and
    // leaves the focus to one; the window is its own (wm_window).
    XLOCK();
    if (xdesktop::read(_xwin.display).windowManager) {
        xdesktop::askFullScreen(_xwin.display, _xwin.wm_window, fullScreen);
    } else {
        XSetInputFocus(_xwin.display, _xwin.wm_window, RevertToPointerRoot, CurrentTime);
    }
    XFlush(_xwin.display);
    XUNLOCK();
}

bool fullScreenWindowCentre(int& x, int& y) {
    if (!screenOnX11() || _xwin.wm_window == None) {
        return false;
    }
    // The window manager answers in its own time; the lock is let go between
    // looks, so that the library's thread goes on reading the connection.
    constexpr int kLooks = 100;
    for (int look = 0; look < kLooks; ++look) {
        XLOCK();
        XSync(_xwin.display, False);
        const bool shown = xdesktop::shownFullScreen(_xwin.display, _xwin.wm_window) &&
                           xdesktop::windowCentre(_xwin.display, _xwin.wm_window, x, y);
        XUNLOCK();
        if (shown) {
            return true;
        }
        rest(10);
    }
    return false;
}

int desktopDepth() {
    return desktop_color_depth();
}

void raiseTick(std::atomic<bool>& tick) {
    // Posted only when the flag goes up, so that the semaphore never runs
    // more than one wake-up ahead of the flag.
    if (!tick.exchange(true)) {
        sem_post(&tickWakeUp.posted);
    }
}

void waitForTick(std::atomic<bool>& tick) {
    // A wake-up left from a tick taken without sleeping finds the flag down
    // and sleeps again.
    while (!tick.exchange(false)) {
        while (sem_wait(&tickWakeUp.posted) != 0 && errno == EINTR) {
        }
    }
}

void pickUpPendingInput() {
    if (!xConnectionOpen()) {
        return;
    }
    // The library reads the X connection only from its background thread,
    // every 10 ms and later with the thread's slack. Here a look at what the
    // server has already sent, a read that neither waits nor asks the server
    // anything, under the X driver's lock that thread takes too; only when
    // events wait does the driver's own input handler run, which sets the key
    // array from them (after a round trip to the server) before the frame
    // reads it.
    XLOCK();
    const bool eventsWaiting = XEventsQueued(_xwin.display, QueuedAfterReading) > 0;
    XUNLOCK();
    if (eventsWaiting) {
        _xwin_handle_input();
    }
}

bool altKeyHeld() {
    if (!xConnectionOpen()) {
        return false;
    }
    // The library's connection, under the lock its thread shares.
    Window root = None;
    Window child = None;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int modifiers = 0;
    XLOCK();
    XQueryPointer(_xwin.display, DefaultRootWindow(_xwin.display), &root, &child, &rootX, &rootY,
                  &windowX, &windowY, &modifiers);
    XUNLOCK();
    return (modifiers & Mod1Mask) != 0;
}

void watchFocusAndKeys() {
    focusLost.store(false);
    for (int code = 0; code < KEY_MAX; ++code) {
        keyPressed[code].store(false);
        keyHeld[code].store(false);
    }
    altEnterPressed.store(false);
    // The X driver reports each FocusOut of the game's window as a switch
    // away from it; a driver without focus refuses, and nothing is lost.
    set_display_switch_callback(SWITCH_OUT, noteFocusLoss);
    if (xConnectionOpen()) {
        XLOCK();
        _xwin_keyboard_callback = followKey;
        // The server then sends a held key's repeats as presses alone, with no
        // release between them: the driver's own pairing of a release with
        // the press after it misses a pair split between two reads, and the
        // hook would count the press as new.
        Bool detectable = False;
        XkbSetDetectableAutoRepeat(_xwin.display, True, &detectable);
        XUNLOCK();
    }
}

void stopWatchingFocusAndKeys() {
    remove_display_switch_callback(noteFocusLoss);
    if (xConnectionOpen()) {
        XLOCK();
        _xwin_keyboard_callback = nullptr;
        XUNLOCK();
    }
}

bool takeFocusLoss() {
    return focusLost.exchange(false);
}

void forgetFocusLoss() {
    if (xConnectionOpen()) {
        // The round trip brings every event the server has made so far; the
        // driver's handler then reports a FocusOut among them at once.
        XLOCK();
        XSync(_xwin.display, False);
        XUNLOCK();
        _xwin_handle_input();
    }
    focusLost.store(false);
}

bool takeKeyPress(int code) {
    return code > 0 && code < KEY_MAX && keyPressed[code].exchange(false);
}

bool takeAltEnterPress() {
    return altEnterPressed.exchange(false);
}

void pushScreenArea(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0 || !screenOnX11()) {
        return;
    }
    // The library's blit to the screen would end with this update, copying
    // to the X server; the enlargement writes the screen's memory itself and
    // so makes the update, then flushes at once rather than at the background
    // thread's next pass. The lock is the X driver's, shared with that thread.
    XLOCK();
    _xwin_update_screen(x, y, width, height);
    XFlush(_xwin.display);
    XUNLOCK();
}

}  // namespace platform
