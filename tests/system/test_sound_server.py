"""The real game on a desktop's sound server: PipeWire or PulseAudio, started
by hand with a null sink as the default (tools/check/sound_server.py). The game
reaches PipeWire through a stream of the server's own, and PulseAudio through
ALSA's default device, as on a desktop. What the game plays is heard at
the sink; the server killed in play and started again, the sound comes back
without a restart of the game, the picture goes on all the while and nothing
spins while it waits. With the server down at start-up the game says that no
sound device could be opened, as with no device at all."""
import os
import pathlib
import sys
import time

import numpy
import pytest

from game import check_failed_start, message_pattern, plant_hi_dat, until

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools" / "check"))
import sound_server  # noqa: E402

# The goal is 2 s from the server's return; a loaded machine running the
# sanitizer build is given more, and the time taken is reported.
SOUND_BACK_SECONDS = 20
SOUND_BACK_GOAL = 2.0
# While the server is away the game waits for it: no thread of the game may
# spin. The goal is 2 % of a core; a thread kept busy gets far more than this
# bound even on a loaded machine, and the sanitizer build's frame loop far less.
DOWN_SECONDS = 2.0
BUSIEST_THREAD_SHARE = 0.3
TICKS = os.sysconf("SC_CLK_TCK")
# The thread that runs PipeWire's stream for the game, named by the game.
# The thread of each server's own stream, by the server's kind.
STREAM_THREADS = {"pipewire": "quasarkin-pw", "pulse": "quasarkin-pa"}


@pytest.fixture(params=sound_server.KINDS)
def sound_server_up(request, scene):
    """PipeWire, the desktops' default, and PulseAudio, each running."""
    server = server_or_skip(request.param, scene.root / request.param)
    try:
        server.start()
        yield server
    finally:
        server.close()


def server_or_skip(kind, folder):
    problem = sound_server.missing(kind)
    if problem:
        pytest.skip(f"no {kind} server here: {problem}")
    return sound_server.SoundServer(kind, folder)


def picture_moves(screen, game, seconds=30):
    """Waits for the screen to change: the stars move in every frame of play."""
    before = screen.capture()
    return until(lambda: not numpy.array_equal(screen.capture(), before), seconds, game)


def thread_ticks(pid):
    """Processor time so far of each thread of PID, in clock ticks, by thread id."""
    ticks = {}
    for task in pathlib.Path(f"/proc/{pid}/task").iterdir():
        try:
            fields = (task / "stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue  # the thread ended
        ticks[task.name] = int(fields[11]) + int(fields[12])
    return ticks


def thread_names(pid):
    names = set()
    for task in pathlib.Path(f"/proc/{pid}/task").iterdir():
        try:
            names.add((task / "comm").read_text().strip())
        except OSError:
            continue  # the thread ended
    return names


def takes_its_own_road(server, game):
    """Whether the game plays through the server's own stream, not another's
    nor ALSA's plugin."""
    names = thread_names(game.pid)
    return all((thread in names) == (kind == server.kind) for kind, thread in STREAM_THREADS.items())


class EnterByTurns:
    """Enter down and up again by turns, once a call: a game that has ended
    meanwhile (an idle ship is soon lost) starts again and its jingle is heard
    instead of the loop. In play Enter does nothing."""

    def __init__(self, screen):
        self.screen = screen
        self.down = False

    def __call__(self):
        (self.screen.key_up if self.down else self.screen.key_down)("Return")
        self.down = not self.down

    def release(self):
        if self.down:
            self()


def test_sound_comes_back_after_the_server_is_killed_and_started_again(scene, screen, player,
                                                                      sound_server_up):
    server = sound_server_up
    capture = sound_server.Capture(server, scene.root / "heard")
    try:
        game = scene.start(scene.workdir("run"), screen.display, env=server.environment())
        you = player(game)
        assert you.started(), "the game showed no frame"
        playing = time.monotonic()
        # In play the background loop sounds all the time, from "READY!" on.
        assert you.start_a_game(), "no game in play within 60 s of Enter"
        assert until(lambda: capture.first_sound_after(playing), 60, game), \
            "nothing heard at the sink in play"
        assert takes_its_own_road(server, game), f"the game reached {server.kind} the wrong way"

        server.stop()
        gone, before = time.monotonic(), thread_ticks(game.pid)
        assert picture_moves(screen, game), "the picture stopped with the server"
        # Measured over a while: the picture moves and the threads take their share.
        until(lambda: time.monotonic() - gone >= DOWN_SECONDS and picture_moves(screen, game),
              60, game)
        after, away = thread_ticks(game.pid), time.monotonic() - gone
        busiest = max(after[t] - before.get(t, 0) for t in after) / TICKS / away
        assert busiest < BUSIEST_THREAD_SHARE, \
            f"a thread of the game took {busiest:.0%} of a core while the server was away"
        server.start()
        back = time.monotonic()
        enter = EnterByTurns(screen)
        heard = until(lambda: capture.first_sound_after(back) or enter(), SOUND_BACK_SECONDS, game,
                      0.1)
        enter.release()
        assert game.alive(), f"the game ended with status {game.status} after the server came back"
        assert heard, f"no sound within {SOUND_BACK_SECONDS} s of the server's return"
        print(f"sound back {heard - back:.2f} s after the server's return (goal {SOUND_BACK_GOAL} s)")
        assert takes_its_own_road(server, game), \
            f"the game came back to {server.kind} the wrong way"
        assert picture_moves(screen, game), "the picture stopped after the server came back"
        assert you.hold_until_exit("q") == 0
    finally:
        capture.stop()


@pytest.mark.parametrize("kind", sound_server.KINDS)
def test_server_down_at_start_up_says_no_sound_device(scene, screen, facts, kind):
    server = server_or_skip(kind, scene.root / kind)  # its folder and ALSA file, never started
    run = scene.workdir("run")
    plant_hi_dat(run)
    status = scene.start(run, screen.display, env=server.environment()).wait(60)
    check_failed_start(scene, run, status, message_pattern(facts["no_sound_device"]))
