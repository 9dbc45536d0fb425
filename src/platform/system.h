// The game's edges to the machine that the rest of the platform builds on: the
// library's release, the millisecond clock, the desktop's monitors and window
// manager, the tick's wake-up, input waiting in the X connection, the
// background thread's naps and the push of a finished frame to the display. system.cpp is the only
// file that uses the library's internals; the headless build swaps it for a scripted one.
#pragma once

#include <atomic>

#include "platform/monitors.h"

namespace platform {

// Whether the library running is the release the game was built for, whose
// internals system.cpp knows; read before the library starts.
bool libraryIsBuiltForRelease();
// The same for a library that calls itself `libraryId` (its allegro_id).
bool libraryIsBuiltForRelease(const char* libraryId);

// Once the library has started: lets its background thread nap with timer
// slack, fewer wake-ups, from its next run on.
void slackenBackgroundThread();
constexpr unsigned long kBackgroundSlackNs = 10000000;

// The library's digital driver whose mix the sound output carries to the
// device (sound_output.h), put in the library's list: its id, for install_sound.
int soundOutputDriverId();
// The mixer's next block of kBlockFrames frames, 16-bit signed stereo, into
// `samples`; from the sound output's thread.
void mixSoundBlock(short* samples);
// Gives the memory that start-up used and freed again back to the system, so
// that it does not stay resident for the whole game.
void returnFreeMemory();

// Elapsed real time in milliseconds on a monotonic clock, from near 0 at
// program start: clockReading() of the milliseconds since.
int clock();
// The clock's reading after `elapsedMs`: the count modulo 2^32, so that after
// about 24.8 days it runs on through the negative values, and readers compare
// readings in wrap-safe (unsigned) arithmetic.
int clockReading(long long elapsedMs);

// The monitors, the pointer, the window manager and its work area, as the X
// server tells them; false where there is no X display.
bool readDesktop(Desktop& desktop);
// Before the screen opens: puts the game's window with its top left corner at
// the point, and marks it to be shown full screen or not when the window
// manager takes it.
void prepareWindow(int x, int y, bool fullScreen);
// Once the screen is open: asks the window manager again to show the window
// full screen or not, since it forgets a window's state when the window goes
// and comes back; without one, gives the window the keyboard focus, as a
// window manager would.
void showWindowAsAsked(bool fullScreen);
// Where the window manager has put the window, once it shows it full screen:
// the point of the screen at its centre; false where it cannot tell or does
// not do so within a second.
bool fullScreenWindowCentre(int& x, int& y);
// The desktop's colour depth, as the library reads it; 0 where it cannot tell.
int desktopDepth();

// Raises the tick and wakes the frame's wait if it waits; from the timer thread.
void raiseTick(std::atomic<bool>& tick);
// Sleeps until the tick is up, then clears it. Ticks raised meanwhile count
// as one, as the flag does.
void waitForTick(std::atomic<bool>& tick);

// Takes the key and joystick events that have reached the X connection into
// the library's key and joy arrays now, rather than at the background
// thread's next pass.
void pickUpPendingInput();

// Whether the X server holds an Alt key down now, by its own modifier state:
// the library's key array lets go of every key when the window loses the
// focus, as it does when the screen opens again. False without X.
bool altKeyHeld();

// From the screen's opening to its closing, notes each loss of the keyboard
// focus (another window, a workspace switch, minimising) for the frame to
// read, and counts the presses of keys as the X server sends them; nothing
// where the library reports neither.
void watchFocusAndKeys();
void stopWatchingFocusAndKeys();
// Whether the focus was lost since the last look; the look clears it.
bool takeFocusLoss();
// Forgets the losses of the focus up to now, once the X server's events so
// far are taken in: for the game's own reopening of its screen, which takes
// the focus from the window for a moment.
void forgetFocusLoss();
// Whether the key (the library's code) went down since the last look at it,
// however briefly; its auto-repeat presses nothing more. The look clears it.
bool takeKeyPress(int code);
// The same for Enter pressed while an Alt key was down.
bool takeAltEnterPress();

// Sends the area of the screen just written to the display at once, rather
// than at the library's next pass; nothing for an empty area.
void pushScreenArea(int x, int y, int width, int height);

}  // namespace platform
