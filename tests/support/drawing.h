// Checks on what a frame drew, made by drawing the expected picture alone on
// black and comparing pixels.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "assets/font_set.h"

struct BITMAP;

// The text's cells in target hold exactly what `sheet` draws for it on black.
bool showsText(BITMAP* target, BITMAP* sheet, std::string_view text, int x, int y);

// The picture, scaled to width x height, stands at (x, y) in target on black.
bool showsSprite(BITMAP* target, BITMAP* picture, int x, int y, int width, int height);

// The picture's opaque pixels, scaled to width x height, stand at (x, y) in
// target, whatever shows through its transparent ones.
bool showsSpriteOver(BITMAP* target, BITMAP* picture, int x, int y, int width, int height);

// Test font sheets have the game's cells (kCellCount), every cell of every
// sheet filled with its own colour, so that a box on the screen tells which
// sheet and which cell it came from.
int cellColour(int sheet, int cell);

// Nothing but black in the rectangle (clipped to the target).
bool isBlack(BITMAP* target, int x, int y, int width, int height);

// The values the side panel shows.
struct PanelShown {
    int score;
    int lives;  // the ship in play included
    int hiScore;
    int level;
    int ufosLeft;
    int bonus;
    bool bonusLines;  // false while the ship is out of play
};

// Every step of the started game's side panel at its place, in its sheet: the
// divider, the lines, the reserve ships and the bonus lines (or black there).
::testing::AssertionResult showsSidePanel(BITMAP* target, const PanelShown& shown);
