"""Fixtures of the system tests: the real game binary on a private X server,
in a scratch copy of data/ with a silent sound device and a message box that
records instead of waiting. A failing test keeps what it looked at under
/tmp/quasarkin-failed-* and shows the game's last output."""
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile

import numpy
import pytest

sys.path.insert(0, str(pathlib.Path(__file__).parent))

import xservers  # noqa: E402
from game import Manifest, Scene, until  # noqa: E402
from screen import Screen, read_bmp  # noqa: E402
from screen_facts import Reader  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]


def pytest_addoption(parser):
    parser.addoption("--game", default=str(ROOT / "build" / "quasarkin"),
                     help="the game binary; its build folder holds the replay tool and "
                          "system-facts.json")
    parser.addoption("--data", default=str(ROOT / "data"), help="the data directory")


def pytest_sessionfinish(session, exitstatus):
    # Every test skipped: ctest's SKIP_RETURN_CODE shows the module as skipped.
    reporter = session.config.pluginmanager.get_plugin("terminalreporter")
    if exitstatus == 0 and reporter and reporter.stats.get("skipped") and \
            not reporter.stats.get("passed"):
        session.exitstatus = 77


@pytest.fixture(scope="session")
def game_binary(request):
    return pathlib.Path(request.config.getoption("--game")).resolve()


@pytest.fixture(scope="session")
def data_dir(request):
    return pathlib.Path(request.config.getoption("--data")).resolve()


@pytest.fixture(scope="session")
def facts(game_binary):
    """The geometry and the failure messages, as the game's build has them."""
    with open(game_binary.parent / "system-facts.json") as f:
        return json.load(f)


@pytest.fixture(scope="session")
def geometry(facts):
    return facts["geometry"]


@pytest.fixture(scope="session")
def manifest(data_dir):
    return Manifest(data_dir)


@pytest.fixture(scope="session")
def reader(geometry, data_dir, manifest):
    return Reader(geometry, data_dir, manifest)


# The title page holds still from frame 400 to 699 of every attract pass, 5 s.
TITLE_FRAME = 500


@pytest.fixture(scope="session")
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


@pytest.fixture
def scene(request, data_dir, game_binary):
    """The test's scratch directory, gone after it; the games it starts are
    stopped after it."""
    root = pathlib.Path(tempfile.mkdtemp(prefix="quasarkin-system.")).resolve()
    scene = Scene(root, data_dir, game_binary)
    request.node.scene = scene
    yield scene
    scene.stop_all()
    shutil.rmtree(root, ignore_errors=True)


@pytest.fixture
def x_server(request, scene):
    """A private X server; a test names its shape through indirect
    parametrisation: WIDTHxHEIGHTxDEPTH, after the kind of server and a space
    for another than Xvfb (640x480x16 on Xvfb when not named)."""
    kind, _, size = getattr(request, "param", "640x480x16").rpartition(" ")
    server = xservers.start(size, kind or "xvfb",
                            log=scene.root / f"xserver-{len(scene.screens)}.log")
    yield server
    server.stop()


@pytest.fixture
def screen(x_server, scene):
    """The test's own client of that server, with the empty screen seen."""
    screen = Screen(x_server.display)
    screen.blank = screen.capture()
    scene.screens.append(screen)
    yield screen
    screen.close()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    scene = getattr(item, "scene", None)
    if report.failed and report.when == "call" and scene is not None:
        name = item.nodeid.split("::")[0].rsplit("/", 1)[-1].removesuffix(".py")
        report.sections.append(("what the test saw", scene.keep(name)))


class Player:
    """Watches the game on the screen and presses its keys."""

    def __init__(self, screen, reader, game):
        self.screen = screen
        self.reader = reader
        self.game = game

    def window_shown(self, seconds):
        """Waits for the game's window, found by its title."""
        return until(lambda: self.screen.has_window("Quasarkin"), seconds, self.game, 0.01)

    def first_frame_shown(self, seconds):
        """Waits for the screen to differ from the empty one."""
        return until(lambda: not numpy.array_equal(self.screen.capture(), self.screen.blank),
                     seconds, self.game, 0.02)

    def started(self, seconds=60):
        return self.window_shown(seconds) and self.first_frame_shown(seconds)

    def start_a_game(self, shown=None, seconds=60, pace=0.05):
        """Holds Enter until SHOWN answers (by default: until the ship stands
        on its row, a game in play); its first true answer, or its last. A tap
        could fall between two frames, so Enter is held."""
        if shown is None:
            shown = lambda: self.reader.ship_x(self.screen.capture()) >= 0  # noqa: E731
        self.screen.key_down("Return")
        seen = until(shown, seconds, self.game, pace)
        self.screen.key_up("Return")
        return seen

    def hold_until_exit(self, key, seconds=60):
        """Holds KEY until the game has ended; its exit status. A key pressed
        and released between two frames would be missed, and a loaded machine
        can stretch a frame far beyond its 17 ms."""
        self.screen.key_down(key)
        self.game.ended_within(seconds)
        self.screen.key_up(key)
        return self.game.wait(10)


@pytest.fixture
def player(screen, reader):
    return lambda game: Player(screen, reader, game)
