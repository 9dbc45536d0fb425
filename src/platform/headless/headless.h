// The headless platform: the game without a display, a sound card or a timer,
// for the tests and the tools. It is one seam, taken at link time: a build
// links this folder's library in place of src/platform/system.cpp, and it
// brings its scripted system file (system.cpp) and its wraps of the library's
// calls (wraps.cpp) with it. This is how the caller scripts and observes them.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/monitors.h"

struct SAMPLE;

namespace headless {

// Room for every key code of the library (KEY_MAX).
constexpr int kKeyCodes = 128;

// A start-up step of the library that can be made to fail.
enum class Step {
    none,
    allegroInit,
    installKeyboard,
    installTimer,
    setGfxMode,
    createBitmap,
    installSound,
    installIntEx,
};

struct SoundCall {
    bool started;  // play_sample, or stop_sample when false
    const SAMPLE* sample;
    int volume;
    int pan;
    int frequency;
    int loop;
};

// A key that goes down or up in the X connection, taken into the key array
// when the game next picks its input up.
struct KeyEvent {
    int code;
    bool down;
};

// A pad plugged in, as the joystick interface would show it: each axis' and
// button's input code and its state now. Changes show as the pad's events at
// the game's next read; a pad taken out of the script is unplugged.
struct ScriptedPad {
    int id = 0;
    std::vector<std::uint8_t> axisCodes;
    std::vector<std::uint16_t> buttonCodes;
    std::vector<int> axes;      // -32767..32767
    std::vector<bool> buttons;  // held
};

struct GfxModeCall {
    int card;
    int width;
    int height;
    int depth;  // the colour depth set at the call
};

// The screen's window as start-up prepares it for the window manager.
struct WindowRequest {
    int x;
    int y;
    bool fullScreen;
};

// The sound device as the sound output's thread meets it (platform/pcm_device.h):
// each call takes the next scripted answer, or the one that means all went well.
struct ScriptedPcm {
    std::deque<int> opens;           // 0 opens; a negative error fails; empty: opens
    std::deque<long> waits;          // frames of room, 0 none yet, or an error; empty: a block
    std::deque<long> writes;         // frames taken or an error; empty: all of them
    std::deque<int> prepares;        // empty: 0
    std::deque<int> resumes;         // empty: 0
    std::vector<std::string> calls;  // "open", "wait", "write N", "prepare", "resume", "close",
                                     // and the server's stream's "open stream", "look",
                                     // "close stream"
    int openDevices = 0;             // opened and not yet closed
    int mixedBlocks = 0;             // blocks the thread asked of the mixer
    // A sound server's stream (platform/server_stream.h), tried before
    // the device: whether a server answers each try (empty: none does, and
    // the try is not noted), and what each look at an open one finds.
    std::deque<bool> streamOpens{};
    std::deque<bool> streamLooks{};  // true: lost; empty: still carrying the mix
    int openStreams = 0;
};

struct Script {
    unsigned seed = 1;      // what srand receives in place of the time
    int clockMs = 0;        // what the game's clock reads
    std::deque<int> rolls;  // results for the next rand() calls; real rand() when empty
    Step failing = Step::none;
    std::vector<SoundCall> soundCalls;
    int soundInstalls = 0;              // install_sound calls
    int mixerVolume = -1;               // the last set_volume's digital volume; -1 before any
    int voiceScale = 1;                 // the last set_volume_per_voice; the library starts at 1
    std::vector<std::string> messages;  // allegro_message texts
    int randCalls = 0;
    bool echoMessages = true;  // also print allegro_message texts to stderr
    // A signal raised in the game's process, as one sent from outside arrives:
    // during a start-up step, or during a keyboard poll (counted from 1).
    int signal = 0;
    Step signalledStep = Step::none;
    int signalledPoll = 0;
    int keyboardPolls = 0;
    // The desktop that the platform file reports: no monitors where there is
    // no X display, as on the headless driver itself; depth 0 where it cannot tell.
    platform::Desktop desktop;
    int desktopDepth = 0;
    // The monitor a window manager shows the full-screen window on; -1: the
    // one whose corner the window was put at.
    int fullScreenOn = -1;
    std::vector<WindowRequest> windowRequests;  // every window prepared
    std::vector<bool> fullScreenAsks;           // every window shown: full screen or not
    int refuseWiderThan = 0;                    // set_gfx_mode fails for wider screens; 0: none
    std::vector<int> refusedWidths;             // and for screens of these widths
    std::vector<GfxModeCall> gfxModeCalls;      // every set_gfx_mode but GFX_TEXT
    bool wrongLibraryRelease = false;           // the library is not the one built for
    std::vector<KeyEvent> keysArriving;         // for the next input pick-up
    bool altKeyHeld = false;                    // by the X server's own modifier state
    // Presses as the X driver's key hook counts them, by key code, until taken.
    std::array<bool, kKeyCodes> keysPressed{};
    bool altEnterPressed = false;
    std::array<bool, kKeyCodes> keysSeen{};  // the key array at the last pick-up
    std::vector<ScriptedPad> pads;
    bool watchingPads = false;
    // The keyboard focus gone to another window since the game last looked;
    // seen only while the game watches the focus (from start-up to shutdown).
    bool focusLost = false;
    bool watchingFocus = false;
    // The order of the platform's steps: each step's number in one count, at
    // its last time, 0 before its first.
    int steps = 0;
    int tickTakenStep = 0;
    int inputPickedUpStep = 0;
    int shownStep = 0;
    ScriptedPcm pcm;
};

extern Script script;

// A fresh script and resource ledger; the memory screen, if any, stays until
// the library shuts down.
void reset();

// The design's first joystick, plugged in as pad 0 where it is not yet: its
// stick across (axis 0), button 0 south, and D-pad buttons left and right for
// the library's digital flags. Holds it as the replay's input names do.
ScriptedPad& firstJoystick();
void holdFirstJoystick(int stickPosition, bool left, bool right, bool button);

}  // namespace headless
