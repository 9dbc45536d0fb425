// The monitors of the X screen, and where on them the game shows itself: the
// monitor that full screen fills, and the window's whole-number scale on a
// monitor's work area.
#pragma once

#include <vector>

#include "platform/enlargement.h"

namespace platform {

// What the X server and its window manager tell of the desktop, in pixels of
// the X screen.
struct Desktop {
    std::vector<ScreenArea> monitors;  // as RandR lists them
    int primary = -1;                  // the primary monitor's index; -1 when none is
    bool windowManager = false;        // one that places windows and shows them full screen
    int pointerX = 0;
    int pointerY = 0;
    // What the window manager leaves to windows (its panels excluded), over the
    // whole X screen; empty where it gives none.
    ScreenArea workArea;
};

// The index of the monitor holding the point; -1 when none does.
int monitorAt(const std::vector<ScreenArea>& monitors, int x, int y);
// The monitor the game opens on before a window manager places it: the
// primary, else the one under the pointer, else the first; -1 when none is known.
int startingMonitor(const Desktop& desktop);
// The part of the monitor a window may take: its overlap with the work area,
// or the whole monitor where they do not overlap.
ScreenArea workAreaOn(const ScreenArea& monitor, const ScreenArea& workArea);
// The window's scale on that area: the largest whole number at which the
// picture fits, or the one asked for (above 0) where it is no bigger.
int windowScale(const ScreenArea& area, int pictureWidth, int pictureHeight, int asked);
// The rectangle of that size centred in the area (at its corner where it does not fit).
ScreenArea centredIn(const ScreenArea& area, int width, int height);

}  // namespace platform
