/*
 * Opens the screen, trying full screen at the desktop's size when that is larger than the game's
 * picture, then full screen at the picture's size, then a window of that size. Once open, it plans
 * how the back buffer is enlarged onto the screen and releases the rows above and below the
 * enlarged picture to the platform. showFrame then copies each frame through that plan.
 */
#include "game/display.h"

#include <allegro.h>

#include "game/game_state.h"
#include "game/geometry.h"
#include "game/platform.h"

namespace {

constexpr int kPictureDepth = 16;

// The desktop's own depth wherever the enlargement can write it, so that the
// library converts nothing; otherwise the picture's depth, which the library
// converts as it knows how.
int screenDepth() {
    int depth = platform::desktopDepth();
    // Depths 15, 24 and 32 are kept; any other, 8 for instance, falls back to 16.
    return depth == 15 || depth == 24 || depth == 32 ? depth : kPictureDepth;
}

bool desktopHoldsMore(int width, int height) {
    // Both sides must reach the picture's size and one must exceed it, so a desktop of exactly
    // that size is left to the next attempt, which opens that size anyway.
    return width >= kScreenWidthPixels && height >= kScreenHeightPixels &&
           (width > kScreenWidthPixels || height > kScreenHeightPixels);
}

}  // namespace

bool openDisplay() {
    int width = 0;
    int height = 0;
    bool desktopSize = platform::desktopSize(width, height) && desktopHoldsMore(width, height);
    set_color_depth(screenDepth());
    // The || short-circuits, so each later mode is tried only when every earlier one has failed.
    bool open = desktopSize && set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, width, height, 0, 0) == 0;
    open = open || set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, kScreenWidthPixels, kScreenHeightPixels,
                                0, 0) == 0;
    open = open || set_gfx_mode(GFX_AUTODETECT_WINDOWED, kScreenWidthPixels, kScreenHeightPixels, 0,
                                0) == 0;
    // Put back to 16 after the mode is set, so that bitmaps made later take the picture's depth.
    set_color_depth(kPictureDepth);
    if (open) {
        Enlargement& plan = game.enlargement;
        plan = planEnlargement(kScreenWidthPixels, kScreenHeightPixels, screen);
        platform::releaseScreenRows(0, plan.top);
        platform::releaseScreenRows(plan.top + plan.scale * kScreenHeightPixels, SCREEN_H);
    }
    return open;
}

void showFrame() {
    acquire_screen();
    // The screen is held only while the frame is enlarged onto it; the area it reports is pushed
    // after release.
    ScreenArea area = enlarge(game.enlargement, game.backBuffer, screen);
    release_screen();
    platform::pushScreenArea(area.x, area.y, area.width, area.height);
}

void closeDisplay() {
    // Closing only resets the plan; a later openDisplay builds a new one.
    game.enlargement = Enlargement{};
}
