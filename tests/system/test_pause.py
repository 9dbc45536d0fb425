"""The pause on the real game: P, the Pause key, or another window taking the
keyboard focus, holds a game in play with "PAUSED" over its frozen picture;
the whole screen, the bonus with it, stays as it was for more than a second of
the clock, also while the Pause key is held past its auto-repeat and after the
focus is given back, and P lets play go on. Q ends the program from a pause
with the best score kept."""
import time

import numpy
import pytest

from game import field_changes, until

# How long the picture must stand still, by the clock.
STILL_SECONDS = 1.5


class Pausing:
    """A game in play on the test's screen, and what the pause shows of it."""

    def __init__(self, scene, screen, player, reader, geometry):
        self.screen, self.reader, self.g = screen, reader, geometry
        self.run = scene.workdir("run")
        (self.run / "hi.dat").write_text("50")
        self.game = scene.start(self.run, screen.display)
        self.you = player(self.game)

    def start_playing(self):
        """Enter, held until the ship is in play with the bonus on the panel."""
        assert self.you.started(), "the game showed no frame"
        playing = self.you.start_a_game(lambda: self.reader.ship_x(self.screen.capture()) >= 0 and
                                        self.bonus(self.screen.last) > 0, 120)
        assert playing, "no ship in play with a bonus on the panel within 120 s of Enter"

    def bonus(self, picture):
        return self.reader.number(picture, self.g["panel_x"], self.g["bonus_y"])

    def paused_shown(self, picture):
        """"PAUSED" in yellow on its band of black, beside the side panel of a
        game (the title pages have yellow text there too)."""
        g, count = self.g, self.reader.count
        cell, x, y = g["cell"], g["paused_x"], g["paused_y"]
        band_above = (x - cell // 2, y - cell // 2, 7 * cell, cell // 2)
        divider = (g["field_width"], 0, 2, g["screen_height"])
        return count(picture, "yellow", x, y, 6 * cell, cell) >= 100 and \
            count(picture, "any", *band_above) == 0 and \
            count(picture, "purple", *divider) == 2 * g["screen_height"]

    def frames_shown(self, frames):
        return field_changes(self.screen, self.g["field_width"], frames, self.game)

    def hold_until(self, key, shown, what):
        """Holds KEY down until the screen shows what SHOWN looks for."""
        self.screen.key_down(key)
        seen = until(lambda: shown(self.screen.capture()), 60, self.game)
        assert seen, f"{key} held for 60 s: {what}"

    def press_p_until(self, shown, what):
        """Holds P until the screen shows what SHOWN looks for, then lets it go."""
        self.hold_until("p", shown, what)
        self.screen.key_up("p")

    def still_for(self, frozen, seconds):
        """Captures the screen until SECONDS have passed by the clock since the
        first capture; the seconds over which every capture was FROZEN."""
        start = time.monotonic()
        while True:
            elapsed = time.monotonic() - start
            if not numpy.array_equal(self.screen.capture(), frozen):
                return elapsed
            if elapsed >= seconds:
                return elapsed
            time.sleep(0.05)

    def check_still(self):
        """The pause holds: the screen, the bonus on it with the field, stands
        still for more than a second; the bonus it shows."""
        frozen = self.screen.capture()
        bonus = self.bonus(frozen)
        assert bonus > 0, "no bonus on the panel of the paused game"
        still = self.still_for(frozen, STILL_SECONDS)
        assert still >= STILL_SECONDS, f"the paused screen changed after {still:.2f} s"
        return bonus

    def check_held(self):
        """The pause holds until P lets play go on again with the bonus where
        it stood."""
        bonus = self.check_still()
        self.press_p_until(lambda shown: not self.paused_shown(shown), "PAUSED still shown")
        # A step of the bonus may come due just after the resume; the seconds
        # paused are not counted.
        assert self.bonus(self.screen.last) in (bonus, bonus - 1), \
            f"the bonus read {bonus} in the pause, {self.bonus(self.screen.last)} after it"
        assert self.frames_shown(2), "the field stands still for 60 s after P"


@pytest.fixture
def pausing(scene, screen, player, reader, geometry):
    return Pausing(scene, screen, player, reader, geometry)


def test_p_or_pause_holds_the_game_p_lets_it_go_on_and_q_ends_it(pausing, reader, geometry):
    pausing.start_playing()
    pausing.press_p_until(pausing.paused_shown, "no PAUSED over the game")
    pausing.check_held()

    # The Pause key pauses too, and held past its auto-repeat it still holds.
    pausing.hold_until("Pause", pausing.paused_shown, "no PAUSED over the game")
    pausing.check_still()
    pausing.screen.key_up("Pause")
    best = reader.number(pausing.screen.last, geometry["panel_x"], geometry["hi_score_y"])
    assert best >= 50, f"the panel's hi-score reads {best}, the file held 50"
    assert pausing.you.hold_until_exit("q") == 0
    assert (pausing.run / "hi.dat").read_text() == str(best), "the best score not kept"


def test_another_window_taking_the_focus_pauses_and_giving_it_back_resumes_nothing(pausing,
                                                                                   screen):
    pausing.start_playing()
    screen.take_focus()
    assert until(lambda: pausing.paused_shown(screen.capture()), 60, pausing.game), \
        "no PAUSED within 60 s of another window taking the focus"
    screen.give_focus("Quasarkin")
    pausing.check_held()
    assert pausing.you.hold_until_exit("q") == 0

