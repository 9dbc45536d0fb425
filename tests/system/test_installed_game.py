"""The game as a player gets it: installed with DESTDIR under /usr, started by
its launcher with a fresh HOME. The launcher makes the player's own directory
and links the installed pictures and sounds into it; Enter starts a game, Q
ends it with exit status 0 and "hi.dat" lands in the player's directory, read
back on the next start; a second player's score is their own. The installed
desktop entry, metadata and manual page pass their own checkers."""
import filecmp
import os
import pathlib
import re
import shutil
import struct
import subprocess
import tempfile

import numpy
import pytest

from game import until
from screen import read_bmp

# Everything installed is one of these; tests and tools stay out.
EXPECTED_PATHS = [
    r"usr/games/quasarkin",
    r"usr/lib/games/quasarkin/quasarkin",
    r"usr/share/games/quasarkin/({folders})/.*\.(bmp|wav)",
    r"usr/share/applications/example.brindlecove.quasarkin.desktop",
    r"usr/share/metainfo/example.brindlecove.quasarkin.metainfo.xml",
    r"usr/share/icons/hicolor/[0-9]+x[0-9]+/apps/quasarkin.png",
    r"usr/share/man/man6/quasarkin.6",
    r"usr/share/doc/quasarkin/README.md",
    r"usr/share/doc/quasarkin/copyright",
]
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
DESKTOP = "usr/share/applications/example.brindlecove.quasarkin.desktop"
METAINFO = "usr/share/metainfo/example.brindlecove.quasarkin.metainfo.xml"
MANUAL = "usr/share/man/man6/quasarkin.6"
GAMES = "usr/share/games/quasarkin"


@pytest.fixture(scope="module")
def stage(game_binary):
    """The build installed under a scratch DESTDIR, once for the module."""
    stage = pathlib.Path(tempfile.mkdtemp(prefix="quasarkin-stage.")).resolve()
    installed = subprocess.run(["cmake", "--install", game_binary.parent, "--prefix", "/usr"],
                               env=dict(os.environ, DESTDIR=str(stage)), capture_output=True,
                               text=True)
    assert installed.returncode == 0, f"cmake --install failed:\n{installed.stdout}{installed.stderr}"
    yield stage
    shutil.rmtree(stage)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: not a PNG"
    return struct.unpack(">II", head[16:24])


def same_trees(left, right):
    compared = filecmp.dircmp(left, right)
    _, mismatched, unread = filecmp.cmpfiles(left, right, compared.common_files, shallow=False)
    return not (compared.left_only or compared.right_only or compared.funny_files or mismatched
                or unread) and all(same_trees(left / d, right / d) for d in compared.common_dirs)


def test_installs_the_game_and_nothing_else(stage, data_dir, manifest):
    folders = "|".join(manifest.folders)
    pattern = re.compile("|".join(f"(?:{p.replace('{folders}', folders)})" for p in EXPECTED_PATHS))
    installed = [str(path.relative_to(stage)) for path in stage.rglob("*") if path.is_file()]
    assert [path for path in installed if not pattern.fullmatch(path)] == []
    for size in ICON_SIZES:
        assert png_size(stage / f"usr/share/icons/hicolor/{size}x{size}/apps/quasarkin.png") == \
            (size, size)
    for part in manifest.folders:
        assert same_trees(data_dir / part, stage / GAMES / part), f"the installed {part} differ"


# The checkers, each on the staged file; any word from them is a fault.
@pytest.mark.parametrize("command, path, faults", [
    (["desktop-file-validate"], DESKTOP, r"(?s).+"),
    (["appstreamcli", "validate", "--no-net"], METAINFO, r"(?m)^[EW]:"),
    (["man", "--warnings", "-l"], MANUAL, r"(?s).+"),
], ids=["desktop entry", "metainfo", "manual page"])
def test_the_installed_files_pass_their_checkers(stage, command, path, faults):
    checked = subprocess.run(command + [stage / path], capture_output=True, text=True)
    # The manual page goes to the standard output; only its warnings count.
    said = checked.stderr if command[0] == "man" else checked.stdout + checked.stderr
    assert checked.returncode == 0 and not re.search(faults, said), said


