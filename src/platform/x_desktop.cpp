/*
 * Reads the desktop from an X server and talks to an EWMH window manager through root-window
 * properties and client messages. read gathers the RandR monitors, falling back to one monitor the
 * size of the default screen, then the pointer, then proves a window manager before it reads that
 * manager's work area. markFullScreen sets the state on a window not yet mapped, askFullScreen
 * sends a change for a mapped one to the root, and shownFullScreen reads the state back. Every
 * property read goes through longsOf, which gives an empty vector on any failure or mismatch.
 */
#include "platform/x_desktop.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <vector>

namespace platform {

namespace {

// EWMH's values of the client message that changes a window's state.
constexpr long kStateRemove = 0;
constexpr long kStateAdd = 1;
// In EWMH, source indication 1 marks the request as coming from an ordinary application rather
// than from a pager.
constexpr long kSourceApplication = 1;

// With only_if_exists False the server creates a missing atom, so a valid name never yields None.
Atom atom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

// A window's property of 32-bit items, as Xlib hands them over: in longs.
std::vector<long> longsOf(Display* display, Window window, Atom property, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    // Asks for up to 1024 items from offset 0; any beyond are left in `left` and dropped. A failed
    // request, or a property of another type or format, yields an empty vector.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format,
                           &count, &left, &data) == Success &&
        actualType == type && format == 32 && data != nullptr) {
        // Xlib hands format 32 data back as an array of C longs, even where long is 64 bits, so
        // the items are read as long.
        const long* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + count);
    }
    // Xlib can return a buffer even when the type did not match, so it is freed whenever it was
    // set.
    if (data != nullptr) {
        XFree(data);
    }
    return values;
}

// Returning 0 lets Xlib carry on after the BadWindow that a stale window raises, instead of the
// default handler ending the process.
int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

// EWMH's proof of a running window manager: the root names a window that
// names itself. A window left by one that has gone is no longer there, an
// error that must not end the game; the caller's lock keeps the library's
// thread off the connection while the handler is swapped.
bool windowManagerRuns(Display* display, Window root) {
    const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<long> named = longsOf(display, root, check, XA_WINDOW);
    if (named.empty()) {
        return false;
    }
    // Waits for every earlier request first, so that their errors still reach the previous handler
    // and not this one.
    XSync(display, False);
    auto* previous = XSetErrorHandler(ignoreError);
    const std::vector<long> itself =
        longsOf(display, static_cast<Window>(named[0]), check, XA_WINDOW);
    // Waits for the read's own reply and any error before the old handler comes back.
    XSync(display, False);
    XSetErrorHandler(previous);
    // Both reads must name the same window: the root names window 5, and window 5 names 5 too.
    return !itself.empty() && itself[0] == named[0];
}

// Needs RandR 1.5 for the monitor call; an older or missing extension gives an empty list and
// leaves `primary` as the caller set it.
std::vector<ScreenArea> randrMonitors(Display* display, Window root, int& primary) {
    std::vector<ScreenArea> monitors;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase) ||
        !XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 5)) {
        return monitors;
    }
    int count = 0;
    // True asks for the active monitors only.
    XRRMonitorInfo* listed = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; i < count; ++i) {
        monitors.push_back({listed[i].x, listed[i].y, listed[i].width, listed[i].height});
        if (listed[i].primary) {
            // The index in the server's list is also the index in `monitors`, as both are filled
            // in step.
            primary = i;
        }
    }
    if (listed != nullptr) {
        XRRFreeMonitors(listed);
    }
    return monitors;
}

// _NET_WORKAREA holds four cardinals (x, y, width, height) per desktop, and _NET_CURRENT_DESKTOP
// picks the group; without it desktop 0 is taken.
ScreenArea workArea(Display* display, Window root) {
    const std::vector<long> desktop =
        longsOf(display, root, atom(display, "_NET_CURRENT_DESKTOP"), XA_CARDINAL);
    const std::size_t current = desktop.empty() ? 0 : static_cast<std::size_t>(desktop[0]);
    const std::vector<long> areas =
        longsOf(display, root, atom(display, "_NET_WORKAREA"), XA_CARDINAL);
    // For current desktop 2 the list needs at least 12 items; a shorter list gives an empty area
    // instead of reading past its end.
    if (areas.size() < 4 * (current + 1)) {
        return ScreenArea{};
    }
    const long* area = &areas[4 * current];
    return ScreenArea{static_cast<int>(area[0]), static_cast<int>(area[1]),
                      static_cast<int>(area[2]), static_cast<int>(area[3])};
}

}  // namespace

namespace xdesktop {

Desktop read(Display* display) {
    Desktop desktop;
    const Window root = DefaultRootWindow(display);
    desktop.monitors = randrMonitors(display, root, desktop.primary);
    if (desktop.monitors.empty()) {
        const int screen = DefaultScreen(display);
        desktop.monitors.push_back(
            {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)});
    }
    Window pointerRoot = None;
    Window child = None;
    int windowX = 0;
    int windowY = 0;
    unsigned int buttons = 0;
    // Only the pointer's root coordinates are kept; the other outputs are discarded.
    XQueryPointer(display, root, &pointerRoot, &child, &desktop.pointerX, &desktop.pointerY,
                  &windowX, &windowY, &buttons);
    // The work area is read only once a running window manager is proved, so a property left
    // behind by one that has gone is not taken.
    desktop.windowManager = windowManagerRuns(display, root);
    if (desktop.windowManager) {
        desktop.workArea = workArea(display, root);
    }
    return desktop;
}

// Deleting the property drops every other state atom with it, not only full screen.
void markFullScreen(Display* display, Window window, bool fullScreen) {
    const Atom state = atom(display, "_NET_WM_STATE");
    if (fullScreen) {
        Atom full = atom(display, "_NET_WM_STATE_FULLSCREEN");
        XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&full), 1);
    } else {
        XDeleteProperty(display, window, state);
    }
}

// A mapped window's state belongs to the window manager, so the change goes to the root with the
// masks EWMH names, for the window manager rather than the server to act on.
void askFullScreen(Display* display, Window window, bool fullScreen) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, "_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = fullScreen ? kStateAdd : kStateRemove;
    event.xclient.data.l[1] = static_cast<long>(atom(display, "_NET_WM_STATE_FULLSCREEN"));
    // The second property slot stays 0, since only one state changes.
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = kSourceApplication;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// The full screen atom may stand anywhere in the list; an unreadable property counts as not full
// screen.
bool shownFullScreen(Display* display, Window window) {
    const Atom full = atom(display, "_NET_WM_STATE_FULLSCREEN");
    for (long state : longsOf(display, window, atom(display, "_NET_WM_STATE"), XA_ATOM)) {
        if (static_cast<Atom>(state) == full) {
            return true;
        }
    }
    return false;
}

// Translates half the window's size into root coordinates: a 640 by 480 window at 100, 50 gives
// 420, 290. Either call failing gives false, with x and y not to be used.
bool windowCentre(Display* display, Window window, int& x, int& y) {
    XWindowAttributes attributes;
    Window child = None;
    if (!XGetWindowAttributes(display, window, &attributes) ||
        !XTranslateCoordinates(display, window, DefaultRootWindow(display), attributes.width / 2,
                               attributes.height / 2, &x, &y, &child)) {
        return false;
    }
    return true;
}

}  // namespace xdesktop

}  // namespace platform
