"""The real game played with a pad. These machines have none, so the game
runs in a mount namespace of its own whose /dev/input is a folder of the
test's, with a fake of the joystick interface preloaded (tests/fake_pad): each
pad a FIFO that the test writes events into, beside a file of its axis and
button codes. The game sees pads come and go there as it would real ones."""
import os
import pathlib
import shutil
import struct
import subprocess
import time

import pytest

from game import field_changes, until

# Input codes (linux/input-event-codes.h).
ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_HAT0X, ABS_HAT0Y = 0, 1, 2, 3, 4, 5, 16, 17
BTN_TRIGGER, BTN_THUMB, BTN_THUMB2, BTN_TOP = 0x120, 0x121, 0x122, 0x123
SOUTH, EAST, NORTH, WEST, TL, TR, TL2, TR2 = 0x130, 0x131, 0x133, 0x134, 0x136, 0x137, 0x138, 0x139
SELECT, START, MODE, THUMBL, THUMBR = 0x13a, 0x13b, 0x13c, 0x13d, 0x13e
DPAD_UP, DPAD_DOWN, DPAD_LEFT, DPAD_RIGHT = 0x220, 0x221, 0x222, 0x223
JS_EVENT_BUTTON, JS_EVENT_AXIS, JS_EVENT_INIT = 0x01, 0x02, 0x80
FULL = 32767
STICKS = [ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ]

# Layouts as the joystick interface reports them: axes, where each rests (a
# trigger at the far end of its axis), buttons in code order.
START_AT_7 = dict(axes=STICKS + [ABS_HAT0X, ABS_HAT0Y], rest={ABS_Z: -FULL, ABS_RZ: -FULL},
                  buttons=[SOUTH, EAST, NORTH, WEST, TL, TR, SELECT, START, MODE, THUMBL, THUMBR])
START_AT_9 = dict(axes=STICKS + [ABS_HAT0X, ABS_HAT0Y], rest={ABS_Z: -FULL, ABS_RZ: -FULL},
                  buttons=[SOUTH, EAST, NORTH, WEST, TL, TR, TL2, TR2, SELECT, START, MODE,
                           THUMBL, THUMBR])
DPAD_AS_BUTTONS = dict(axes=STICKS, rest={ABS_Z: -FULL, ABS_RZ: -FULL},
                       buttons=START_AT_7["buttons"] + [DPAD_UP, DPAD_DOWN, DPAD_LEFT, DPAD_RIGHT])
GENERIC = dict(axes=[ABS_X, ABS_Y], rest={}, buttons=[BTN_TRIGGER, BTN_THUMB, BTN_THUMB2, BTN_TOP])
# The second device some pads bring, their motion sensors, tilted: axes, no button.
MOTION_SENSORS = dict(axes=STICKS, rest={ABS_X: -FULL, ABS_Z: FULL}, buttons=[])


class FakePad:
    """A pad plugged into the game's /dev/input: FOLDER/jsNUMBER."""

    def __init__(self, folder, number, layout):
        self.layout = layout
        self.path = folder / f"js{number}"
        self.gone = folder / f"js{number}.gone"
        self.gone.unlink(missing_ok=True)
        (folder / f"js{number}.maps").write_text(
            " ".join(map(str, layout["axes"])) + "\n" + " ".join(map(str, layout["buttons"])) + "\n")
        os.mkfifo(self.path)  # the game hears of it here, and opens it
        # Read and write: the FIFO never lacks a writer, so the game's reads
        # find nothing rather than its end.
        self.fd = os.open(self.path, os.O_RDWR | os.O_NONBLOCK)
        # The state on opening, as the interface reports it first.
        for number, code in enumerate(layout["axes"]):
            self._event(JS_EVENT_AXIS | JS_EVENT_INIT, number, layout["rest"].get(code, 0))
        for number in range(len(layout["buttons"])):
            self._event(JS_EVENT_BUTTON | JS_EVENT_INIT, number, 0)

    def _event(self, kind, number, value):
        stamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
        os.write(self.fd, struct.pack("<IhBB", stamp, value, kind, number))

    def button(self, code, down):
        self._event(JS_EVENT_BUTTON, self.layout["buttons"].index(code), int(down))

    def tap(self, code):
        """Down and up at once: shorter than any frame."""
        self.button(code, True)
        self.button(code, False)

    def axis(self, code, value):
        self._event(JS_EVENT_AXIS, self.layout["axes"].index(code), value)

    def let_go_of_axis(self, code):
        self.axis(code, self.layout["rest"].get(code, 0))

    def unplug(self, by_read_error=False):
        """The pad gone: its reads fail (ENODEV) first, or only its node goes."""
        if by_read_error:
            self.gone.touch()
        os.close(self.fd)
        self.path.unlink()


def namespaces_work():
    return shutil.which("unshare") is not None and \
        subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode == 0


