// The whole run of the game: start-up, frame loop, shutdown, hi-score; or the
// report of a start-up failure. Returns the process's exit code.
#pragma once

int runProgram();
