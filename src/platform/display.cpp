#include "platform/display.h"

#include <allegro.h>

#include "platform/system.h"

namespace {

// The desktop's own depth wherever the enlargement can write it, so that the
// library converts nothing; otherwise the picture's depth, which the library
// converts as it knows how.
int screenDepth() {
    int depth = platform::desktopDepth();
    return depth == 15 || depth == 24 || depth == 32 ? depth : kPictureDepth;
}

bool holdsMore(int width, int height, int pictureWidth, int pictureHeight) {
    return width >= pictureWidth && height >= pictureHeight &&
           (width > pictureWidth || height > pictureHeight);
}

}  // namespace

bool openDisplay(int pictureWidth, int pictureHeight, Enlargement& plan) {
    int width = 0;
    int height = 0;
    bool desktopSize = platform::desktopSize(width, height) &&
                       holdsMore(width, height, pictureWidth, pictureHeight);
    set_color_depth(screenDepth());
    bool open = desktopSize && set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, width, height, 0, 0) == 0;
    open = open || set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, pictureWidth, pictureHeight, 0, 0) == 0;
    open = open || set_gfx_mode(GFX_AUTODETECT_WINDOWED, pictureWidth, pictureHeight, 0, 0) == 0;
    set_color_depth(kPictureDepth);
    if (open) {
        plan = planEnlargement(pictureWidth, pictureHeight, screen);
    }
    return open;
}

void showFrame(BITMAP* picture, Enlargement& plan) {
    acquire_screen();
    ScreenArea area = enlarge(plan, picture, screen);
    release_screen();
    platform::pushScreenArea(area.x, area.y, area.width, area.height);
}

void closeDisplay(Enlargement& plan) {
    plan = Enlargement{};
}
