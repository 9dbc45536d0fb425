"""The game starts into its attract sequence, full screen, where the title
page shows as the replay tool draws it, and Q or X ends it with exit status 0
and the best score written to "hi.dat"."""
import numpy
import pytest

from game import until


@pytest.mark.parametrize("key, before, after", [
    ("q", None, "10000"),
    ("q", "250\n", "250"),
    ("x", None, "10000"),
], ids=["q, no hi.dat", "q, hi.dat 250", "x, no hi.dat"])
def test_quits_and_keeps_the_best(scene, screen, player, title_page, key, before, after):
    run = scene.workdir("run")
    if before is not None:
        (run / "hi.dat").write_text(before)
    game = scene.start(run, screen.display)
    you = player(game)
    assert you.started(), "no frame shown"

    # The title page, pixel for pixel as the replay tool draws it, over the
    # whole screen. It comes some 7 s after start-up and holds still for 5 s:
    # a look every half second finds it, and two passes of the attract
    # sequence are given to it.
    shown = until(lambda: numpy.array_equal(screen.capture(), title_page), 40, game, pace=0.5)
    differing = int((screen.last != title_page).any(axis=2).sum())
    assert shown, f"no capture matched the title page (the last differs in {differing} pixels)"
    assert game.alive(), "the game ended before the key was pressed"

    assert you.hold_until_exit(key) == 0
    assert (run / "hi.dat").read_bytes() == after.encode()


def test_the_close_button_quits_and_keeps_the_best(scene, screen, player):
    """In a window the window manager's close button ends the game as Q does."""
    run = scene.workdir("run")
    (run / "hi.dat").write_text("250\n")
    game = scene.start(run, screen.display, command=[str(scene.game_binary), "--window"])
    you = player(game)
    assert you.started(), "no frame shown"
    screen.press_close_button("Quasarkin")
    assert game.wait(60) == 0
    assert (run / "hi.dat").read_bytes() == b"250"
