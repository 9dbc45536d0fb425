"""On a desktop bigger than 640 x 480 the game fills the screen without a
change of mode: the picture enlarged by the largest whole number that fits,
each game pixel a solid square, centred in black. A capture of the title page
must match, pixel for pixel, the replay tool's picture of the same page
enlarged and centred the same way."""
import pathlib
import shutil
import subprocess
import tempfile

import numpy
import pytest

from game import until
from screen import read_bmp

# The title page holds still from frame 400 to 699 of every attract pass.
TITLE_FRAME = 500


@pytest.fixture(scope="module")
def title_page(data_dir, game_binary):
    """The title page as the replay tool draws it."""
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="quasarkin-title."))
    run = scratch / "data"
    shutil.copytree(data_dir, run, ignore=shutil.ignore_patterns("hi.dat"))
    subprocess.run([game_binary.parent / "quasarkin-replay", "--frames", str(TITLE_FRAME + 1),
                    "--snap", str(TITLE_FRAME), "--snap-dir", scratch], cwd=run, check=True,
                   capture_output=True)
    yield read_bmp(scratch / f"{TITLE_FRAME}.bmp")
    shutil.rmtree(scratch)


def enlarged(picture, scale, width, height):
    """PICTURE, each pixel a SCALE x SCALE square, centred in black."""
    big = picture.repeat(scale, axis=0).repeat(scale, axis=1)
    canvas = numpy.zeros((height, width, 3), numpy.uint8)
    top, left = (height - big.shape[0]) // 2, (width - big.shape[1]) // 2
    canvas[top:top + big.shape[0], left:left + big.shape[1]] = big
    return canvas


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
