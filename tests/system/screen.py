"""A client of the game's X server, in the test's own process: captures of
the whole screen as 8-bit RGB arrays, key presses through XTEST, windows
found by their title, the keyboard focus given to a window, and grabs of the
keyboard and the pointer. A look costs a few milliseconds this way, where a
program started for each look costs tens."""
import ctypes
import struct

import numpy

_x11 = ctypes.CDLL("libX11.so.6")
_xtst = ctypes.CDLL("libXtst.so.6")


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong)]


def _declare(library, name, result, *arguments):
    function = getattr(library, name)
    function.restype = result
    function.argtypes = arguments


_Display = ctypes.c_void_p
_Window = ctypes.c_ulong


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]  # XEvent's 24 longs


_CLIENT_MESSAGE = 33
_declare(_x11, "XInternAtom", ctypes.c_ulong, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int)
_declare(_x11, "XSendEvent", ctypes.c_int, ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
         ctypes.c_long, ctypes.c_void_p)
_declare(_x11, "XOpenDisplay", _Display, ctypes.c_char_p)
_declare(_x11, "XCloseDisplay", ctypes.c_int, _Display)
_declare(_x11, "XDefaultRootWindow", _Window, _Display)
_declare(_x11, "XGetGeometry", ctypes.c_int, _Display, _Window, ctypes.POINTER(_Window),
         *[ctypes.POINTER(ctypes.c_int)] * 2, *[ctypes.POINTER(ctypes.c_uint)] * 4)
_declare(_x11, "XGetImage", ctypes.POINTER(_XImage), _Display, _Window, ctypes.c_int, ctypes.c_int,
         ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int)
_declare(_x11, "XDestroyImage", ctypes.c_int, ctypes.POINTER(_XImage))
_declare(_x11, "XQueryTree", ctypes.c_int, _Display, _Window, ctypes.POINTER(_Window),
         ctypes.POINTER(_Window), ctypes.POINTER(ctypes.POINTER(_Window)),
         ctypes.POINTER(ctypes.c_uint))
_declare(_x11, "XFetchName", ctypes.c_int, _Display, _Window, ctypes.POINTER(ctypes.c_char_p))
_declare(_x11, "XFree", ctypes.c_int, ctypes.c_void_p)
_declare(_x11, "XTranslateCoordinates", ctypes.c_int, _Display, _Window, _Window, ctypes.c_int,
         ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
         ctypes.POINTER(_Window))
_declare(_x11, "XGrabKeyboard", ctypes.c_int, _Display, _Window, ctypes.c_int, ctypes.c_int,
         ctypes.c_int, ctypes.c_ulong)
_declare(_x11, "XGrabPointer", ctypes.c_int, _Display, _Window, ctypes.c_int, ctypes.c_uint,
         ctypes.c_int, ctypes.c_int, _Window, ctypes.c_ulong, ctypes.c_ulong)
_declare(_x11, "XUngrabKeyboard", ctypes.c_int, _Display, ctypes.c_ulong)
_declare(_x11, "XUngrabPointer", ctypes.c_int, _Display, ctypes.c_ulong)
_declare(_x11, "XStringToKeysym", ctypes.c_ulong, ctypes.c_char_p)
_declare(_x11, "XKeysymToKeycode", ctypes.c_ubyte, _Display, ctypes.c_ulong)
_declare(_x11, "XSync", ctypes.c_int, _Display, ctypes.c_int)
_declare(_x11, "XCreateSimpleWindow", _Window, _Display, _Window, ctypes.c_int, ctypes.c_int,
         ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong)
_declare(_x11, "XChangeWindowAttributes", ctypes.c_int, _Display, _Window, ctypes.c_ulong,
         ctypes.c_void_p)
_declare(_x11, "XMapWindow", ctypes.c_int, _Display, _Window)
_declare(_x11, "XSetInputFocus", ctypes.c_int, _Display, _Window, ctypes.c_int, ctypes.c_ulong)
_declare(_xtst, "XTestFakeKeyEvent", ctypes.c_int, _Display, ctypes.c_uint, ctypes.c_int,
         ctypes.c_ulong)

# A window that goes away while it is looked at is no fault here; Xlib's own
# handler would end the whole test run for it.
_ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, _Display, ctypes.c_void_p)
_ignore_errors = _ErrorHandler(lambda display, event: 0)
_x11.XSetErrorHandler.argtypes = [_ErrorHandler]
_x11.XSetErrorHandler(_ignore_errors)

