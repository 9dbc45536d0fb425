// The attract sequence between games: the presents line typed out, the logo
// sliding in and unrolling, the title page and the credits, every 1000 frames.
#pragma once

// Stops the background loop, clears the back buffer and draws the page for
// game.attractCounter.
void drawAttractScreen();
