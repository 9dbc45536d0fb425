/*
 * Turns a start-up failure code into its message and reports it. failureMessage finds the code in
 * a table; an entry with a reason gets one appended after a colon, the library's error text when
 * it has any, else the entry's own. reportStartupFailure leaves the graphics mode, shows that
 * message in the library's box and shuts the library down, except when the library itself failed,
 * where the message goes to standard error.
 */
#include "game/failure.h"

#include <allegro.h>

#include <cstdio>

namespace {

struct FailureText {
    int code;
    const char* text;
    // Appended after a colon: the library's own explanation when it gives
    // one, this otherwise; nullptr for a message that stands alone.
    const char* usualReason;
};

constexpr FailureText kFailureTexts[] = {
    {kGraphicMissing, "Error 40: Graphic missing from library.", nullptr},
    {kSoundMissing, "Error 15: Missing sound sample(s).", nullptr},
    {kLibraryFailed, "Error 60: The game library could not start (allegro_init)",
     "no display could be opened"},
    {kKeyboardFailed, "Error 61: The keyboard could not be installed (install_keyboard)",
     "no keyboard driver"},
    {kTimerFailed, "Error 62: The timer could not be installed (install_timer)", "no timer driver"},
    {kScreenFailed,
     "Error 63: The 640 x 480 full-screen display could not be opened (set_gfx_mode)",
     "no graphics driver offers that mode"},
    {kBackBufferFailed, "Error 64: No memory for the back buffer (create_bitmap).", nullptr},
    {kTimerTickFailed, "Error 65: The 60 Hz timer could not be started (install_int_ex)",
     "no timer slot free"},
    {kOutOfMemory, "Error 66: Out of memory while building the game.", nullptr},
};

// Shared by every composed message: each call that appends a reason overwrites it, so its text
// lasts only until the next such call; snprintf cuts longer text at 511 characters.
char messageBuffer[512];

}  // namespace

const char* failureMessage(int code) {
    for (const FailureText& entry : kFailureTexts) {
        if (entry.code != code) {
            continue;
        }
        if (entry.usualReason == nullptr) {
            return entry.text;
        }
        // The entry's own reason is used only when the library has left no error text.
        const char* reason = allegro_error[0] != '\0' ? allegro_error : entry.usualReason;
        std::snprintf(messageBuffer, sizeof messageBuffer, "%s: %s.", entry.text, reason);
        return messageBuffer;
    }
    // An unknown code gives an empty message, for which reportStartupFailure opens no box.
    return "";
}

void reportStartupFailure(int code) {
    const char* message = failureMessage(code);
    if (code == kLibraryFailed) {
        // Without the library there is neither a screen to leave nor a message box.
        std::fprintf(stderr, "%s\n", message);
        return;
    }
    // The graphics mode is left before any message box is shown.
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    if (message[0] != '\0') {
        allegro_message("%s\n", message);
    }
    // Shuts the library down whether or not a message was shown.
    allegro_exit();
}
