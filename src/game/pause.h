// The pause: P or the Pause key or a pad's Start, or the loss of the keyboard
// focus or of a pad, holds a game where it stands, "PAUSED" over its last
// picture, until one of those keys again. The attract sequence has none.
#pragma once

// At the head of every pass, once the controls are read, before the frame is
// chosen: follows the pause keys and the focus, begins or ends the pause; whether this pass is
// paused. While paused, each pass runs the paused frame (frame_loop.h), and the frame end shows the
// paused picture.
bool followPauseKeysAndFocus();