_Z_PIXMAP = 2
_ALL_PLANES = 0xFFFFFFFF
_GRAB_MODE_ASYNC = 1
GRAB_SUCCESS = 0
_REVERT_TO_PARENT = 2
_CURRENT_TIME = 0
_CW_OVERRIDE_REDIRECT = 1 << 9


class _XSetWindowAttributes(ctypes.Structure):
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("cursor", ctypes.c_ulong)]


def _channel(pixels, mask):
    """One colour channel of the pixels, widened to 8 bits by repeating its
    top bits, as the library widens 5 and 6-bit colours."""
    shift = (mask & -mask).bit_length() - 1
    bits = bin(mask).count("1")
    values = (pixels >> shift) & ((1 << bits) - 1)
    if bits >= 8:
        return (values >> (bits - 8)).astype(numpy.uint8)
    return ((values << (8 - bits)) | (values >> (2 * bits - 8))).astype(numpy.uint8)


class Screen:
    """A connection to the X server on DISPLAY."""

    def __init__(self, display):
        self.display = display
        self._display = _x11.XOpenDisplay(display.encode())
        if not self._display:
            raise RuntimeError(f"cannot open the X display {display}")
        self._root = _x11.XDefaultRootWindow(self._display)
        self.width, self.height = self._size()
        self.last = None  # the capture looked at last, kept when a test fails

    def close(self):
        if self._display:
            _x11.XCloseDisplay(self._display)
            self._display = None

    def capture(self):
        """The whole screen, HEIGHT x WIDTH x 3 bytes of red, green and blue."""
        image = _x11.XGetImage(self._display, self._root, 0, 0, self.width, self.height,
                               _ALL_PLANES, _Z_PIXMAP)
        if not image:
            raise RuntimeError("the X server gave no image of its screen")
        try:
            i = image.contents
            kind = {16: "<u2", 32: "<u4"}[i.bits_per_pixel]
            raw = ctypes.string_at(i.data, i.bytes_per_line * i.height)
            pixels = numpy.frombuffer(raw, dtype=kind).reshape(i.height, -1)[:, :i.width]
            self.last = numpy.dstack([_channel(pixels, mask)
                                      for mask in (i.red_mask, i.green_mask, i.blue_mask)])
            return self.last
        finally:
            _x11.XDestroyImage(image)

    def _size(self):
        root = _Window()
        x = ctypes.c_int()
        width, height, border, depth = (ctypes.c_uint() for _ in range(4))
        _x11.XGetGeometry(self._display, self._root, ctypes.byref(root), ctypes.byref(x),
                          ctypes.byref(x), ctypes.byref(width), ctypes.byref(height),
                          ctypes.byref(border), ctypes.byref(depth))
        return width.value, height.value

    def has_window(self, title):
        """Whether a window titled TITLE is anywhere in the tree."""
        return title in dict(self._titles(self._root))

    def take_focus(self):
        """Gives the keyboard focus to a window of this client's own, as another
        program taking it would: a pixel off the screen, which no window
        manager moves or stacks, so that captures show nothing of it."""
        window = _x11.XCreateSimpleWindow(self._display, self._root, -10, -10, 1, 1, 0, 0, 0)
        attributes = _XSetWindowAttributes(override_redirect=1)
        _x11.XChangeWindowAttributes(self._display, window, _CW_OVERRIDE_REDIRECT,
                                     ctypes.byref(attributes))
        _x11.XMapWindow(self._display, window)
        _x11.XSetInputFocus(self._display, window, _REVERT_TO_PARENT, _CURRENT_TIME)
        _x11.XSync(self._display, 0)

    def give_focus(self, title):
        """Gives the keyboard focus to the window titled TITLE."""
        window = dict(self._titles(self._root))[title]
        _x11.XSetInputFocus(self._display, window, _REVERT_TO_PARENT, _CURRENT_TIME)
        _x11.XSync(self._display, 0)

    def window_area(self, title):
        """The (x, y, width, height) on the screen of the window titled
        TITLE; None when there is none."""
        window = dict(self._titles(self._root)).get(title)
        if window is None:
            return None
        root = _Window()
        x, y = ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = (ctypes.c_uint() for _ in range(4))
        child = _Window()
        if not _x11.XGetGeometry(self._display, window, ctypes.byref(root), ctypes.byref(x),
                                 ctypes.byref(y), ctypes.byref(width), ctypes.byref(height),
                                 ctypes.byref(border), ctypes.byref(depth)) or \
                not _x11.XTranslateCoordinates(self._display, window, self._root, 0, 0,
                                               ctypes.byref(x), ctypes.byref(y),
                                               ctypes.byref(child)):
            return None
        return x.value, y.value, width.value, height.value

    def press_close_button(self, title):
        """Asks the window titled TITLE to close, as a window manager's close
        button does (WM_DELETE_WINDOW)."""
        window = dict(self._titles(self._root))[title]
        protocols = _x11.XInternAtom(self._display, b"WM_PROTOCOLS", 0)
        event = _XClientMessageEvent(type=_CLIENT_MESSAGE, window=window,
                                     message_type=protocols, format=32)
        event.l[0] = _x11.XInternAtom(self._display, b"WM_DELETE_WINDOW", 0)
        event.l[1] = _CURRENT_TIME
        _x11.XSendEvent(self._display, window, 0, 0, ctypes.byref(event))
        _x11.XSync(self._display, 0)

    def grab_keyboard_and_pointer(self):
        """Tries to take the keyboard and the pointer, as a screen locker or a
        menu does; both results (GRAB_SUCCESS when taken), and lets go again."""
        keyboard = _x11.XGrabKeyboard(self._display, self._root, 0, _GRAB_MODE_ASYNC,
                                      _GRAB_MODE_ASYNC, _CURRENT_TIME)
        pointer = _x11.XGrabPointer(self._display, self._root, 0, 0, _GRAB_MODE_ASYNC,
                                    _GRAB_MODE_ASYNC, 0, 0, _CURRENT_TIME)
        _x11.XUngrabKeyboard(self._display, _CURRENT_TIME)
        _x11.XUngrabPointer(self._display, _CURRENT_TIME)
        _x11.XSync(self._display, 0)
        return keyboard, pointer

    def _titles(self, window):
        """(title, window) of every titled window under WINDOW."""
        root, parent = _Window(), _Window()
        children = ctypes.POINTER(_Window)()
        count = ctypes.c_uint()
        if not _x11.XQueryTree(self._display, window, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(children), ctypes.byref(count)):
            return []
        found = []
        try:
            for k in range(count.value):
                name = ctypes.c_char_p()
                if _x11.XFetchName(self._display, children[k], ctypes.byref(name)) and name.value:
                    found.append((name.value.decode(errors="replace"), children[k]))
                    _x11.XFree(name)
                found += self._titles(children[k])
        finally:
            if children:
                _x11.XFree(children)
        return found

    def key(self, name, down):
        """Presses (DOWN) or releases the key of the keysym NAME, and returns
        once the server has taken the event."""
        code = _x11.XKeysymToKeycode(self._display, _x11.XStringToKeysym(name.encode()))
        if code == 0:
            raise ValueError(f"no key makes the keysym {name}")
        _xtst.XTestFakeKeyEvent(self._display, code, int(down), 0)
        _x11.XSync(self._display, 0)

    def key_down(self, name):
        self.key(name, True)

    def key_up(self, name):
        self.key(name, False)


