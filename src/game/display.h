// The screen: start-up opens it at the desktop's own size, and the frame end
// shows the back buffer on it, enlarged to fill it (see enlargement.h).
#pragma once

// Opens the screen: full screen at the desktop's size and colour depth, so
// the monitor keeps its mode; full screen at 640 x 480 where the desktop's size
// is unknown or no bigger; else a 640 x 480 window. False when none opens.
// Leaves the colour depth at 16 for every bitmap made or loaded after it.
bool openDisplay();
// The frame end's copy of the back buffer to the screen.
void showFrame();
// Gives back what showing the frames holds.
void closeDisplay();
