// The panel right of the play field: score, reserve ships, hi-score, level,
// UFOs left, the bonus and how to quit. Drawing it also counts the bonus down.
#pragma once

struct BITMAP;

void drawSidePanel(BITMAP* target);
