// Start-up failures for tests: the game gives nothing back on that path (the
// process ends at once), but a test process goes on, so it tidies up here.
#pragma once

#include <string>

// Copies data/'s asset folders into the working directory, so that a test can
// take files away; the links the fixture made are replaced.
void copyAssetsHere();

// Runs start-up expecting it to fail; returns the thrown code (0 when it did not
// throw), having given back whatever it had built and reported the failure as
// the game does (headless::script.messages records the message box).
int failedStartUpCode();
