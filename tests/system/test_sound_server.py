"""The real game on a desktop's sound server: PipeWire, started by hand with a
null sink as the default (tools/check/sound_server.py), reached through ALSA's
default device as on a desktop. What the game plays is heard at the sink; the
server killed in play and started again, the sound comes back without a
restart of the game, and the picture goes on all the while."""
import pathlib
import sys
import time

import numpy
import pytest

from game import until

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools" / "check"))
import sound_server  # noqa: E402

# The goal is 2 s from the server's return; a loaded machine running the
# sanitizer build is given more, and the time taken is reported.
SOUND_BACK_SECONDS = 20
SOUND_BACK_GOAL = 2.0


@pytest.fixture
def pipewire(scene):
    problem = sound_server.missing("pipewire")
    if problem:
        pytest.skip(f"no PipeWire here: {problem}")
    server = sound_server.SoundServer("pipewire", scene.root / "pipewire")
    try:
        server.start()
        yield server
    finally:
        server.close()


def picture_moves(screen, game, seconds=30):
    """Waits for the screen to change: the stars move in every frame of play."""
    before = screen.capture()
    return until(lambda: not numpy.array_equal(screen.capture(), before), seconds, game)


def test_sound_comes_back_after_the_server_is_killed_and_started_again(scene, screen, player,
                                                                      pipewire):
    capture = sound_server.Capture(pipewire, scene.root / "heard")
    try:
        game = scene.start(scene.workdir("run"), screen.display, env=pipewire.environment())
        you = player(game)
        assert you.started(), "the game showed no frame"
        playing = time.monotonic()
        # In play the background loop sounds all the time, from "READY!" on.
        assert you.start_a_game(), "no game in play within 60 s of Enter"
        assert until(lambda: capture.first_sound_after(playing), 60, game), \
            "nothing heard at the sink in play"

        pipewire.stop()
        assert picture_moves(screen, game), "the picture stopped with the server"
        pipewire.start()
        back = time.monotonic()
        heard = until(lambda: capture.first_sound_after(back), SOUND_BACK_SECONDS, game, 0.1)
        assert game.alive(), f"the game ended with status {game.status} after the server came back"
        assert heard, f"no sound within {SOUND_BACK_SECONDS} s of the server's return"
        print(f"sound back {heard - back:.2f} s after the server's return (goal {SOUND_BACK_GOAL} s)")
        assert picture_moves(screen, game), "the picture stopped after the server came back"
        assert you.hold_until_exit("q") == 0
    finally:
        capture.stop()
