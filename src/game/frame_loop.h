// The frame loop: one picture per pass, built by the attract, between-lives or
// play frame and shown by the frame end, or the paused picture (pause.h), at
// most 60 a second.
#pragma once

enum class FrameKind { attract, betweenLives, play, paused };

// Until Q or X, or a signal to end (endings.h): either way after a whole frame.
void runFrameLoop();
// One pass of the loop: the wait for the tick, the read of the controls
// (platform/controls.h), the pause and the focus, the frame the game state
// calls for, then the frame end.
FrameKind runFramePass();

// Each frame runs its slots in a fixed order; docs/architecture.md lists them
// with the file that does each slot's work.
void attractFrame();
void betweenLivesFrame();
void playFrame();
// A game paused (pause.h): the exit test, and nothing else.
void pausedFrame();
// The frame end: the back buffer to the screen, at once; while paused, the
// paused picture.
void finishFrame();
// The new game event, raised by the attract frame's start test.
void startNewGame();
