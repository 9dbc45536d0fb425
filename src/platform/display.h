// The screen: start-up opens it full screen on one monitor or as a window, the
// frame end shows the back buffer on it, enlarged to fill it (see
// enlargement.h), and Alt+Enter opens it again the other way.
#pragma once

#include "platform/enlargement.h"

struct BITMAP;

namespace platform {

// The depth of the picture and of every bitmap the game makes or loads.
constexpr int kPictureDepth = 16;

// Opens the screen for a picture of the given size, at the desktop's colour
// depth so that nothing converts it twice, and never by changing a monitor's
// mode or taking the keyboard or the pointer. Full screen: a window the size
// of one monitor, which the window manager is asked to show full screen (the
// primary monitor, else the one under the pointer, until it places it); a
// window at the largest whole-number `scale` that fits the monitor's work area
// (0: the largest). A window of the picture's size where the monitor is
// smaller than the picture or unknown. False when none opens. Called again,
// it opens the screen anew; the picture's bitmaps and the sound are not
// touched. Plans how the picture fills the screen, and leaves the colour
// depth at the picture's.
bool openDisplay(int pictureWidth, int pictureHeight, bool fullScreen, int scale,
                 Enlargement& plan);
// The frame end's copy of the picture to the screen, pushed to the display at once.
void showFrame(BITMAP* picture, Enlargement& plan);
// Gives back what showing the frames holds.
void closeDisplay(Enlargement& plan);

}  // namespace platform
