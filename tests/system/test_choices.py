"""The command line and the player's kept choices in the real game: answers
given without a display, and a damaged choices file that neither stops the
game nor is lost."""
import subprocess

import pytest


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


def test_a_damaged_file_is_reported_and_kept(scene, screen, player):
    folder = scene.config_home / "quasarkin"
    folder.mkdir(parents=True)
    damaged = "volume = 70\nmute = maybe\n"
    (folder / "choices").write_text(damaged)
    game = scene.start(scene.workdir("run"), screen.display)
    you = player(game)
    assert you.first_frame_shown(60), "no frame shown"
    assert you.hold_until_exit("q") == 0
    said = game.output.read_text()
    assert f"{folder / 'choices'} is damaged (line 2" in said
    assert (folder / "choices").read_text() == damaged
