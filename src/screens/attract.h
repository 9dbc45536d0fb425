// The attract sequence between games: the presents line typed out, the logo
// sliding in and unrolling, the title page and the credits, over and over.
#pragma once

#include "assets/asset_manifest.h"

constexpr int kAttractFrames = 1000;  // one pass of the sequence

// Stops the background loop, clears the back buffer and draws the page for
// game.attractCounter.
void drawAttractScreen();

// The rectangle of the logo bitmap the slide copies: a smaller logo is refused at
// start-up, so the copy never reads outside it.
constexpr int kLogoWidth = asset::kQuasarkinlogoPictureWidth;
constexpr int kLogoHeight = asset::kQuasarkinlogoPictureHeight;
