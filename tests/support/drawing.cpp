/*
 * Pixel checks on a drawn frame. showsText, showsSprite and showsSpriteOver each draw the expected
 * picture alone into a scratch bitmap. They hand it to sameRegion to compare against the target at
 * a place, then free it. isBlack checks that a rectangle holds only 0. showsSidePanel builds the
 * panel's expected lines from a PanelShown and checks them with these helpers, together with the
 * reserve-ship icons, the black spaces and the divider. It gathers every miss into one failure
 * message.
 */
#include "drawing.h"

#include <allegro.h>

#include <string>
#include <vector>

#include "assets/font_set.h"
#include "assets/number_text.h"
#include "field/geometry.h"
#include "game/game_state.h"

namespace {

// Pixels of `expected` in the mask colour are skipped when `skipMask` is set.
bool sameRegion(BITMAP* target, BITMAP* expected, int x, int y, bool skipMask = false) {
    // Compares each pixel of expected with target offset by (x, y) and stops at the first
    // mismatch. Pixels that fall outside target are skipped, so a picture partly off the screen is
    // judged only on its visible part.
    int mask = bitmap_mask_color(expected);
    for (int row = 0; row < expected->h; ++row) {
        for (int column = 0; column < expected->w; ++column) {
            int tx = x + column;
            int ty = y + row;
            if (tx < 0 || ty < 0 || tx >= target->w || ty >= target->h) {
                continue;
            }
            int want = getpixel(expected, column, row);
            if (skipMask && want == mask) {
                continue;
            }
            if (getpixel(target, tx, ty) != want) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool showsText(BITMAP* target, BITMAP* sheet, std::string_view text, int x, int y) {
    // Sixteen pixels per character in one row of cells, cleared black so the comparison also
    // demands black where the glyph has none.
    BITMAP* expected = create_bitmap(16 * static_cast<int>(text.size()), 16);
    clear_bitmap(expected);
    // A local FontSet on the given sheet, so the expected cells come from FontSet's own drawText.
    FontSet fonts;
    fonts.use(sheet);
    fonts.drawText(expected, text, 0, 0);
    bool same = sameRegion(target, expected, x, y);
    destroy_bitmap(expected);
    return same;
}

bool showsSprite(BITMAP* target, BITMAP* picture, int x, int y, int width, int height) {
    BITMAP* expected = create_bitmap(width, height);
    clear_bitmap(expected);
    // stretch_sprite leaves out the picture's transparent pixels, so they stay black and must be
    // black on the target too.
    stretch_sprite(expected, picture, 0, 0, width, height);
    bool same = sameRegion(target, expected, x, y);
    destroy_bitmap(expected);
    return same;
}

bool showsSpriteOver(BITMAP* target, BITMAP* picture, int x, int y, int width, int height) {
    BITMAP* expected = create_bitmap(width, height);
    // Filled with the mask colour instead: the picture's transparent pixels keep it, and
    // sameRegion with skipMask ignores them, so whatever lies behind passes.
    clear_to_color(expected, bitmap_mask_color(expected));
    stretch_sprite(expected, picture, 0, 0, width, height);
    bool same = sameRegion(target, expected, x, y, true);
    destroy_bitmap(expected);
    return same;
}

// A pixel equal to 0 counts as black; pixels outside target are skipped, so a rectangle entirely
// off the screen passes.
bool isBlack(BITMAP* target, int x, int y, int width, int height) {
    for (int ty = y; ty < y + height; ++ty) {
        for (int tx = x; tx < x + width; ++tx) {
            if (tx >= 0 && ty >= 0 && tx < target->w && ty < target->h &&
                getpixel(target, tx, ty) != 0) {
                return false;
            }
        }
    }
    return true;
}

::testing::AssertionResult showsSidePanel(BITMAP* target, const PanelShown& shown) {
    const FontSet& f = game.fontSet;
    struct Line {
        std::string text;
        BITMAP* sheet;
        int x;
        int y;
    };
    // Every line sits at x 464 in its sheet, with numbers written through NumberText; a negative
    // ufosLeft is expected as 0.
    std::vector<Line> lines = {
        {"1UP", f.red, 464, 32},
        {std::string(NumberText(shown.score).view()), f.plain, 464, 48},
        {"Hi-score", f.green, 464, 80},
        {std::string(NumberText(shown.hiScore).view()), f.plain, 464, 96},
        {"Level", f.yellow, 464, 160},
        {std::string(NumberText(shown.level).view()), f.plain, 464, 176},
        {"UFOs", f.other, 464, 256},
        {std::string(NumberText(shown.ufosLeft > 0 ? shown.ufosLeft : 0).view()), f.plain, 464,
         272},
        {"Press X", f.plain, 464, 320},
        {"or Q to", f.plain, 464, 336},
        {"exit.", f.plain, 464, 352},
        {"Quasarkin", f.red, 464, 400},
        {"\xA9"
         "2026",
         f.plain, 464, 416},
        {"Velto", f.plain, 464, 432},
        {"Marsk", f.plain, 464, 448},
    };
    // With bonus lines on, a positive bonus shows a heading and the amount at rows 208 and 224; a
    // bonus of 0 or less shows only the one-line notice at 208.
    if (shown.bonusLines && shown.bonus > 0) {
        lines.push_back({"Bonus", f.blue, 464, 208});
        lines.push_back({std::string(NumberText(shown.bonus).view()), f.plain, 464, 224});
    } else if (shown.bonusLines) {
        lines.push_back({"No bonus.", f.blue, 464, 208});
    }
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    bool allShown = true;
    // The first miss replaces the success with a failure heading, and each miss then appends its
    // bracketed name, so one result lists every missing part.
    auto miss = [&](const std::string& what) {
        if (allShown) {
            result = ::testing::AssertionFailure() << "the side panel lacks";
        }
        allShown = false;
        result << " [" << what << "]";
    };
    for (const Line& line : lines) {
        if (!showsText(target, line.sheet, line.text, line.x, line.y)) {
            miss(line.text + " at " + std::to_string(line.x) + "," + std::to_string(line.y));
        }
    }
    // With the bonus lines off, the 176 x 32 area they would take from (464, 208) must be black.
    if (!shown.bonusLines && !isBlack(target, 464, 208, 176, 32)) {
        miss("black where the bonus lines go");
    }
    // Reserve ships are the lives minus the one in play, capped at 5: four lives give 3 icons at x
    // 528, 544 and 560.
    int icons = shown.lives - 1 > 5 ? 5 : shown.lives - 1;
    for (int k = 0; k < icons; ++k) {
        if (!showsSprite(target, game.livesIcon, 528 + 16 * k, 32, 16, 16)) {
            miss("reserve ship " + std::to_string(k));
        }
    }
    // The rest of the six-icon row must be black: with 3 icons that is 48 pixels from x 576, and
    // with none (lives 1 or less) the whole 96-pixel row from 528.
    if (!isBlack(target, 528 + 16 * (icons > 0 ? icons : 0), 32, 16 * (6 - (icons > 0 ? icons : 0)),
                 16)) {
        miss("black beside the last reserve ship");
    }
    // At rows 0, 240 and 479, the columns kFieldWidthPixels and one past it must hold this colour,
    // and the column after them must not.
    int divider = makecol(63, 0, 127);
    for (int y : {0, 240, 479}) {
        if (getpixel(target, kFieldWidthPixels, y) != divider ||
            getpixel(target, kFieldWidthPixels + 1, y) != divider ||
            getpixel(target, kFieldWidthPixels + 2, y) == divider) {
            miss("the divider at row " + std::to_string(y));
        }
    }
    return result;
}

// Puts the sheet into red and the cell into green: sheet 2, cell 5 gives makecol(80, 20, 100).
int cellColour(int sheet, int cell) {
    return makecol(40 * sheet, 4 * cell, 100);
}
