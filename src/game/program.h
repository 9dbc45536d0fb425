// The whole run of the game: the command line, start-up, frame loop, shutdown,
// hi-score; or the report of a start-up failure. Returns the process's exit code.
#pragma once

// The arguments after the program's name.
int runProgram(int argc, const char* const* argv);
