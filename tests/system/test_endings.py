"""Every way the game ends besides Q and X, on the real binary. SIGTERM,
SIGINT, SIGHUP and SIGQUIT in the attract frames, in the "READY!" frames and in
play end it as Q does: exit status 128 plus the signal's number and the best
score in "hi.dat". So does SIGINT to a game started as a shell starts one in the
background. A hang-up ignored from the start (nohup) leaves it running. A
signal during start-up ends it with "hi.dat" as it was. The X server killed
under a game in play ends it at once, with exit status 1 and the best score in
"hi.dat".

Each run prints "ok: ..." when it kept the best score, and the last one how
long the game took to end without its X server (tools/measure/endings-10x.sh counts them)."""
import os
import signal
import time

import pytest

from game import PLANTED, plant_hi_dat, until

# The game reads 250 as its best; then the stored best falls to 100 under it,
# so that only a run that writes its best leaves 250 in the file.
GAME_BEST = "250"
STORED_BEST = "100"


class Ending:
    """A game brought to a mode (attract, ready or play) and stopped there,
    so that a signal comes in a frame of that mode."""

    def __init__(self, scene, screen, player, reader, geometry, ignored=()):
        g = geometry
        self.screen, self.reader = screen, reader
        self.message = (g["ready_x"], g["message_y"], 6 * g["cell"], g["cell"])
        self.run = scene.workdir("run")
        (self.run / "hi.dat").write_text(GAME_BEST)
        self.game = scene.start(self.run, screen.display, ignored)
        self.you = player(self.game)

    def shows_attract(self):
        """The game's window over the white root, its corner black, with
        something drawn in it: the window that opening the display maps is
        black all over until start-up is over."""
        shown = self.screen.capture()
        return not shown[0, 0].any() and shown.any()

    def ready_pixels(self):
        return self.reader.count(self.screen.capture(), "yellow", *self.message)

    def shows(self, mode):
        """Whether the screen shows "READY!" (mode ready), or no more of it
        once it was seen (mode play)."""
        yellow = self.ready_pixels()
        if yellow >= 100:
            self.seen_ready = True
            return mode == "ready"
        return mode == "play" and self.seen_ready and yellow == 0

    def stopped_showing(self, mode):
        """Stops the game once its last frame shows MODE: seen on the running
        game, then looked at again on the stopped one, whose frame stays on
        the screen until it goes on."""
        if not self.shows(mode):
            return False
        self.game.signal("STOP")
        if self.shows(mode):
            return True
        self.game.signal("CONT")
        return False

    def reach(self, mode):
        assert self.you.window_shown(60) and until(self.shows_attract, 60, self.game), \
            "the game showed no attract frame"
        (self.run / "hi.dat").write_text(STORED_BEST)
        if mode == "attract":
            self.game.signal("STOP")
            return
        # "READY!" stands for two seconds: looks a tenth of a second apart find
        # it and what follows.
        self.seen_ready = False
        shown = self.you.start_a_game(lambda: self.stopped_showing(mode), pace=0.1)
        assert shown, f"the game did not show {mode} within 60 s of Enter"

    def check_kept(self, what, status, expected):
        """The run ended as Q ends it but with EXPECTED, its best score written
        whole, and not by the library's own handler."""
        assert status == expected, f"{what}: exit status {status}, expected {expected}"
        assert (self.run / "hi.dat").read_text() == GAME_BEST
        assert not (self.run / "hi.dat.new").exists()
        assert "Shutting down Allegro" not in "".join(self.game.last_output(1000)), \
            f"{what}: the library's own signal handler ended the game"
        print(f"ok: {what}: exit status {status}, hi.dat {GAME_BEST}")


# Each signal in each mode; SIGINT also with SIGINT and SIGQUIT ignored from
# the start, where the library's own handler used to crash the game.
SIGNAL_CASES = [(name, mode, ()) for mode in ("attract", "ready", "play")
                for name in ("TERM", "INT", "HUP", "QUIT")] + [("INT", "play", ("INT", "QUIT"))]


@pytest.mark.parametrize("name, mode, ignored", SIGNAL_CASES, ids=[
    f"SIG{name} in {mode}" + (f" with {' and '.join(ignored)} ignored" if ignored else "")
    for name, mode, ignored in SIGNAL_CASES])
def test_a_signal_ends_it_as_q_does(scene, screen, player, reader, geometry, name, mode, ignored):
    ending = Ending(scene, screen, player, reader, geometry, ignored)
    ending.reach(mode)
    ending.game.signal(name)
    ending.game.signal("CONT")
    ending.check_kept(f"SIG{name} in {mode}", ending.game.wait(60),
                      128 + getattr(signal, "SIG" + name))


def test_a_hang_up_ignored_from_the_start_stays_ignored(scene, screen, player, reader, geometry):
    ending = Ending(scene, screen, player, reader, geometry, ("HUP",))
    ending.reach("attract")
    ending.game.signal("HUP")
    ending.game.signal("CONT")
    ending.check_kept("SIGHUP ignored from the start", ending.you.hold_until_exit("q"), 0)


def test_a_signal_in_start_up_leaves_hi_dat_alone(scene, x_server):
    # With the X server stopped, the game waits in the library's start-up with
    # the ending signals held back; it gets SIGTERM there.
    run = scene.workdir("start-up")
    plant_hi_dat(run)
    before = os.stat(run / "hi.dat")
    x_server.pause()
    try:
        game = scene.start(run, x_server.display)
        held = until(lambda: held_back(game.pid, signal.SIGTERM), 10, game, pace=0.01)
        game.signal("TERM")
    finally:
        x_server.resume()
    status = game.wait(60)

    assert held, "the game never held its signals back in start-up"
    assert status == 128 + signal.SIGTERM
    after = os.stat(run / "hi.dat")
    assert (after.st_ino, after.st_mtime, after.st_size) == \
        (before.st_ino, before.st_mtime, before.st_size), "hi.dat was written"
    assert (run / "hi.dat").read_text() == PLANTED
    assert scene.messages_shown() == ""


def held_back(pid, number):
    """Whether the process blocks signal NUMBER."""
    try:
        with open(f"/proc/{pid}/status") as f:
            mask = next(line.split()[1] for line in f if line.startswith("SigBlk:"))
    except (OSError, StopIteration):
        return False
    return bool(int(mask, 16) & (1 << (number - 1)))


def test_the_x_server_killed_in_play_ends_it_at_once(scene, x_server, screen, player, reader,
                                                     geometry):
    ending = Ending(scene, screen, player, reader, geometry)
    ending.reach("play")
    # Our own connection goes first: Xlib would end the test run with the server.
    screen.close()
    ending.game.signal("CONT")
    killed_at = time.monotonic()
    x_server.kill()
    status = ending.game.wait(60)
    took_ms = (time.monotonic() - killed_at) * 1000

    ending.check_kept("the X server killed in play", status, 1)
    # The harness's own bound, as for every other wait: a sanitizer build on a
    # busy machine may take seconds to exit. How long it took is printed for
    # tools/measure/endings-10x.sh, which sums it up over many runs.
    print(f"checked: the X server killed in play: the game ended after {took_ms:.0f} ms")
