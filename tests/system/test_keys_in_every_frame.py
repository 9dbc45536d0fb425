"""The keys the game adds act on each press, however short, in every frame:
Alt+Enter and M tapped while "READY!" shows, the frames between lives, switch
the screen and mute the game, and the choices file keeps both."""
import pytest

from game import until


def window_size(screen):
    area = screen.window_area("Quasarkin")
    return area[2:] if area else None


@pytest.mark.parametrize("x_server", ["1920x1080x24"], indirect=True)
def test_alt_enter_and_m_tapped_during_ready_work(scene, x_server, screen, player, reader,
                                                  geometry):
    g = geometry
    choices = scene.config_home / "quasarkin" / "choices"
    full, window = (1920, 1080), (1280, 960)
    game = scene.start(scene.workdir("run"), screen.display)
    you = player(game)
    assert you.started(), "no frame shown"
    assert until(lambda: window_size(screen) == full, 30, game), window_size(screen)

    # Full screen on 1920 x 1080 shows the picture twice as large, centred.
    def ready_shown():
        picture = screen.capture()[60:1020:2, 320:1600:2]
        message = (g["ready_x"], g["message_y"], 6 * g["cell"], g["cell"])
        return reader.count(picture, "yellow", *message) >= 100

    screen.key_down("Return")
    ready = until(ready_shown, 60, game)
    screen.key_up("Return")
    assert ready, "no READY! within 60 s of Enter"
    # Each key down and up again at once, well inside the 2 s of READY!.
    for key in ("Alt_L", "Return"):
        screen.key_down(key)
    for key in ("Return", "Alt_L"):
        screen.key_up(key)
    screen.key_down("m")
    screen.key_up("m")

    assert until(lambda: window_size(screen) == window, 30, game), \
        f"Alt+Enter during READY! left the screen at {window_size(screen)}"
    lines = lambda: choices.read_text().splitlines() if choices.exists() else []  # noqa: E731
    assert until(lambda: {"display = window", "mute = yes"} <= set(lines()), 30, game), \
        f"the choices file holds {lines()}"
    # The screen opened again still counts each press.
    screen.key_down("m")
    screen.key_up("m")
    assert until(lambda: "mute = no" in lines(), 30, game), f"the choices file holds {lines()}"
    assert you.hold_until_exit("q") == 0
