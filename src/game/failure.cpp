#include "game/failure.h"

#include <allegro.h>

#include <cstdio>

namespace {

struct FailureText {
    int code;
    const char* text;
    bool withLibraryError;  // append the library's own explanation
};

constexpr FailureText kFailureTexts[] = {
    {kGraphicMissing, "Error 40: Graphic missing from library.", false},
    {kSoundMissing, "Error 15: Missing sound sample(s).", false},
    {kLibraryFailed, "Error 60: The game library could not start (allegro_init)", true},
    {kKeyboardFailed, "Error 61: The keyboard could not be installed (install_keyboard)", true},
    {kTimerFailed, "Error 62: The timer could not be installed (install_timer)", true},
    {kScreenFailed, "Error 63: The 640 x 480 full-screen display could not be opened (set_gfx_mode)",
     true},
    {kBackBufferFailed, "Error 64: No memory for the back buffer (create_bitmap)", false},
    {kTimerTickFailed, "Error 65: The 60 Hz timer could not be started (install_int_ex)", true},
    {kOutOfMemory, "Error 66: Out of memory while building the game.", false},
};

char messageBuffer[512];

}  // namespace

const char* failureMessage(int code) {
    for (const FailureText& entry : kFailureTexts) {
        if (entry.code != code) {
            continue;
        }
        if (!entry.withLibraryError) {
            return entry.text;
        }
        const char* reason = allegro_error[0] != '\0' ? allegro_error : "no reason given";
        std::snprintf(messageBuffer, sizeof messageBuffer, "%s: %s.", entry.text, reason);
        return messageBuffer;
    }
    return "";
}

void reportStartupFailure(int code) {
    const char* message = failureMessage(code);
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    if (message[0] != '\0') {
        allegro_message("%s\n", message);
    }
    allegro_exit();
}
