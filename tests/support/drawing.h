// Checks on what a frame drew, made by drawing the expected picture alone on
// black and comparing pixels.
#pragma once

#include <string_view>

struct BITMAP;

// The text's cells in target hold exactly what `sheet` draws for it on black.
bool showsText(BITMAP* target, BITMAP* sheet, std::string_view text, int x, int y);

// The picture, scaled to width x height, stands at (x, y) in target on black.
bool showsSprite(BITMAP* target, BITMAP* picture, int x, int y, int width, int height);

// Nothing but black in the rectangle (clipped to the target).
bool isBlack(BITMAP* target, int x, int y, int width, int height);
