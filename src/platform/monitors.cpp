/*
 * Plain geometry over the desktop's monitor rectangles: which monitor holds a point, which one the
 * game starts on, what part of a monitor the work area leaves, and the window's scale and centred
 * place there. Rectangles are half-open, so a point on a monitor's right or bottom edge belongs to
 * its neighbour.
 */
#include "platform/monitors.h"

#include <algorithm>

namespace platform {

namespace {

// Example: a monitor at x 0 with width 1920 holds x 1919 but not x 1920.
bool holds(const ScreenArea& rect, int x, int y) {
    return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

}  // namespace

// The first match wins where monitors overlap, as mirrored ones do.
int monitorAt(const std::vector<ScreenArea>& monitors, int x, int y) {
    for (int i = 0; i < static_cast<int>(monitors.size()); ++i) {
        if (holds(monitors[i], x, y)) {
            return i;
        }
    }
    return -1;
}

int startingMonitor(const Desktop& desktop) {
    const int count = static_cast<int>(desktop.monitors.size());
    // A primary index outside the list is passed over, as if there were none.
    if (desktop.primary >= 0 && desktop.primary < count) {
        return desktop.primary;
    }
    const int underPointer = monitorAt(desktop.monitors, desktop.pointerX, desktop.pointerY);
    if (underPointer >= 0) {
        return underPointer;
    }
    return count > 0 ? 0 : -1;
}

ScreenArea workAreaOn(const ScreenArea& monitor, const ScreenArea& workArea) {
    const int left = std::max(monitor.x, workArea.x);
    const int top = std::max(monitor.y, workArea.y);
    const int right = std::min(monitor.x + monitor.width, workArea.x + workArea.width);
    const int bottom = std::min(monitor.y + monitor.height, workArea.y + workArea.height);
    // This also takes an empty work area (width or height 0), which overlaps nothing. Example:
    // monitor {1920,0,1920,1080} and work area {0,0,3840,1050} give {1920,0,1920,1050}.
    if (right <= left || bottom <= top) {
        return monitor;
    }
    return ScreenArea{left, top, right - left, bottom - top};
}

int windowScale(const ScreenArea& area, int pictureWidth, int pictureHeight, int asked) {
    const int fitting = fittingScale(area.width, area.height, pictureWidth, pictureHeight);
    // Example: asked 3 with a fitting scale of 2 gives 2; asked 0 gives 2.
    return asked > 0 ? std::min(asked, fitting) : fitting;
}

ScreenArea centredIn(const ScreenArea& area, int width, int height) {
    // Example: a 1280-wide window in a 1920-wide area starts 320 in; a window wider than the area
    // gets an offset of 0.
    return ScreenArea{area.x + std::max(0, (area.width - width) / 2),
                      area.y + std::max(0, (area.height - height) / 2), width, height};
}

}  // namespace platform
