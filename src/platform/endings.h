// How a run ends besides the Q and X keys. A signal to end it (SIGTERM, SIGINT,
// SIGHUP, SIGQUIT) is noted, and the frame loop stops after the frame in
// progress, so that shutdown runs as after Q and the best score is kept. A lost
// X server ends the program at once, keeping the best score when there is one.
#pragma once

namespace platform {

// The first step of start-up: forgets any earlier run's signal, takes the
// ending signals and the loss of the X server over, and holds the signals back
// until endingSignalsAfterLibraryStart. The library installs its own handlers
// in allegro_init and puts back these ones when it shuts down.
void takeOverEndings();
// Replaces the handlers the library has installed by ours again and lets held
// signals through. Called right after allegro_init, whether it worked or not.
void endingSignalsAfterLibraryStart();

// From here on the best score is worth keeping: a lost X server calls `keep`
// to write it before the program ends. Called when start-up is complete.
void keepScoreIfDisplayLost(void (*keep)());

// The first ending signal received in this run, 0 while none has come.
int endingSignal();
// The exit status of a run that ended in order: 0 after Q or X, 128 plus the
// signal's number after a signal.
int endedRunStatus();

}  // namespace platform
