// The frame loop: one picture per pass, built by the attract, between-lives or
// play frame and shown by the frame end, at most 60 a second.
#pragma once

enum class FrameKind { attract, betweenLives, play };

// Until Q or X, or a signal to end (endings.h): either way after a whole frame.
void runFrameLoop();
// One pass of the loop: the frame the game state calls for, then the frame end.
FrameKind runFramePass();

void attractFrame();
void betweenLivesFrame();
void playFrame();
void finishFrame();
void startNewGame();
