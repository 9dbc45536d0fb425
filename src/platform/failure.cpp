/*
 * Builds the text shown when start-up fails. Each code maps to a fixed line in kFailureTexts.
 * Codes 40 and 15 can carry a note written earlier by noteUnloadableFile or noteNoSoundDevice, and
 * only the first note counts until clearFailureNote empties it. failureMessage composes any longer
 * message in one shared buffer, so each call overwrites the text the previous call returned.
 * reportStartupFailure prints to stderr when the library cannot be used, and otherwise leaves the
 * graphics mode, shows a message box and shuts the library down.
 */
#include "platform/failure.h"

#include <allegro.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform {

namespace {

struct FailureText {
    int code;
    const char* text;
    // Appended after a colon: the library's own explanation when it gives
    // one, this otherwise; nullptr for a message that stands alone.
    const char* usualReason;
};

// For example, kTimerFailed with allegro_error empty becomes "Error 62: The timer could not be
// installed (install_timer): no timer driver."
constexpr FailureText kFailureTexts[] = {
    {kGraphicMissing, "Error 40: Graphic missing from library.", nullptr},
    {kSoundMissing, "Error 15: Missing sound sample(s).", nullptr},
    {kLibraryFailed, "Error 60: The game library could not start (allegro_init)",
     "no display could be opened"},
    {kKeyboardFailed, "Error 61: The keyboard could not be installed (install_keyboard)",
     "no keyboard driver"},
    {kTimerFailed, "Error 62: The timer could not be installed (install_timer)", "no timer driver"},
    {kScreenFailed,
     "Error 63: No display could be opened, full screen or a 640 x 480 window (set_gfx_mode)",
     "no graphics driver offers one"},
    {kBackBufferFailed, "Error 64: No memory for the back buffer (create_bitmap).", nullptr},
    {kTimerTickFailed, "Error 65: The 60 Hz timer could not be started (install_int_ex)",
     "no timer slot free"},
    {kOutOfMemory, "Error 66: Out of memory while building the game.", nullptr},
    {kWrongLibraryRelease,
     "Error 68: The game library installed is not the release " ALLEGRO_VERSION_STR
     " that the game was built for: reinstall the game, or build it again on the library "
     "installed.",
     nullptr},
};

constexpr const char* kPlaceAdvice =
    "The game must run in its data directory, the one that holds sprites, font and sound, "
    "or be started with the command quasarkin.";
constexpr const char* kRestoreAdvice =
    "Reinstalling the game restores its files; it must run in its data directory, or be "
    "started with the command quasarkin.";

struct ProblemText {
    FileProblem problem;
    const char* reason;
    const char* advice;
};

constexpr ProblemText kProblemTexts[] = {
    {FileProblem::missing, "there is no such file", kPlaceAdvice},
    {FileProblem::unreadable, "it cannot be read", kPlaceAdvice},
    {FileProblem::notAFile, "it is not a regular file", kPlaceAdvice},
    {FileProblem::damagedPicture, "it is damaged, or not a picture the game can use",
     kRestoreAdvice},
    {FileProblem::damagedSound, "it is damaged, or not a sound the game can play", kRestoreAdvice},
    {FileProblem::refusedByLibrary, "the library could not load it", kRestoreAdvice},
};

// The library's message box takes up to 4096 bytes in all.
char note[4096 - 128];
// failureMessage returns a pointer into this buffer, so the text stays valid only until the next
// call that composes a message.
char messageBuffer[4096];

// Cut to the room there is.
void keepNote(const std::string& text) {
    // copy returns how many characters it wrote, at most sizeof note - 1 (3967), so the terminator
    // always fits and a longer text is cut there.
    note[text.copy(note, sizeof note - 1)] = '\0';
}

}  // namespace

void clearFailureNote() {
    note[0] = '\0';
}

void noteUnloadableFile(const char* path, FileProblem problem, int error) {
    // A note is already kept, so this failure comes after the first one and is dropped.
    if (note[0] != '\0') {
        return;
    }
    // The first row is the fallback when no row matches the problem.
    const ProblemText* text = &kProblemTexts[0];
    for (const ProblemText& row : kProblemTexts) {
        if (row.problem == problem) {
            text = &row;
        }
    }
    std::string where;
    char directory[4096];
    // getcwd fails when the path does not fit the 4096 bytes or cannot be read, and errno is read
    // straight after so that no other call replaces it.
    if (getcwd(directory, sizeof directory) != nullptr) {
        where = std::string("the directory ") + directory;
    } else {
        where = std::string("the working directory, whose path cannot be read (") +
                std::strerror(errno) + ")";
    }
    std::string reason = text->reason;
    // An error of 0 means no system error number was given, so no strerror text is added.
    if (error != 0) {
        reason += std::string(" (") + std::strerror(error) + ")";
    }
    keepNote("Could not load \"" + std::string(path) + "\" from " + where + ": " + reason + ". " +
             text->advice);
}

void noteNoSoundDevice() {
    if (note[0] != '\0') {
        return;
    }
    keepNote(std::string("No sound device could be opened: ") +
             (allegro_error[0] != '\0' ? allegro_error : "the library gave no reason") +
             ". Check that a sound device is connected and that no other program holds it, "
             "or start the game with --nosound to play without sound.");
}

const char* failureMessage(int code) {
    for (const FailureText& entry : kFailureTexts) {
        if (entry.code != code) {
            continue;
        }
        // The note is kept 128 bytes short of this buffer, so the fixed first line and the newline
        // still fit in front of it.
        if ((code == kGraphicMissing || code == kSoundMissing) && note[0] != '\0') {
            std::snprintf(messageBuffer, sizeof messageBuffer, "%s\n%s", entry.text, note);
            return messageBuffer;
        }
        if (entry.usualReason == nullptr) {
            return entry.text;
        }
        const char* reason = allegro_error[0] != '\0' ? allegro_error : entry.usualReason;
        std::snprintf(messageBuffer, sizeof messageBuffer, "%s: %s.", entry.text, reason);
        return messageBuffer;
    }
    // Codes not in the table, such as kSignalDuringStartUp (67), get an empty message, and
    // reportStartupFailure then shows no box.
    return "";
}

void reportStartupFailure(int code) {
    const char* message = failureMessage(code);
    if (code == kLibraryFailed || code == kWrongLibraryRelease) {
        // Without the library there is neither a screen to leave nor a message box.
        std::fprintf(stderr, "%s\n", message);
        return;
    }
    // Text mode is restored before the message box appears.
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    if (message[0] != '\0') {
        allegro_message("%s\n", message);
    }
    // This runs even when no message was shown, so the library is always shut down on this path.
    allegro_exit();
}

}  // namespace platform
