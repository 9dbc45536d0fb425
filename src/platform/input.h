// The keyboard, read at the head of each pass (controls.h), and the window's
// close button, which asks what Q asks.
#pragma once

namespace platform {

// Brings the library's key array up to date with the key events that have
// reached the display so far.
void pollInput();

// Listens for the window manager's close button on the screen just opened.
void listenForCloseButton();
// Whether the close button has been pressed since the game started.
bool closeButtonPressed();

}  // namespace platform
