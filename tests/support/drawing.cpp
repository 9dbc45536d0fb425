#include "drawing.h"

#include <allegro.h>

#include "assets/font_set.h"

namespace {

bool sameRegion(BITMAP* target, BITMAP* expected, int x, int y) {
    for (int row = 0; row < expected->h; ++row) {
        for (int column = 0; column < expected->w; ++column) {
            int tx = x + column;
            int ty = y + row;
            if (tx < 0 || ty < 0 || tx >= target->w || ty >= target->h) {
                continue;
            }
            if (getpixel(target, tx, ty) != getpixel(expected, column, row)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool showsText(BITMAP* target, BITMAP* sheet, std::string_view text, int x, int y) {
    BITMAP* expected = create_bitmap(16 * static_cast<int>(text.size()), 16);
    clear_bitmap(expected);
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
    stretch_sprite(expected, picture, 0, 0, width, height);
    bool same = sameRegion(target, expected, x, y);
    destroy_bitmap(expected);
    return same;
}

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
