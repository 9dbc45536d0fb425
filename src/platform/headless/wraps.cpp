// Link-time replacements (the linker's --wrap, listed in this folder's
// CMakeLists.txt) for the library calls that need a display, a sound card or a
// timer thread, for the C library's random numbers, and for the calls that
// make and free bitmaps and samples, which the resource ledger counts. Every
// other library call runs for real on the headless system driver.
#include <allegro.h>

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/headless/headless.h"
#include "platform/headless/resource_ledger.h"

namespace {

// The bitmap that set_gfx_mode makes and puts in the library's screen; dropMemoryScreen is the
// only place that frees it.
BITMAP* memoryScreen = nullptr;

// Every scripted start-up step passes here: it raises the scripted signal in
// its step, and says whether the step is to fail.
bool failing(headless::Step step) {
    // The raise comes before the failure check, so one step can both raise and fail. The none
    // check keeps a script that names no signalled step from raising.
    if (headless::script.signalledStep == step && step != headless::Step::none) {
        std::raise(headless::script.signal);
    }
    if (headless::script.failing != step) {
        return false;
    }
    // Written as the library's own failures write it, so callers that show allegro_error still
    // have a message.
    std::snprintf(allegro_error, ALLEGRO_ERROR_SIZE, "scripted failure");
    return true;
}

void dropMemoryScreen() {
    if (memoryScreen != nullptr) {
        // screen is cleared first, so the library's global never points at freed memory.
        if (screen == memoryScreen) {
            screen = nullptr;
        }
        // This call is wrapped by the linker too, so it goes through the ledger like any other
        // destroy_bitmap.
        destroy_bitmap(memoryScreen);
        memoryScreen = nullptr;
    }
}

}  // namespace

extern "C" {

// The linker's --wrap ties each __real_ name to the library's own function; these lines only give
// them C linkage and types.
int __real__install_allegro_version_check(int, int*, int (*)(void (*)(void)), int);
void __real_allegro_exit(void);
void __real_srand(unsigned);
int __real_rand(void);
int __real_poll_keyboard(void);
BITMAP* __real_create_bitmap(int, int);
void __real_destroy_bitmap(BITMAP*);
BITMAP* __real_load_bitmap(const char*, RGB*);
SAMPLE* __real_load_sample(const char*);
void __real_destroy_sample(SAMPLE*);

int __wrap__install_allegro_version_check(int, int* errnoPointer,
                                          int (*atexitPointer)(void (*)(void)), int version) {
    if (failing(headless::Step::allegroInit)) {
        return -1;
    }
    // The caller's system id is replaced with SYSTEM_NONE, so the library starts with no display.
    // A scripted failure returns -1 before the real call runs.
    return __real__install_allegro_version_check(SYSTEM_NONE, errnoPointer, atexitPointer, version);
}

void __wrap_allegro_exit(void) {
    dropMemoryScreen();
    // The screen goes before the real exit, while the library still runs.
    __real_allegro_exit();
}

// Keyboard, timer and interrupt installs only consult the script; the real ones never run.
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
    // Every call that is not GFX_TEXT is recorded with the current colour depth before any
    // refusal, so refused modes show up too. Example: with refuseWiderThan 640, width 800 returns
    // -1; with refusedWidths {1024}, only 1024 is refused.
    headless::script.gfxModeCalls.push_back({card, width, height, get_color_depth()});
    if (failing(headless::Step::setGfxMode) ||
        (headless::script.refuseWiderThan > 0 && width > headless::script.refuseWiderThan) ||
        std::count(headless::script.refusedWidths.begin(), headless::script.refusedWidths.end(),
                   width) > 0) {
        return -1;
    }
    // The X driver's window goes and comes back: it loses the focus.
    headless::script.focusLost = headless::script.focusLost || memoryScreen != nullptr;
    dropMemoryScreen();
    memoryScreen = headless::keepRecord(
        __real_create_bitmap(width, height), false, [] { return std::string("the screen"); },
        __real_destroy_bitmap);
    // screen is set even when creation failed, so it is left null rather than pointing at the
    // bitmap just freed.
    screen = memoryScreen;
    if (memoryScreen == nullptr) {
        return -1;
    }
    clear_bitmap(memoryScreen);  // as the library's own drivers do
    return 0;
}

BITMAP* __wrap_create_bitmap(int width, int height) {
    // A scripted failure returns null before any bitmap is made. The name closure gives
    // "create_bitmap 320x200" for a 320 by 200 bitmap.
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
    // keyboardPolls counts from 1: with signalledPoll 3 the signal is raised on the third poll,
    // before the real poll runs.
    if (++headless::script.keyboardPolls == headless::script.signalledPoll) {
        std::raise(headless::script.signal);
    }
    return __real_poll_keyboard();
}

int __wrap_install_sound(int, int, const char*) {
    // Every install is counted, whether or not it fails.
    ++headless::script.soundInstalls;
    return failing(headless::Step::installSound) ? -1 : 0;
}
void __wrap_remove_sound(void) {}

int __wrap_play_sample(const SAMPLE* sample, int volume, int pan, int frequency, int loop) {
    // Playing and stopping only record the call; play always reports 0. The first field tells a
    // play (true) from a stop, whose other fields are zero.
    headless::script.soundCalls.push_back({true, sample, volume, pan, frequency, loop});
    return 0;
}

void __wrap_stop_sample(const SAMPLE* sample) {
    headless::script.soundCalls.push_back({false, sample, 0, 0, 0, 0});
}

void __wrap_set_volume(int digital, int) {
    // A negative digital volume is skipped, as the library reads it as "leave unchanged". The
    // second (MIDI) volume is ignored.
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
    // The game's seed is ignored, so the real rand gives the same sequence on every run of a
    // script.
    __real_srand(headless::script.seed);
}

int __wrap_rand(void) {
    ++headless::script.randCalls;
    // Scripted rolls come out in order before the real rand, and randCalls counts both. Example:
    // rolls {4, 2} give 4, then 2, then real values.
    if (!headless::script.rolls.empty()) {
        int roll = headless::script.rolls.front();
        headless::script.rolls.pop_front();
        return roll;
    }
    return __real_rand();
}

BITMAP* __wrap_load_bitmap(const char* path, RGB* palette) {
    return headless::keepRecord(
        __real_load_bitmap(path, palette), false, [path] { return std::string(path); },
        __real_destroy_bitmap, true);
}

void __wrap_destroy_bitmap(BITMAP* bitmap) {
    // Each destroy leaves the real freeing to the ledger's answer, so a pointer it turns down is
    // never handed to the library.
    if (headless::recordDestroyed(bitmap, false)) {
        __real_destroy_bitmap(bitmap);
    }
}

SAMPLE* __wrap_load_sample(const char* path) {
    return headless::keepRecord(
        __real_load_sample(path), true, [path] { return std::string(path); }, __real_destroy_sample,
        true);
}

void __wrap_destroy_sample(SAMPLE* sample) {
    if (headless::recordDestroyed(sample, true)) {
        __real_destroy_sample(sample);
    }
}

}  // extern "C"
