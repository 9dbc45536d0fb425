// The pause: P or the Pause key, or the loss of the keyboard focus, holds a
// game where it stands, "PAUSED" over its last picture, until P or Pause again.
// The attract sequence has none.
#pragma once

// At the head of every pass, before the frame is chosen: follows the pause
// keys and the focus, begins or ends the pause; whether this pass is paused.
bool followPauseKeysAndFocus();

// The frame of a paused game: nothing moves, counts or sounds; the keys are
// polled for the pause keys and the exit test, and the paused picture shown.
void pausedFrame();
