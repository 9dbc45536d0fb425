"""The short version of tools/measure/play.sh: a few seconds of play on a
private X server, full screen at 1x (640 x 480), 2x (1920 x 1080) and 3x
(2560 x 1440), with the operating system's own accounting. The memory the
game owns (private, in /proc/PID/smaps_rollup: not the shared libraries, nor
the screen's segment it shares with the X server) must stay within 6 MB at
each; the processor share must stay far from a core spent waiting
(tools/measure/play.sh measures a minute of it against 5 %). A sanitizer build
carries its own memory and work, so it is skipped."""
import os
import re
import subprocess
import time

import pytest

from game import until

MAX_PRIVATE_KB = 6144
MAX_CPU_PERCENT = 10
PLAY_SECONDS = 6


def processor_ticks(pid):
    # Fields 14 and 15 of /proc/PID/stat: user and system time.
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def smaps_kb(pid):
    """Private memory and proportional set size, in kB."""
    with open(f"/proc/{pid}/smaps_rollup") as f:
        text = f.read()
    field = lambda name: sum(int(kb) for kb in re.findall(rf"^{name}:\s+(\d+)", text, re.M))
    return field("Private_(?:Clean|Dirty)"), field("Pss")


@pytest.mark.parametrize("x_server", ["640x480x16", "1920x1080x24", "2560x1440x24"],
                         indirect=True, ids=["1x", "2x", "3x"])
def test_play_stays_small_and_cheap(scene, x_server, screen, player, reader, geometry,
                                    game_binary):
    if re.search(r"lib[at]san", subprocess.run(["ldd", game_binary], capture_output=True,
                                                text=True).stdout):
        pytest.skip("a sanitizer build")
    game = scene.start(scene.workdir("run"), screen.display)
    you = player(game)
    assert you.started(), "the game showed no frame"
    assert you.start_a_game(), "no ship on its row within 60 s of Enter"

    # A pause and back first, while the ship is safe: what the pause takes
    # stays taken. Paused: "PAUSED" in yellow with black above it, beside the
    # side panel (the title pages have yellow text there too).
    g = geometry
    cell = g["cell"]
    word = (g["paused_x"], g["paused_y"], 6 * cell, cell)
    above = (g["paused_x"] - cell // 2, g["paused_y"] - cell // 2, 7 * cell, cell // 2)
    divider = (g["field_width"], 0, 2, g["screen_height"])

    def paused_shown():
        picture = you.picture()
        return reader.count(picture, "yellow", *word) >= 100 and \
            reader.count(picture, "any", *above) == 0 and \
            reader.count(picture, "purple", *divider) == 2 * g["screen_height"]

    # P pauses and the Pause key goes on: a second P could go up and down
    # again between two looks of the paused game, which would see no press.
    for key, paused in (("p", True), ("Pause", False)):
        screen.key_down(key)
        shown = until(lambda: paused_shown() == paused, 60, game)
        screen.key_up(key)
        assert shown, f"{key} held for 60 s: the game is {'not ' if paused else ''}paused"

    screen.key_down("Control_L")
    before_ticks, before = processor_ticks(game.pid), time.monotonic()
    for _ in range(PLAY_SECONDS):
        screen.key_down("Left")
        time.sleep(0.5)
        screen.key_up("Left")
        screen.key_down("Right")
        time.sleep(0.5)
        screen.key_up("Right")
    ticks, seconds = processor_ticks(game.pid) - before_ticks, time.monotonic() - before
    screen.key_up("Control_L")

    private_kb, pss_kb = smaps_kb(game.pid)
    cpu_percent = 100 * ticks / os.sysconf("SC_CLK_TCK") / seconds
    print(f"{x_server.width}x{x_server.height}: private memory {private_kb} kB (proportional set {pss_kb} kB), "
          f"processor {cpu_percent:.1f} % over {seconds:.0f} s")

    assert private_kb <= MAX_PRIVATE_KB
    assert cpu_percent <= MAX_CPU_PERCENT
    assert you.hold_until_exit("q") == 0
