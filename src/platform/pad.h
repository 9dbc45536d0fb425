// A pad as Linux's joystick interface shows it: each axis and button known by
// its input code (south, start, the D-pad, the left stick, ...), since their
// numbers differ between pads and drivers, and what the player asks with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Buttons that fire, and buttons that pause, by input code.
struct PadButtons {
    std::vector<std::uint16_t> fire;
    std::vector<std::uint16_t> pause;
};

// The buttons the game gives a meaning to unless the player's choices say
// otherwise: south fires and starts, start pauses.
PadButtons defaultPadButtons();

struct Pad {
    int id = 0;                              // the device's own, to tell the pads apart
    std::vector<std::uint8_t> axisCodes;     // the input code of each axis, by number
    std::vector<std::uint16_t> buttonCodes;  // of each button
    std::vector<int> axes;                   // each axis' value, -32767..32767
    std::vector<bool> buttons;               // each button held
    std::vector<bool> pressed;               // each button gone down since the last look
    bool gamepad = false;                    // gives gamepad codes; else the first stick and button
};

// A device with these maps, at rest.
Pad padWithMaps(int id, std::vector<std::uint8_t> axisCodes,
                std::vector<std::uint16_t> buttonCodes);

// Whether the device plays: it has a button and a way to steer. Motion
// sensors (no buttons) and keyboards that show up as joysticks do not.
bool plays(const Pad& pad);

// An event of the interface: a button (`axis` false) or axis number going to
// `value`; `initial` for the state the device reports on opening, which
// presses nothing.
void applyPadEvent(Pad& pad, bool axis, int number, int value, bool initial);

// What the player asks with one pad now.
struct PadIntents {
    bool left = false;
    bool right = false;
    bool fire = false;
    bool select = false;        // held: a second of it quits
    bool pausePressed = false;  // since the last look
};

// Reads the pad's intents and forgets its presses.
PadIntents takePadIntents(Pad& pad, const PadButtons& buttons);

// The stick's position on the library's scale, -128..128, of an axis value.
int stickPosition(int value);
// The smallest axis value whose position is `position`: the way back, for
// scripts that hold the stick at a position.
int stickValue(int position);
// A stick steers when it is past this position either way.
constexpr int kStickThreshold = 90;

// The input code of a pad button's name ("South", "Start", ...); empty for
// any other name.
std::optional<std::uint16_t> padButtonNamed(std::string_view name);
// The name of a button code, for messages; "?" for one without.
std::string padButtonName(std::uint16_t code);
// Every name padButtonNamed knows, for the help.
std::vector<std::string> padButtonNameList();

}  // namespace platform
