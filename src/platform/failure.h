// Start-up failures: thrown as a plain integer code, reported once by the
// handler in runProgram() (src/game/program.cpp).
#pragma once

namespace platform {

constexpr int kGraphicMissing = 40;
constexpr int kSoundMissing = 15;
constexpr int kLibraryFailed = 60;
constexpr int kKeyboardFailed = 61;
constexpr int kTimerFailed = 62;
constexpr int kScreenFailed = 63;
constexpr int kBackBufferFailed = 64;
constexpr int kTimerTickFailed = 65;
constexpr int kOutOfMemory = 66;
// No failure: a signal to end came during start-up. Reported by no message.
constexpr int kSignalDuringStartUp = 67;
constexpr int kWrongLibraryRelease = 68;

// Why an asset file could not be loaded.
enum class FileProblem {
    missing,
    unreadable,  // with the system's error number
    notAFile,
    damagedPicture,
    damagedSound,
    refusedByLibrary,
};

// What went wrong, noted where it happens, for the line below the message of
// code 40 or 15. Only the first note after clearFailureNote counts: start-up
// stops at the first failure, but tests a group of files after all of them.
void clearFailureNote();
// The path as the game asked for it; the working directory is noted with it.
void noteUnloadableFile(const char* path, FileProblem problem, int error = 0);
// The library's reason, allegro_error, is noted with it.
void noteNoSoundDevice();

// The message for a code: for 40 and 15 their fixed first line and the note
// below it; for the others one line, with the library's own error text where
// it has one; empty for a code we do not know.
const char* failureMessage(int code);

// Leaves the graphics mode, shows the code's message and shuts the library down.
void reportStartupFailure(int code);

}  // namespace platform
