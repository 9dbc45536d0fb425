"""Without a display the library cannot start: the game says so on the
terminal, naming the step that failed, and ends with exit status 1 instead of
crashing."""
import re

from game import hi_dat_untouched, message_pattern, plant_hi_dat


def test_says_the_library_could_not_start(scene, facts):
    run = scene.workdir("run")
    plant_hi_dat(run)
    # The scene has no DISPLAY; a crash may leave a core in the working directory.
    game = scene.start(run, core_dumps=True)
    status = game.wait(60)

    assert status == 1, f"exit status {status}, expected 1 (None: hung, negative: killed by that signal)"
    said = "".join(game.last_output(1000))
    assert re.search(message_pattern(facts["failures"]["60"]), said), \
        f"the terminal does not show the library's failure: {said!r}"
    assert scene.messages_shown() == "", "a message box was tried without a display"
    assert not list(run.glob("core*")), "the game left a core dump"
    assert hi_dat_untouched(run, scene.root), "hi.dat was read or written"
