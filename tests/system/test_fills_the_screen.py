"""On a desktop bigger than 640 x 480 the game fills the screen without a
change of mode: the picture enlarged by the largest whole number that fits,
each game pixel a solid square, centred in black. A capture of the title page
must match, pixel for pixel, the replay tool's picture of the same page
enlarged and centred the same way."""
import numpy
import pytest

from game import until
from screen import enlarged


@pytest.mark.parametrize("x_server, scale", [
    ("1920x1080x24", 2),
    ("2560x1440x24", 3),
    ("1366x768x16", 1),
], indirect=["x_server"])
def test_the_title_page_fills_the_screen(scene, x_server, screen, player, title_page, scale):
    expected = enlarged(title_page, scale, x_server.width, x_server.height)
    game = scene.start(scene.workdir("run"), screen.display)
    you = player(game)
    assert you.window_shown(10) and you.first_frame_shown(10), "no frame shown"

    # The first pass of the title page comes some 7 s after start-up; two whole
    # passes of the attract sequence are given to it. The page holds still for
    # 5 s: a look every half second finds it.
    matched = until(lambda: numpy.array_equal(screen.capture(), expected), 40, game, pace=0.5)
    differing = int((screen.last != expected).any(axis=2).sum())
    assert matched, f"no capture matched the title page enlarged {scale}x " \
                    f"(the last differs in {differing} pixels)"
    assert you.hold_until_exit("q") == 0
