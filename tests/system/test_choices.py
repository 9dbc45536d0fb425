"""The command line and the player's kept choices in the real game: answers
given without a display, a bad value that neither stops the game nor is
lost, and lines the game does not know kept through its rewrites."""
import subprocess

import pytest

from game import until


@pytest.mark.parametrize("arguments, status, stdout_has, stderr", [
    (["--help"], 0, "--volume N", ""),
    (["--version"], 0, "quasarkin 1.", ""),
    (["--loud"], 2, "",
     'quasarkin: unknown option "--loud"; try "quasarkin --help"\n'),
    (["--scale", "0"], 2, "",
     'quasarkin: --scale takes a whole number from 1 to 16, not "0"; '
     'try "quasarkin --help"\n'),
], ids=["help", "version", "unknown option", "bad number"])
def test_answered_without_a_display(scene, arguments, status, stdout_has, stderr):
    env = dict(scene.env)
    env.pop("DISPLAY", None)
    done = subprocess.run([str(scene.game_binary)] + arguments, env=env, cwd=scene.root,
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == status
    assert stdout_has in done.stdout
    assert done.stderr == stderr
    assert not scene.config_home.exists(), "the choices file was touched"


def test_a_bad_value_is_reported_and_kept(scene, screen, player):
    folder = scene.config_home / "quasarkin"
    folder.mkdir(parents=True)
    damaged = "volume = 70\nmute = maybe\nvsync = on\n"
    (folder / "choices").write_text(damaged)
    game = scene.start(scene.workdir("run"), screen.display)
    you = player(game)
    assert you.first_frame_shown(60), "no frame shown"
    assert you.hold_until_exit("q") == 0
    said = game.output.read_text()
    assert f'{folder / "choices"} line 2: "maybe" is not yes or no; mute keeps no\n' in said
    assert "vsync" not in said, "a line of a later version was reported"
    assert (folder / "choices").read_text() == damaged


def window_size(screen):
    area = screen.window_area("Quasarkin")
    return area[2:] if area else None


@pytest.mark.parametrize("x_server", ["1920x1080x24"], indirect=True)
def test_keys_choices_are_kept_and_the_command_line_overrides_them(scene, x_server, screen,
                                                                    player):
    """Alt+Enter and M are kept for the next run, in a file whose other lines
    stay as they stand; --fullscreen and --volume choose for one run and leave
    the file as it was."""
    choices = scene.config_home / "quasarkin" / "choices"
    full, window = (1920, 1080), (1280, 960)
    choices.parent.mkdir(parents=True)
    players = "# mine\nfire = LeftControl Space\nvsync = on\n"
    choices.write_text(players)

    def run(*options):
        game = scene.start(scene.workdir(f"run-{len(scene.games)}"), screen.display,
                           command=[str(scene.game_binary), *options])
        you = player(game)
        # A key pressed before the window has the focus goes elsewhere.
        assert you.started(), "no frame shown"
        return game, you

    def file_says(game, line):
        return until(lambda: choices.exists() and line in choices.read_text().splitlines(),
                     30, game)

    game, you = run()
    assert until(lambda: window_size(screen) == full, 30, game), window_size(screen)
    assert choices.read_text() == players, "nothing changed, yet the file was written"
    screen.key_down("Alt_L")
    screen.key_down("Return")
    assert until(lambda: window_size(screen) == window, 30, game), window_size(screen)
    screen.key_up("Return")
    screen.key_up("Alt_L")
    assert file_says(game, "display = window")
    assert you.hold_until_exit("q") == 0

    game, you = run()
    assert until(lambda: window_size(screen) == window, 30, game), "the kept window is not used"
    screen.key_down("m")
    assert file_says(game, "mute = yes")
    screen.key_up("m")
    assert you.hold_until_exit("q") == 0
    kept = choices.read_text()
    assert kept == players + "display = window\nmute = yes\n"

    game, you = run("--fullscreen", "--volume", "40")
    assert until(lambda: window_size(screen) == full, 30, game), "--fullscreen is not obeyed"
    assert you.hold_until_exit("q") == 0
    assert choices.read_text() == kept, "a choice for one run was kept"
