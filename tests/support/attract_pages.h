// The attract pages as the rules give them: which texts stand where and in
// which sheet, and how much of the logo shows, for the tests of what a frame draws.
#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "assets/font_set.h"

namespace attract {

enum Sheet { plain, red, blue, green, yellow, other, kSheetCount };
extern BITMAP* FontSet::*const kSheetFields[kSheetCount];

// The sequence as its rules give it, written out here rather than taken from
// the game, so that a wrong constant in the game shows.
constexpr int kCell = 16;  // pixels
constexpr int kExpectedLogoWidth = 109;
constexpr int kExpectedLogoHeight = 51;
constexpr int kExpectedLogoScale = 2;
constexpr int kExpectedLogoY = 128;
constexpr int kExpectedPresentsLength = 20;

struct Text {
    Sheet sheet;
    std::string_view text;
    int x;
    int y;
};

// What one attract frame shows on black.
struct Picture {
    std::vector<Text> texts;
    int logoX = 0;
    int logoColumns = 0;  // the left columns of the logo shown at double size; 0 for no logo
};

// The first `characters` of the presents line.
Text presents(int characters, Sheet sheet = plain);
Picture typingPage(int characters);
// The whole presents line above the logo's left columns at x.
Picture logoPage(int logoX, int logoColumns);
Picture titlePage(bool promptShown, Sheet presentsSheet);
extern const Picture kCreditsPage;

// Every text cell of the picture holds its glyph from its sheet, the logo's
// rectangle holds the logo at double size, both as drawn on black, and the rest
// of the screen is black; the failure names the cells and rectangles that differ.
::testing::AssertionResult showsPicture(BITMAP* shown, const Picture& picture,
                                        BITMAP* const sheets[kSheetCount], BITMAP* logo);

}  // namespace attract
