// What an X client reads of the desktop and asks of its window manager, with
// Xlib and RandR alone: the monitors, the pointer, the work area, and full
// screen through the window manager's state (EWMH). The caller holds
// whatever lock guards the connection.
#pragma once

#include <X11/Xlib.h>

#include "platform/monitors.h"

namespace platform {

namespace xdesktop {

// The screen's monitors (RandR 1.5; one the size of the screen where the
// server lists none), the pointer, the window manager and its work area.
Desktop read(Display* display);
// For a window not yet mapped: the state the window manager gives it when it
// takes it, full screen or not.
void markFullScreen(Display* display, Window window, bool fullScreen);
// For a mapped window: asks the window manager to show it full screen or not.
void askFullScreen(Display* display, Window window, bool fullScreen);
// Whether the window manager shows the window full screen now.
bool shownFullScreen(Display* display, Window window);
// The point of the screen at the window's centre.
bool windowCentre(Display* display, Window window, int& x, int& y);

}  // namespace xdesktop

}  // namespace platform
