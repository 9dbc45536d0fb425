"""The game starts into its attract screen, full screen, and Q or X ends it
with exit status 0 and the best score written to "hi.dat"."""
import pytest


@pytest.mark.parametrize("key, before, after", [
    ("q", None, "10000"),
    ("q", "250\n", "250"),
    ("x", None, "10000"),
], ids=["q, no hi.dat", "q, hi.dat 250", "x, no hi.dat"])
def test_quits_and_keeps_the_best(scene, screen, player, geometry, key, before, after):
    run = scene.workdir("run")
    if before is not None:
        (run / "hi.dat").write_text(before)
    game = scene.start(run, screen.display)
    you = player(game)
    assert you.window_shown(60), "no window titled Quasarkin"
    assert you.first_frame_shown(60), "no frame shown"

    # The attract screen is mostly black, the empty root white: a dark capture
    # shows the game's frame covering the screen.
    shown = screen.capture()
    assert shown.shape == (geometry["screen_height"], geometry["screen_width"], 3)
    assert shown.mean() / 255 < 0.5, "the capture is not dark: no frame covers the screen"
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
