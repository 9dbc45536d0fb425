// The play field's depth: horizon lines running towards the viewer and stars
// drifting up the sky. Built at start-up and never reset.
#pragma once

#include "field/geometry.h"

struct BITMAP;

constexpr int kHorizonLineCount = 5;
constexpr int kStarCount = 30;
// Stars sit in square cells of this side, across the field and down to the horizon.
constexpr int kStarCellPixels = 2;
constexpr int kStarColumns = kFieldWidthPixels / kStarCellPixels;
constexpr int kStarRows = kHorizonY / kStarCellPixels;

struct HorizonLines {
    int y[kHorizonLineCount] = {};  // upper row of each line; even, 280..484

    void startUp();
    void update();
    void draw(BITMAP* target) const;
};

struct Starfield {
    // In 2 x 2 pixel cells: x 0..223, y 0..139.
    int x[kStarCount] = {};
    int y[kStarCount] = {};
    int colour[kStarCount] = {};  // packed for the screen's colour depth

    // Draws on rand.
    void startUp();
    void update();
    void draw(BITMAP* target) const;
};
