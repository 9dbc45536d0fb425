// The keyboard and the joystick, read by the frame that acts on them.
#pragma once

// Brings the library's key and joy arrays up to date: the key events that
// have reached the display so far, and the joystick's state.
void pollInput();
