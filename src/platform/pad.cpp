/*
 * Turns a joystick device's numbered axes and buttons into the player's steering, fire, select and
 * pause, going by each one's input code. padWithMaps builds a pad at rest and decides whether it
 * gives gamepad codes. applyPadEvent then stores each event and marks presses that are not part of
 * the opening report, and takePadIntents reads the pad and clears those presses, so the two share
 * the pressed flags. A pad without gamepad codes falls back to its first axis and first button.
 * The name table maps the players' button names to codes both ways.
 */
#include "platform/pad.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

constexpr int kAxisLargest = 32767;  // the interface's axis values run -32767..32767
constexpr int kStickLargest = 128;   // the library's stick positions run -128..128

struct NamedButton {
    const char* name;
    std::uint16_t code;
};

// The names the player's choices give the buttons.
constexpr NamedButton kButtonNames[] = {
    {"South", BTN_SOUTH},       {"East", BTN_EAST},        {"North", BTN_NORTH},
    {"West", BTN_WEST},         {"LeftShoulder", BTN_TL},  {"RightShoulder", BTN_TR},
    {"LeftTrigger", BTN_TL2},   {"RightTrigger", BTN_TR2}, {"Select", BTN_SELECT},
    {"Start", BTN_START},       {"Mode", BTN_MODE},        {"LeftStick", BTN_THUMBL},
    {"RightStick", BTN_THUMBR},
};

// BTN_GAMEPAD to BTN_THUMBR is the face, shoulder and stick-button range; the D-pad buttons lie
// elsewhere, so they are checked on their own. One such code makes the whole device a gamepad.
bool isGamepadCode(std::uint16_t code) {
    return (code >= BTN_GAMEPAD && code <= BTN_THUMBR) ||
           (code >= BTN_DPAD_UP && code <= BTN_DPAD_RIGHT);
}

// Axes that steer: the left stick across and the D-pad as a hat. A generic
// pad steers with its first axis too, as the first stick's.
bool steersWithAxis(const Pad& pad, std::size_t number) {
    const std::uint8_t code = pad.axisCodes[number];
    if (code == ABS_X || code == ABS_HAT0X) {
        return true;
    }
    // Codes up to ABS_RZ are the stick axes; a generic pad steers with axis 0 only.
    return !pad.gamepad && number == 0 && code <= ABS_RZ;
}

bool contains(const std::vector<std::uint16_t>& codes, std::uint16_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool firesWithButton(const Pad& pad, const PadButtons& buttons, std::size_t number) {
    // On a generic pad only button 0 fires, whatever the fire list holds.
    return pad.gamepad ? contains(buttons.fire, pad.buttonCodes[number]) : number == 0;
}

}  // namespace

PadButtons defaultPadButtons() {
    return {{BTN_SOUTH}, {BTN_START}};
}

Pad padWithMaps(int id, std::vector<std::uint8_t> axisCodes,
                std::vector<std::uint16_t> buttonCodes) {
    Pad pad;
    pad.id = id;
    // Value vectors are sized from the maps, so an axis or button number indexes all of them
    // alike.
    pad.axes.assign(axisCodes.size(), 0);
    pad.buttons.assign(buttonCodes.size(), false);
    pad.pressed.assign(buttonCodes.size(), false);
    pad.gamepad = std::any_of(buttonCodes.begin(), buttonCodes.end(), isGamepadCode);
    // The maps are moved only after any_of has read buttonCodes; moving first would leave it
    // empty.
    pad.axisCodes = std::move(axisCodes);
    pad.buttonCodes = std::move(buttonCodes);
    return pad;
}

bool plays(const Pad& pad) {
    if (pad.buttonCodes.empty()) {
        return false;
    }
    for (std::size_t number = 0; number < pad.axisCodes.size(); ++number) {
        if (steersWithAxis(pad, number)) {
            return true;
        }
    }
    // A pad with no steering axis still plays when it has left or right D-pad buttons.
    return contains(pad.buttonCodes, BTN_DPAD_LEFT) || contains(pad.buttonCodes, BTN_DPAD_RIGHT);
}

void applyPadEvent(Pad& pad, bool axis, int number, int value, bool initial) {
    // Negative numbers, and numbers past the maps, are dropped.
    if (number < 0) {
        return;
    }
    const auto index = static_cast<std::size_t>(number);
    if (axis) {
        if (index < pad.axes.size()) {
            pad.axes[index] = value;
        }
        return;
    }
    if (index < pad.buttons.size()) {
        const bool down = value != 0;
        // A press is only an up-to-down change outside the opening report, so a button already
        // held when the pad is plugged in fires nothing, and repeated down events press only once.
        if (down && !pad.buttons[index] && !initial) {
            pad.pressed[index] = true;
        }
        pad.buttons[index] = down;
    }
}

PadIntents takePadIntents(Pad& pad, const PadButtons& buttons) {
    PadIntents intents;
    for (std::size_t number = 0; number < pad.axes.size(); ++number) {
        if (steersWithAxis(pad, number)) {
            // Example: axis value -30000 gives position -117, past -90, so left.
            const int position = stickPosition(pad.axes[number]);
            intents.left = intents.left || position < -kStickThreshold;
            intents.right = intents.right || position > kStickThreshold;
        }
    }
    for (std::size_t number = 0; number < pad.buttons.size(); ++number) {
        const std::uint16_t code = pad.buttonCodes[number];
        const bool held = pad.buttons[number];
        // A press shorter than a frame still counts once.
        const bool heldOrPressed = held || pad.pressed[number];
        intents.left = intents.left || (held && code == BTN_DPAD_LEFT);
        intents.right = intents.right || (held && code == BTN_DPAD_RIGHT);
        intents.fire = intents.fire || (heldOrPressed && firesWithButton(pad, buttons, number));
        intents.select = intents.select || (held && code == BTN_SELECT);
        // Pause needs a fresh press on a gamepad, so holding start pauses once.
        intents.pausePressed = intents.pausePressed || (pad.pressed[number] && pad.gamepad &&
                                                        contains(buttons.pause, code));
        // Presses are cleared on every look, so each counts in one look only.
        pad.pressed[number] = false;
    }
    return intents;
}

int stickPosition(int value) {
    // The division truncates toward zero: 32767 gives 128, 16384 gives 64, and -255 gives 0. The
    // largest product, 32767 × 128, fits an int.
    return value * kStickLargest / kAxisLargest;
}

int stickValue(int position) {
    // Rounds up so the result is the smallest value that maps back: position 90 gives (2949030 +
    // 127) / 128 = 23040, and stickPosition(23040) is 90 while 23039 gives 89. Negative positions
    // mirror this.
    const int magnitude = (std::abs(position) * kAxisLargest + kStickLargest - 1) / kStickLargest;
    return position < 0 ? -magnitude : magnitude;
}

std::optional<std::uint16_t> padButtonNamed(std::string_view name) {
    for (const NamedButton& button : kButtonNames) {
        // Names match exactly, case included; the first entry that matches wins.
        if (name == button.name) {
            return button.code;
        }
    }
    return std::nullopt;
}

std::string padButtonName(std::uint16_t code) {
    for (const NamedButton& button : kButtonNames) {
        if (code == button.code) {
            return button.name;
        }
    }
    // The D-pad codes, among others, have no name here and give "?".
    return "?";
}

// In the table's order.
std::vector<std::string> padButtonNameList() {
    std::vector<std::string> names;
    for (const NamedButton& button : kButtonNames) {
        names.emplace_back(button.name);
    }
    return names;
}

}  // namespace platform
