"""Two monitors of 1920 x 1080 side by side (Xorg's dummy driver, one X screen
of 3840 x 1080), with no window manager and with openbox. Full screen fills
one monitor with the title page at 2x, pixel for pixel, leaves the other
monitor's desktop as it was, and holds neither the keyboard nor the pointer:
another client takes both. --window opens a window at 2x, --scale 1 one at
1x, each on one monitor, pixel for pixel. Alt+Enter turns full screen into a window of
1280 x 960, pixel for pixel too, and back, and a game in play goes on
through it."""
import subprocess

import numpy
import pytest

import xservers
from game import until
from screen import GRAB_SUCCESS, enlarged
from screen_facts import matches

TWO_MONITORS = "two-monitors 1920x1080x24"
DESKTOP_COLOUR = (0x33, 0x66, 0x99)
SCALE = 2


@pytest.fixture(params=["no window manager", "openbox"])
def desktop(request, x_server, scene):
    """The desktop painted a colour of its own, and its window manager, if any,
    once it has taken the screen."""
    subprocess.run(["xsetroot", "-display", x_server.display, "-solid",
                    "#%02x%02x%02x" % DESKTOP_COLOUR], check=True)
    manager = None
    if request.param == "openbox":
        manager = xservers.start_window_manager(x_server.display, log=scene.root / "openbox.log")
    yield request.param
    if manager:
        manager.terminate()
        manager.wait()


def area_of(picture, area):
    x, y, width, height = area
    return picture[y:y + height, x:x + width]


def shows(screen, area, expected):
    """Whether a capture shows EXPECTED, pixel for pixel, in AREA."""
    return numpy.array_equal(area_of(screen.capture(), area), expected)


def differing(screen, area, expected):
    return int((area_of(screen.last, area) != expected).any(axis=2).sum())


def window_of(screen, width, height):
    """The game's window, once it has that size: its area on the screen."""
    area = screen.window_area("Quasarkin")
    return area if area and area[2:] == (width, height) else None


def shows_window(screen, width, height, expected):
    """Whether a capture shows EXPECTED in the game's window of that size. The
    window is looked up at every look: a window manager may move a window it
    has just taken in, to give it its frame."""
    area = window_of(screen, width, height)
    return area is not None and shows(screen, area, expected)


def alt_enter(screen, you, width, height):
    """Alt+Enter, held until the game's window has the new size; its area."""
    screen.key_down("Alt_L")
    screen.key_down("Return")
    area = until(lambda: window_of(screen, width, height), 30, you.game)
    screen.key_up("Return")
    screen.key_up("Alt_L")
    return area


@pytest.mark.parametrize("x_server", [TWO_MONITORS], indirect=True)
def test_full_screen_fills_one_monitor_and_holds_nothing(scene, x_server, desktop, screen, player,
                                                         title_page):
    monitor = x_server.monitors[0]
    other = x_server.monitors[1]
    expected = enlarged(title_page, SCALE, monitor[2], monitor[3])
    game = scene.start(scene.workdir("run"), screen.display)
    you = player(game)
    assert you.window_shown(30), "no window"
    assert window_of(screen, monitor[2], monitor[3]) is not None or \
        until(lambda: window_of(screen, monitor[2], monitor[3]), 30, game), \
        f"the window is {screen.window_area('Quasarkin')}, not one monitor's size"

    # The title page comes some 7 s after start-up and holds still for 5 s.
    assert until(lambda: shows(screen, monitor, expected), 60, game, pace=0.5), \
        f"no capture of the first monitor matched the title page at {SCALE}x " \
        f"(the last differs in {differing(screen, monitor, expected)} pixels)"
    assert (area_of(screen.last, other) == DESKTOP_COLOUR).all(), \
        "the second monitor does not show its desktop"
    assert screen.grab_keyboard_and_pointer() == (GRAB_SUCCESS, GRAB_SUCCESS), \
        "another client could not take the keyboard and the pointer"
    assert you.hold_until_exit("q") == 0


