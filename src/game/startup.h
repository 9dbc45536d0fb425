// The program's life outside the frame loop: start-up builds every object and
// loads every asset once; shutdown gives them back in reverse.
#pragma once

// Throws an error code (see failure.h) at the first step that fails, memory
// that runs out included; no later step is done.
void startUp();
// Everything start-up built, given back; the hi-score is written by the caller.
void shutDown();
