// One line of JSON per frame: the frame that ran, the game state, and the
// samples started and stopped in the frame.
#pragma once

#include <cstdio>

#include "game/frame_loop.h"

void writeFrameLog(std::FILE* log, long frame, FrameKind kind);
