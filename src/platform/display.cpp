#include "platform/display.h"

#include <allegro.h>

#include "platform/input.h"
#include "platform/monitors.h"
#include "platform/system.h"

namespace platform {

namespace {

// The desktop's own depth wherever the enlargement can write it, so that the
// library converts nothing; otherwise the picture's depth, which the library
// converts as it knows how.
int screenDepth() {
    int depth = platform::desktopDepth();
    return depth == 15 || depth == 24 || depth == 32 ? depth : kPictureDepth;
}

bool holds(const ScreenArea& area, int width, int height) {
    return area.width >= width && area.height >= height;
}

// The library's windowed driver, the one that grabs nothing: its full-screen
// driver takes the keyboard and the pointer and spans every monitor.
bool openWindow(const ScreenArea& area, bool fullScreen) {
    platform::prepareWindow(area.x, area.y, fullScreen);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, area.width, area.height, 0, 0) != 0) {
        return false;
    }
    platform::showWindowAsAsked(fullScreen);
    return true;
}

// Full screen on the monitor the window manager shows the window on, which
// may be another than the one it was opened for, and of another size.
bool openFullScreen(const Desktop& desktop, const ScreenArea& monitor) {
    if (!openWindow(monitor, true)) {
        return false;
    }
    int x = 0;
    int y = 0;
    if (!desktop.windowManager || !platform::fullScreenWindowCentre(x, y)) {
        return true;
    }
    const int shownOn = monitorAt(desktop.monitors, x, y);
    if (shownOn < 0) {
        return true;
    }
    const ScreenArea& placed = desktop.monitors[shownOn];
    if (placed.width == monitor.width && placed.height == monitor.height) {
        return true;
    }
    return openWindow(placed, true) || openWindow(monitor, true);
}

bool openOnDesktop(const Desktop& desktop, int pictureWidth, int pictureHeight, bool fullScreen,
                   int scale) {
    const int chosen = startingMonitor(desktop);
    if (chosen < 0) {
        return false;
    }
    const ScreenArea& monitor = desktop.monitors[chosen];
    if (fullScreen && holds(monitor, pictureWidth, pictureHeight)) {
        return openFullScreen(desktop, monitor);
    }
    const ScreenArea area = workAreaOn(monitor, desktop.workArea);
    // Full screen on a monitor smaller than the picture is a window of the picture's size.
    const int fits = windowScale(area, pictureWidth, pictureHeight, fullScreen ? 1 : scale);
    return openWindow(centredIn(area, pictureWidth * fits, pictureHeight * fits), false);
}

}  // namespace

bool openDisplay(int pictureWidth, int pictureHeight, bool fullScreen, int scale,
                 Enlargement& plan) {
    Desktop desktop;
    const bool known = platform::readDesktop(desktop);
    set_color_depth(screenDepth());
    bool open = known && openOnDesktop(desktop, pictureWidth, pictureHeight, fullScreen, scale);
    open = open || openWindow(ScreenArea{0, 0, pictureWidth, pictureHeight}, false);
    set_color_depth(kPictureDepth);
    if (open) {
        plan = planEnlargement(pictureWidth, pictureHeight, screen);
        listenForCloseButton();
    }
    return open;
}

void showFrame(BITMAP* picture, Enlargement& plan) {
    if (screen == nullptr) {  // lost when it would not open again
        return;
    }
    acquire_screen();
    ScreenArea area = enlarge(plan, picture, screen);
    release_screen();
    platform::pushScreenArea(area.x, area.y, area.width, area.height);
}

void closeDisplay(Enlargement& plan) {
    plan = Enlargement{};
}

}  // namespace platform
