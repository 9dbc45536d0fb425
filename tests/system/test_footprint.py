"""The short version of tools/measure/play.sh: a few seconds of play on a
private X server, with the operating system's own accounting. The memory the
game owns (private, in /proc/PID/smaps_rollup: not the shared libraries, nor
the screen's segment it shares with the X server) must stay within 6 MB; the
processor share must stay far from a core spent
waiting (tools/measure/play.sh measures a minute of it against 5 %). A
sanitizer build carries its own memory and work, so it is skipped."""
import os
import re
import subprocess
import time

import pytest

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


def test_play_stays_small_and_cheap(scene, screen, player, game_binary):
    if re.search(r"lib[at]san", subprocess.run(["ldd", game_binary], capture_output=True,
                                                text=True).stdout):
        pytest.skip("a sanitizer build")
    game = scene.start(scene.workdir("run"), screen.display)
    you = player(game)
    assert you.started(), "the game showed no frame"
    assert you.start_a_game(), "no ship on its row within 60 s of Enter"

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
    print(f"private memory {private_kb} kB (proportional set {pss_kb} kB), "
          f"processor {cpu_percent:.1f} % over {seconds:.0f} s")

    assert private_kb <= MAX_PRIVATE_KB
    assert cpu_percent <= MAX_CPU_PERCENT
    assert you.hold_until_exit("q") == 0
