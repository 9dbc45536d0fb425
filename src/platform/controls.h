// What the player asks of the game, from the keyboard and every pad: read once
// a frame, at the head of the pass, into one record that the frames act on.
// A key, a button or a binding is a row here, not a test in a frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pad.h"

namespace platform {

// Which keys and pad buttons do what: the game's own, or the player's choices.
struct ControlMap {
    std::vector<int> fireKeys;
    std::vector<int> leftKeys;
    std::vector<int> rightKeys;
    std::vector<int> pauseKeys;
    PadButtons buttons;
};

// Left Control fires, the arrows steer, P and Pause pause; south and start.
ControlMap defaultControlMap();

// Select held this long ends the program, as Q does.
constexpr int kSelectQuitMs = 1000;

struct Controls {
    ControlMap map = defaultControlMap();

    // The player's intents, as the last read saw them. Held: for as long as a
    // key or button is down. Pressed: once for each press since the read
    // before, however short.
    bool steerLeft = false;
    bool steerRight = false;
    bool fireHeld = false;
    bool start = false;  // a game from the attract sequence
    bool quit = false;
    bool pausePressed = false;
    bool mutePressed = false;
    bool switchScreenPressed = false;  // Alt+Enter: full screen or a window
    bool padLost = false;              // a pad that played went away: a pause, as for the focus

    // Kept from one read to the next.
    bool showSwitchLatch = false;  // Enter or Alt held since Alt+Enter last switched
    bool selectHeld = false;
    int selectDownAtMs = 0;  // clock reading when Select went down
    std::vector<Pad> pads;   // those plugged in that play
};

// From start-up to shutdown: the pads plugged in now and later.
void startControls(Controls& controls);
void stopControls(Controls& controls);

// Reads the keyboard, the window's close button and every pad into the intents.
void readControls(Controls& controls);

// The library's key code of a key's name as the player's choices write it
// ("LeftControl", "Space", "A", ...); empty for any other name.
std::optional<int> keyNamed(std::string_view name);
// The name of a key code, for messages; "?" for one without.
std::string keyName(int code);
// Every name keyNamed knows, for the help: a run as its ends ("A to Z").
std::vector<std::string> keyNameList();

}  // namespace platform