def enlarged(picture, scale, width, height):
    """PICTURE, each pixel a SCALE x SCALE square, centred in black on WIDTH x HEIGHT."""
    big = picture.repeat(scale, axis=0).repeat(scale, axis=1)
    canvas = numpy.zeros((height, width, 3), numpy.uint8)
    top, left = (height - big.shape[0]) // 2, (width - big.shape[1]) // 2
    canvas[top:top + big.shape[0], left:left + big.shape[1]] = big
    return canvas


def read_bmp(path):
    """A 24-bit uncompressed BMP, as the asset generator and the replay tool
    write them, as HEIGHT x WIDTH x 3 bytes of red, green and blue."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError(f"{path}: not a BMP")
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits != 24 or compression != 0:
        raise ValueError(f"{path}: a {bits}-bit BMP, compression {compression}")
    stride = (3 * width + 3) & ~3
    rows = numpy.frombuffer(data, numpy.uint8, stride * abs(height), offset)
    picture = rows.reshape(abs(height), stride)[:, :3 * width].reshape(abs(height), width, 3)
    if height > 0:  # stored bottom row first
        picture = picture[::-1]
    return picture[:, :, ::-1].copy()


def write_ppm(picture, path):
    """Keeps a capture where ImageMagick and picture viewers open it."""
    height, width, _ = picture.shape
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.write(numpy.ascontiguousarray(picture, numpy.uint8).tobytes())
