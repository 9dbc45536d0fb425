// The pause: P or the Pause key or a pad's Start, or the loss of the keyboard
// focus or of a pad, holds a game where it stands, "PAUSED" over its last
// picture, until one of those keys again. The attract sequence has none.
#pragma once

#include "assets/font_set.h"

// "PAUSED" stands on a band of black half a cell wide around it, so that no
// star shows through its letters.
constexpr int kPausedBandMargin = kCellSize / 2;
constexpr int kPausedBandWidth = 6 * kCellSize + 2 * kPausedBandMargin;
constexpr int kPausedBandHeight = kCellSize + 2 * kPausedBandMargin;

// At the head of every pass, once the controls are read, before the frame is
// chosen: follows the pause keys and the focus, begins or ends the pause;
// whether this pass is paused.
// While paused, each pass runs the paused frame (frame_loop.h), and the frame
// end shows the paused picture (showPausedFrame).
bool followPauseKeysAndFocus();

// The frame end of a paused game: the frozen back buffer with "PAUSED" over
// it, on the screen; the back buffer itself stays as it was.
void showPausedFrame();