# In the game's own mount namespace: /dev as it was, seen through an overlay so
# that a folder can be made in it, and the test's folder as /dev/input.
NAMESPACE_SCRIPT = """set -e
mount -t tmpfs scratch "$1"
mkdir "$1/upper" "$1/work"
mount -t overlay overlay -o "lowerdir=/dev,upperdir=$1/upper,workdir=$1/work" /dev
mkdir /dev/input
mount --bind "$2" /dev/input
# A sanitizer build's runtime would ask to come before the fake in the list.
exec env LD_PRELOAD="$3" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$4"
"""


class PadPlay:
    """The game with a /dev/input of the test's, and what it shows."""

    def __init__(self, scene, screen, player, reader, geometry, game_binary):
        if not namespaces_work():
            pytest.skip("no mount namespaces here (unshare --mount fails)")
        self.scene, self.screen, self.reader, self.g = scene, screen, reader, geometry
        self.player, self.game_binary = player, game_binary
        self.input = scene.root / "input"
        self.input.mkdir()
        self.mounts = scene.root / "mounts"
        self.mounts.mkdir()
        self.run = scene.workdir("run")
        (self.run / "hi.dat").write_text("50")
        self.pads = []

    def plug(self, layout, number=None):
        pad = FakePad(self.input, len(self.pads) if number is None else number, layout)
        self.pads.append(pad)
        return pad

    def start(self):
        preload = self.game_binary.parent / "libquasarkin_fake_pad.so"
        command = ["unshare", "--mount", "--fork", "--kill-child", "sh", "-c", NAMESPACE_SCRIPT,
                   "namespace", str(self.mounts), str(self.input), str(preload),
                   str(self.game_binary)]
        self.game = self.scene.start(self.run, self.screen.display, command=command)
        self.you = self.player(self.game)
        assert self.you.started(), "the game showed no frame"

    def ship_x(self):
        return self.reader.ship_x(self.screen.capture())

    def ready_shown(self):
        g = self.g
        message = (g["ready_x"], g["message_y"], 6 * g["cell"], g["cell"])
        return self.reader.count(self.screen.capture(), "yellow", *message) >= 100

    def paused_shown(self):
        g, count = self.g, self.reader.count
        picture = self.screen.capture()
        return count(picture, "yellow", g["paused_x"], g["paused_y"], 6 * g["cell"], g["cell"]) >= 100

    def frames_shown(self, frames):
        return field_changes(self.screen, self.g["field_width"], frames, self.game)

    def held_until(self, pad, code, shown, what):
        """Holds a pad's button down until SHOWN, then lets it go."""
        pad.button(code, True)
        seen = until(shown, 60, self.game)
        pad.button(code, False)
        assert seen, f"button {code:#x} held for 60 s: {what}"

    def fire_until_shot(self, press, release, what):
        """Presses fire again and again, as a player would, until a shot
        shows: a press while the ship explodes launches nothing, and a held
        fire fires once."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and self.game.alive():
            press()
            shot = until(lambda: self.reader.beams(self.screen.capture()), 0.5, self.game)
            release()
            if shot:
                return
            self.frames_shown(2)
        pytest.fail(f"{what} pressed again and again for 60 s: no shot fired")

    def start_playing(self, pad, fire):
        self.held_until(pad, fire, self.ready_shown, "no READY!")
        assert until(lambda: self.ship_x() >= 0, 60, self.game), "no ship after READY!"

    def steer(self, hold, let_go, towards):
        """Holds a way to steer until the ship has gone 64 pixels or more
        TOWARDS (-1 left, +1 right)."""
        assert until(lambda: self.ship_x() >= 0, 60, self.game), "no ship"
        start = self.ship_x()
        hold()
        # The ship may be lost meanwhile (-1); it comes back where it was lost.
        moved = until(lambda: self.ship_x() >= 0 and (self.ship_x() - start) * towards >= 64,
                      60, self.game)
        let_go()
        assert moved, f"held for 60 s, the ship stands at x {self.ship_x()}, from {start}"

    def stands_still(self, frames=20):
        """The ship stays where it is over FRAMES frames of play (lost
        meanwhile, it comes back where it was)."""
        assert until(lambda: self.ship_x() >= 0, 60, self.game), "no ship"
        x = self.ship_x()
        for _ in range(frames):
            assert self.frames_shown(1), "the field stood still"
            if self.ship_x() not in (x, -1):
                return False
        return True


@pytest.fixture
def pad_play(scene, screen, player, reader, geometry, game_binary):
    return PadPlay(scene, screen, player, reader, geometry, game_binary)


def hat(pad, value):
    return lambda: pad.axis(ABS_HAT0X, value)


@pytest.mark.parametrize("layout, fire, steer_left, steer_right, beside", [
    pytest.param(START_AT_7, SOUTH, "hat", "stick", None, id="start-at-7"),
    pytest.param(START_AT_9, SOUTH, "hat", "stick", MOTION_SENSORS,
                 id="start-at-9-with-motion-sensors"),
    pytest.param(DPAD_AS_BUTTONS, SOUTH, "buttons", "stick", None, id="d-pad-as-buttons"),
    pytest.param(GENERIC, BTN_TRIGGER, "stick", "stick", None, id="generic"),
])
def test_a_pad_starts_steers_and_fires(pad_play, layout, fire, steer_left, steer_right, beside):
    """Its fire button starts a game; at rest (triggers at the far end of their
    axes, a tilted motion sensor beside it) the ship stands still; the D-pad
    or the stick steers it both ways; the fire button fires."""
    if beside is not None:
        pad_play.plug(beside)
    pad = pad_play.plug(layout)
    pad_play.start()
    pad_play.start_playing(pad, fire)
    assert pad_play.stands_still(), "the ship moved with the pad at rest"

    ways = {
        ("hat", -1): (hat(pad, -FULL), hat(pad, 0)),
        ("buttons", -1): (lambda: pad.button(DPAD_LEFT, True), lambda: pad.button(DPAD_LEFT, False)),
        ("stick", -1): (lambda: pad.axis(ABS_X, -FULL), lambda: pad.let_go_of_axis(ABS_X)),
        ("stick", 1): (lambda: pad.axis(ABS_X, FULL), lambda: pad.let_go_of_axis(ABS_X)),
    }
    pad_play.steer(*ways[(steer_left, -1)], -1)
    pad_play.steer(*ways[(steer_right, 1)], 1)
    pad_play.fire_until_shot(lambda: pad.button(fire, True), lambda: pad.button(fire, False),
                             f"button {fire:#x}")
    assert pad_play.you.hold_until_exit("q") == 0


@pytest.mark.parametrize("layout", [pytest.param(START_AT_7, id="start-at-7"),
                                    pytest.param(START_AT_9, id="start-at-9")])
def test_start_pauses_and_resumes_also_after_a_focus_loss(pad_play, layout):
    """Start, however short its press, pauses a game and resumes it, also a
    game paused by another window taking the focus."""
    pad = pad_play.plug(layout)
    pad_play.start()
    pad_play.start_playing(pad, SOUTH)
    pad.tap(START)
    assert until(pad_play.paused_shown, 60, pad_play.game), "no PAUSED after Start"
    pad.tap(START)
    assert until(lambda: not pad_play.paused_shown(), 60, pad_play.game), "still PAUSED"
    assert pad_play.frames_shown(2), "the field stands still after Start"

    pad_play.screen.take_focus()
    assert until(pad_play.paused_shown, 60, pad_play.game), "no PAUSED after the focus went"
    pad_play.screen.give_focus("Quasarkin")
    pad.tap(START)
    assert until(lambda: not pad_play.paused_shown(), 60, pad_play.game), \
        "Start did not resume the pause the focus made"
    assert pad_play.you.hold_until_exit("q") == 0


def test_select_held_a_second_quits_and_keeps_the_score_a_short_press_does_not(pad_play, reader,
                                                                                geometry):
    pad = pad_play.plug(START_AT_7)
    pad_play.start()
    pad_play.start_playing(pad, SOUTH)
    # Down for a few frames, well under the second by the clock (else again).
    for _ in range(5):
        began = time.monotonic()
        pad.button(SELECT, True)
        pad_play.frames_shown(3)
        pad.button(SELECT, False)
        if time.monotonic() - began < 0.6:
            break
    else:
        pytest.fail("the machine never let Select be pressed for under 0.6 s")
    assert pad_play.frames_shown(90), "the game stopped after a short press of Select"
    assert pad_play.game.alive(), "a short press of Select ended the game"

    best = reader.number(pad_play.screen.capture(), geometry["panel_x"], geometry["hi_score_y"])
    pad.button(SELECT, True)
    assert pad_play.game.ended_within(60), "Select held for 60 s: the game goes on"
    assert pad_play.game.wait(10) == 0
    assert (pad_play.run / "hi.dat").read_text() == str(best), "the best score not kept"


def test_a_pad_plugged_later_plays_and_one_unplugged_while_held_lets_go_and_pauses(pad_play):
    pad_play.start()
    pad = pad_play.plug(START_AT_7)
    pad_play.start_playing(pad, SOUTH)
    # Steering left and firing when its link drops.
    pad.axis(ABS_X, -FULL)
    pad.button(SOUTH, True)
    start = pad_play.ship_x()
    assert until(lambda: pad_play.ship_x() < start, 60, pad_play.game), "the stick did not steer"
    pad.unplug(by_read_error=True)
    assert until(pad_play.paused_shown, 60, pad_play.game), "no PAUSED when the pad went"
    pad_play.screen.key_down("p")
    assert until(lambda: not pad_play.paused_shown(), 60, pad_play.game), "P did not resume"
    pad_play.screen.key_up("p")
    assert pad_play.stands_still(), "the ship steers on with the pad gone"
    # The keyboard can fire: no latch held by the pad that went.
    pad_play.fire_until_shot(lambda: pad_play.screen.key_down("Control_L"),
                             lambda: pad_play.screen.key_up("Control_L"), "left Control")

    # Back again, under the next number, and only its node goes this time.
    again = pad_play.plug(START_AT_7, number=1)
    pad_play.steer(hat(again, FULL), hat(again, 0), 1)
    again.unplug()
    assert until(pad_play.paused_shown, 60, pad_play.game), "no PAUSED when the node went"
    assert pad_play.you.hold_until_exit("q") == 0
