// Start-up failures: thrown as a plain integer code, reported once in main.
#pragma once

constexpr int kGraphicMissing = 40;
constexpr int kSoundMissing = 15;
constexpr int kLibraryFailed = 60;
constexpr int kKeyboardFailed = 61;
constexpr int kTimerFailed = 62;
constexpr int kScreenFailed = 63;
constexpr int kBackBufferFailed = 64;
constexpr int kTimerTickFailed = 65;
constexpr int kOutOfMemory = 66;

// The message for a code, with the library's own error text where it has one;
// empty for a code we do not know.
const char* failureMessage(int code);

// Leaves the graphics mode, shows the code's message and shuts the library down.
void reportStartupFailure(int code);
