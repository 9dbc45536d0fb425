// The screen: start-up opens it at the desktop's own size, and the frame end
// shows the back buffer on it, enlarged to fill it (see enlargement.h).
#pragma once

#include "platform/enlargement.h"

struct BITMAP;

// The depth of the picture and of every bitmap the game makes or loads.
constexpr int kPictureDepth = 16;

// Opens the screen for a picture of the given size: full screen at the
// desktop's size and colour depth, so the monitor keeps its mode; full screen
// at the picture's size where the desktop's size is unknown or no bigger; else
// a window of the picture's size. False when none opens. Plans how the picture
// fills the screen, and leaves the colour depth at the picture's.
bool openDisplay(int pictureWidth, int pictureHeight, Enlargement& plan);
// The frame end's copy of the picture to the screen, pushed to the display at once.
void showFrame(BITMAP* picture, Enlargement& plan);
// Gives back what showing the frames holds.
void closeDisplay(Enlargement& plan);