@pytest.mark.parametrize("x_server", [TWO_MONITORS], indirect=True)
@pytest.mark.parametrize("options, scale", [
    (["--window"], 2),
    (["--scale", "1"], 1),
])
def test_a_window_at_a_whole_number_scale(scene, x_server, desktop, screen, player, title_page,
                                          geometry, options, scale):
    width, height = scale * geometry["screen_width"], scale * geometry["screen_height"]
    expected = enlarged(title_page, scale, width, height)
    game = scene.start(scene.workdir("run"), screen.display,
                       command=[str(scene.game_binary), *options])
    you = player(game)
    window = until(lambda: window_of(screen, width, height), 30, game)
    assert window, f"the window is {screen.window_area('Quasarkin')}, not {width} x {height}"
    x, y = window[:2]
    assert any(mx <= x and x + width <= mx + mw and my <= y and y + height <= my + mh
               for mx, my, mw, mh in x_server.monitors), f"the window at {window} spans monitors"
    # The title page comes round once in each pass of the attract sequence,
    # about 17 s: a minute sees it three times on a slow machine.
    assert until(lambda: shows_window(screen, width, height, expected), 60, game, pace=0.5), \
        f"no capture of the window matched the title page at {scale}x " \
        f"(the last differs in {differing(screen, window, expected)} pixels)"
    assert you.hold_until_exit("q") == 0


def field_of(screen, area):
    """The game's 640 x 480 picture in AREA of the last capture, each SCALE x
    SCALE square read as one pixel."""
    return area_of(screen.last, area)[::SCALE, ::SCALE]


@pytest.mark.parametrize("x_server", [TWO_MONITORS], indirect=True)
def test_alt_enter_switches_to_a_window_and_back(scene, x_server, desktop, screen, player,
                                                  title_page, geometry):
    g = geometry
    monitor = x_server.monitors[0]
    full = enlarged(title_page, SCALE, monitor[2], monitor[3])
    width, height = SCALE * g["screen_width"], SCALE * g["screen_height"]
    framed = enlarged(title_page, SCALE, width, height)
    game = scene.start(scene.workdir("run"), screen.display)
    you = player(game)
    assert you.window_shown(30), "no window"
    assert until(lambda: shows(screen, monitor, full), 60, game, pace=0.5), \
        "no capture matched the title page full screen"

    window = alt_enter(screen, you, width, height)
    assert window, f"Alt+Enter: the window is {screen.window_area('Quasarkin')}, " \
                   f"not {width} x {height}"
    assert until(lambda: shows_window(screen, width, height, framed), 60, game, pace=0.5), \
        f"no capture of the window matched the title page at {SCALE}x " \
        f"(the last differs in {differing(screen, window, framed)} pixels)"
    assert alt_enter(screen, you, *monitor[2:]), "Alt+Enter again: not full screen"
    assert until(lambda: shows(screen, monitor, full), 60, game, pace=0.5), \
        "back in full screen, no capture matched the title page"

    # A game in play: the side panel's divider shows, the field moves on in
    # the window, and Q still ends it.
    picture = (monitor[0] + (monitor[2] - width) // 2, monitor[1] + (monitor[3] - height) // 2,
               width, height)
    divider = (g["field_width"], 0, 2, g["screen_height"])

    def in_play(area):
        field = field_of(screen, area) if screen.capture() is not None else None
        return int(matches(area_of(field, divider), "purple").sum()) == 2 * g["screen_height"]

    started = you.start_a_game(lambda: in_play(picture))
    assert started, "Enter started no game"
    window = alt_enter(screen, you, width, height)
    assert window, "Alt+Enter during play: no window"
    def window_now():
        return window_of(screen, width, height) or window

    assert until(lambda: in_play(window_now()), 30, game), "the game in the window is not in play"
    before = field_of(screen, window_now())[:, :g["field_width"]].copy()
    assert until(lambda: in_play(window_now()) and not numpy.array_equal(
        field_of(screen, window_now())[:, :g["field_width"]], before), 30, game), \
        "the field stands still in the window"
    assert you.hold_until_exit("q") == 0
