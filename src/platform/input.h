// The keyboard and the joystick, read by the frame that acts on them, and the
// window's close button, which asks what Q asks.
#pragma once

namespace platform {

// Brings the library's key and joy arrays up to date: the key events that
// have reached the display so far, and the joystick's state.
void pollInput();

// Listens for the window manager's close button on the screen just opened.
void listenForCloseButton();
// Whether the close button has been pressed since the game started.
bool closeButtonPressed();

}  // namespace platform