def test_the_desktop_entry_is_an_arcade_game(stage):
    assert "Categories=Game;ArcadeGame;" in (stage / DESKTOP).read_text().splitlines()


def differs(a, b):
    """Whether two pictures differ anywhere by more than 5 % of a channel's range."""
    distance = numpy.sqrt(((a.astype(float) - b.astype(float)) ** 2).mean(axis=2))
    return bool((distance > 0.05 * 255).any())


class Players:
    """The installed game played by players with their own homes."""

    def __init__(self, scene, screen, player, stage, geometry, manifest):
        g = geometry
        self.scene, self.screen, self.player, self.stage = scene, screen, player, stage
        self.folders = manifest.folders
        # The side panel's hi-score line.
        self.line = (slice(g["hi_score_y"], g["hi_score_y"] + g["cell"]),
                     slice(g["panel_x"], g["screen_width"]))
        self.elsewhere = scene.root / "elsewhere"
        self.elsewhere.mkdir()
        self.references = {}

    def reference(self, value):
        """The hi-score line as the replay tool draws it with a given "hi.dat",
        a little after Enter: what the real game must show."""
        if value not in self.references:
            run = self.scene.root / f"reference-{value}"
            (run / "snaps").mkdir(parents=True)
            for part in self.folders:
                shutil.copytree(self.scene.data_dir / part, run / part)
            (run / "hi.dat").write_text(str(value))
            (run / "keys.txt").write_text("10 ENTER\n20\n")
            subprocess.run([self.scene.game_binary.parent / "quasarkin-replay", "--frames", "41",
                            "--input", "keys.txt", "--snap", "40", "--snap-dir", "snaps"],
                           cwd=run, check=True, capture_output=True)
            self.references[value] = read_bmp(run / "snaps" / "40.bmp")[self.line]
        return self.references[value]

    def play_once(self, home, hi_score, xdg=None):
        """Starts the launcher from an unrelated folder as the player with HOME
        (and XDG_DATA_HOME, when given), presses Enter, waits for the panel to
        show HI_SCORE and quits with Q."""
        game = self.scene.start(self.elsewhere, self.screen.display,
                                command=[str(self.stage / "usr/games/quasarkin")],
                                env={"HOME": str(home), "XDG_DATA_HOME": xdg and str(xdg)})
        you = self.player(game)
        assert you.window_shown(20) and you.first_frame_shown(10), "the game showed no frame"
        expected = self.reference(hi_score)
        shown = you.start_a_game(lambda: not differs(self.screen.capture()[self.line], expected),
                                 30, pace=0.1)
        assert shown, f"the panel did not show the hi-score {hi_score} after Enter"
        assert you.hold_until_exit("q") == 0


def test_each_player_keeps_their_own_best(scene, screen, player, stage, geometry, manifest):
    players = Players(scene, screen, player, stage, geometry, manifest)
    assert differs(players.reference(10000), players.reference(12300)), \
        "the two hi-scores look alike on the panel: the checks below could not tell them apart"
    player_a, player_b = scene.root / "home-a", scene.root / "home-b"
    player_a.mkdir()
    player_b.mkdir()
    own_dir = player_a / ".local/share/quasarkin"

    players.play_once(player_a, 10000)
    assert (own_dir / "hi.dat").read_text() == "10000"
    for part in manifest.folders:
        assert os.readlink(own_dir / part) == str(stage / GAMES / part)
    assert [*stage.rglob("hi.dat*"), *players.elsewhere.rglob("hi.dat*")] == [], \
        "hi.dat written outside the player's directory"

    # A short test game cannot beat 10000, so the player's earlier best is put
    # in the file; and a link left by an install elsewhere must be replaced.
    (own_dir / "hi.dat").write_text("12300")
    (own_dir / "sprites").unlink()
    (own_dir / "sprites").symlink_to(scene.root / "gone")
    players.play_once(player_a, 12300)
    assert (own_dir / "hi.dat").read_text() == "12300"

    players.play_once(player_b, 10000, scene.root / "xdg-b")
    assert (scene.root / "xdg-b/quasarkin/hi.dat").read_text() == "10000"
    assert (own_dir / "hi.dat").read_text() == "12300"
    assert not (player_b / ".local").exists(), \
        "with XDG_DATA_HOME set, the launcher still made its own directory in HOME"
