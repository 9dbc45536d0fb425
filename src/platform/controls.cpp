#include "platform/controls.h"

#include <allegro.h>

#include "platform/input.h"
#include "platform/pad_devices.h"
#include "platform/system.h"

namespace platform {

namespace {

struct NamedKey {
    const char* name;
    int code;
};

// The names of single keys; letters, digits, keypad digits and function keys
// follow in runs (keyNamed).
constexpr NamedKey kKeyNames[] = {
    {"Space", KEY_SPACE},
    {"Enter", KEY_ENTER},
    {"Tab", KEY_TAB},
    {"Backspace", KEY_BACKSPACE},
    {"Insert", KEY_INSERT},
    {"Delete", KEY_DEL},
    {"Home", KEY_HOME},
    {"End", KEY_END},
    {"PageUp", KEY_PGUP},
    {"PageDown", KEY_PGDN},
    {"Left", KEY_LEFT},
    {"Right", KEY_RIGHT},
    {"Up", KEY_UP},
    {"Down", KEY_DOWN},
    {"LeftControl", KEY_LCONTROL},
    {"RightControl", KEY_RCONTROL},
    {"LeftShift", KEY_LSHIFT},
    {"RightShift", KEY_RSHIFT},
    {"Alt", KEY_ALT},
    {"AltGr", KEY_ALTGR},
    {"Pause", KEY_PAUSE},
};

// A run of keys whose codes count up with their names: a letter after the
// prefix ("A".."Z") or a number ("F1".."F12").
struct KeyRun {
    const char* prefix;
    char firstLetter;  // 0 for a run of numbers
    int firstNumber;
    int count;
    int firstCode;
};

constexpr KeyRun kKeyRuns[] = {
    {"", 'A', 0, 26, KEY_A},
    {"", 0, 0, 10, KEY_0},
    {"F", 0, 1, 12, KEY_F1},
    {"Keypad", 0, 0, 10, KEY_0_PAD},
};

std::string runName(const KeyRun& run, int offset) {
    return run.prefix + (run.firstLetter != 0
                             ? std::string(1, static_cast<char>(run.firstLetter + offset))
                             : std::to_string(run.firstNumber + offset));
}

// Where in `run` the key `name` lies, if it is one of the run's.
std::optional<int> offsetInRun(const KeyRun& run, std::string_view name) {
    const std::string_view prefix = run.prefix;
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    for (int offset = 0; offset < run.count; ++offset) {
        if (name == runName(run, offset)) {
            return offset;
        }
    }
    return std::nullopt;
}

constexpr std::size_t kPadsRoom = 8;

bool anyHeld(const std::vector<int>& codes) {
    for (int code : codes) {
        if (key[code]) {
            return true;
        }
    }
    return false;
}

// Takes every key's press, so that none is left for a later read.
bool anyPressed(const std::vector<int>& codes) {
    bool pressed = false;
    for (int code : codes) {
        pressed = platform::takeKeyPress(code) || pressed;
    }
    return pressed;
}

bool altHeld() {
    return key[KEY_ALT] || key[KEY_ALTGR];
}

// Alt+Enter switches once for each press; the latch then holds until Enter
// and Alt are both up, so that Enter repeating under a held Alt neither
// switches again nor starts a game. The window that the switch opens has lost
// the Alt still held from the key array; the X server's own state has not.
void readScreenSwitch(Controls& controls) {
    controls.switchScreenPressed = platform::takeAltEnterPress() && !controls.showSwitchLatch;
    controls.showSwitchLatch = (controls.switchScreenPressed || controls.showSwitchLatch) &&
                               (key[KEY_ENTER] || altHeld() || platform::altKeyHeld());
}

// Select held a second ends the program; a shorter press does nothing.
bool selectHeldLongEnough(Controls& controls, bool selectHeld) {
    if (!selectHeld) {
        controls.selectHeld = false;
        return false;
    }
    const int now = platform::clock();
    if (!controls.selectHeld) {
        controls.selectHeld = true;
        controls.selectDownAtMs = now;
    }
    // Wrap-safe, as the clock's readings are.
    return static_cast<unsigned>(now) - static_cast<unsigned>(controls.selectDownAtMs) >=
           static_cast<unsigned>(kSelectQuitMs);
}

}  // namespace

ControlMap defaultControlMap() {
    return {{KEY_LCONTROL}, {KEY_LEFT}, {KEY_RIGHT}, {KEY_P, KEY_PAUSE}, defaultPadButtons()};
}

void startControls(Controls& controls) {
    controls.pads.clear();
    // Room for a few pads, so that a frame plugging one in moves none.
    controls.pads.reserve(kPadsRoom);
    platform::watchPads(controls.pads);
}

void stopControls(Controls& controls) {
    platform::stopWatchingPads();
    controls.pads.clear();
}

void readControls(Controls& controls) {
    pollInput();
    controls.padLost = platform::updatePads(controls.pads);
    PadIntents pads;
    for (Pad& pad : controls.pads) {
        const PadIntents one = takePadIntents(pad, controls.map.buttons);
        pads.left = pads.left || one.left;
        pads.right = pads.right || one.right;
        pads.fire = pads.fire || one.fire;
        pads.select = pads.select || one.select;
        pads.pausePressed = pads.pausePressed || one.pausePressed;
    }
    readScreenSwitch(controls);
    controls.steerLeft = anyHeld(controls.map.leftKeys) || pads.left;
    controls.steerRight = anyHeld(controls.map.rightKeys) || pads.right;
    controls.fireHeld = anyHeld(controls.map.fireKeys) || pads.fire;
    controls.start = (key[KEY_ENTER] && !altHeld() && !controls.showSwitchLatch) || pads.fire;
    controls.quit = key[KEY_Q] || key[KEY_X] || closeButtonPressed() ||
                    selectHeldLongEnough(controls, pads.select);
    controls.pausePressed = anyPressed(controls.map.pauseKeys) || pads.pausePressed;
    controls.mutePressed = platform::takeKeyPress(KEY_M);
}

std::optional<int> keyNamed(std::string_view name) {
    for (const NamedKey& named : kKeyNames) {
        if (name == named.name) {
            return named.code;
        }
    }
    for (const KeyRun& run : kKeyRuns) {
        if (const std::optional<int> offset = offsetInRun(run, name)) {
            return run.firstCode + *offset;
        }
    }
    return std::nullopt;
}

std::string keyName(int code) {
    for (const NamedKey& named : kKeyNames) {
        if (code == named.code) {
            return named.name;
        }
    }
    for (const KeyRun& run : kKeyRuns) {
        const int offset = code - run.firstCode;
        if (offset >= 0 && offset < run.count) {
            return runName(run, offset);
        }
    }
    return "?";
}

std::vector<std::string> keyNameList() {
    std::vector<std::string> names;
    for (const KeyRun& run : kKeyRuns) {
        names.push_back(runName(run, 0) + " to " + runName(run, run.count - 1));
    }
    for (const NamedKey& named : kKeyNames) {
        names.emplace_back(named.name);
    }
    return names;
}

}  // namespace platform
