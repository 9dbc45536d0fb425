"""What the real game plays, recorded through ALSA's file plugin: --volume 50
about 6 dB under full, --mute silence, M muting and unmuting in play and the
file keeping it, and --nosound a whole game without a sound device opened."""
import math

import numpy
import pytest

from game import until

JINGLE_SECONDS = 1.5  # the game start jingle, which sounds alone after Enter
RATE = 48000
SILENCE = 0           # the mixer's silence: every value exactly 0
# What the device held when a change came: mixed before it, written to the
# file after it (a queue of 2 periods of 512 frames and the period being
# written), twice over for the file plugin's own buffering.
QUEUED_FRAMES = 2 * 3 * 512


class Recording:
    """What the game has written to its sound device so far: signed 16-bit
    stereo at 48000 Hz."""

    def __init__(self, scene, name="played"):
        self.path = scene.root / f"{name}.raw"
        scene.use_alsa('pcm.!default { type file; slave.pcm "nul"; file "%s"; format "raw" }\n'
                       "pcm.nul { type null }" % self.path)

    def frames(self):
        if not self.path.exists():
            return numpy.zeros((0, 2), dtype=numpy.int32)
        data = numpy.fromfile(self.path, dtype="<i2").astype(numpy.int32)
        return data[: len(data) // 2 * 2].reshape(-1, 2)

    def sounding_from(self, start):
        """The first frame from START on that is not silence, or None."""
        loud = numpy.flatnonzero(numpy.abs(self.frames()[start:]).max(axis=1, initial=0) > SILENCE)
        return start + int(loud[0]) if len(loud) else None

    def held_at_least(self, start, seconds):
        return len(self.frames()) >= start + int(seconds * RATE)


def choices_file(scene):
    return scene.config_home / "quasarkin" / "choices"


def file_says_muted(scene, muted):
    path = choices_file(scene)
    return path.exists() and f"mute = {'yes' if muted else 'no'}\n" in path.read_text()


def start_game(scene, screen, player, options, name="run"):
    game = scene.start(scene.workdir(name), screen.display,
                       command=[str(scene.game_binary), *options])
    you = player(game)
    assert you.started(), "the game showed no frame"
    return game, you


def device_opened(recording, game):
    """Waits for the device: the game plays silence from before its first frame."""
    return until(lambda: len(recording.frames()) > 0, 30, game)


def jingle_peak(scene, screen, player, name, options):
    """The loudest value of the jingle that Enter starts, in dB of full scale."""
    recording = Recording(scene, name)
    game, you = start_game(scene, screen, player, options, name)
    assert device_opened(recording, game), "the game opened no device"
    before = len(recording.frames())
    assert recording.sounding_from(0) is None, "sound before any game"
    start = you.start_a_game(lambda: recording.sounding_from(before))
    assert start is not None, "no jingle within 60 s of Enter"
    assert until(lambda: recording.held_at_least(start, JINGLE_SECONDS), 60, game)
    jingle = recording.frames()[start:start + int(JINGLE_SECONDS * RATE)]
    assert you.hold_until_exit("q") == 0
    return 20 * math.log10(numpy.abs(jingle).max() / 32768)


def test_half_volume_plays_6_db_under_full(scene, screen, player):
    full = jingle_peak(scene, screen, player, "full", [])
    half = jingle_peak(scene, screen, player, "half", ["--volume", "50"])
    assert full > -20, f"the jingle at full volume peaks at {full:.1f} dBFS"
    assert half - full == pytest.approx(-6.0, abs=0.5)


def test_muted_from_the_start_plays_silence(scene, screen, player):
    recording = Recording(scene)
    game, you = start_game(scene, screen, player, ["--mute"])
    assert device_opened(recording, game), "the game opened no device"
    assert you.start_a_game(), "no game in play within 60 s of Enter"
    heard = len(recording.frames())
    assert until(lambda: recording.held_at_least(heard, 1.0), 60, game)
    assert recording.sounding_from(0) is None, "sound while muted"
    assert you.hold_until_exit("q") == 0
    assert not choices_file(scene).exists(), "--mute is for this run only"


def test_m_mutes_and_unmutes_in_play_and_the_file_keeps_it(scene, screen, player):
    recording = Recording(scene)
    game, you = start_game(scene, screen, player, [])
    assert you.start_a_game(), "no game in play within 60 s of Enter"
    assert until(lambda: recording.sounding_from(0) is not None, 30, game), "nothing heard"

    # M, held until the file says muted: the mixer was muted before it was
    # written, so everything mixed from then on is silence, the loop included;
    # only what the device held then comes after it.
    screen.key_down("m")
    muted = until(lambda: file_says_muted(scene, True), 60, game)
    screen.key_up("m")
    assert muted, "M did not mute within 60 s"
    quiet_from = len(recording.frames()) + QUEUED_FRAMES
    assert until(lambda: recording.held_at_least(quiet_from, 1.0), 60, game)
    assert recording.sounding_from(quiet_from) is None, "sound after M muted it"

    # M again: the loop that went on playing silently is heard again.
    screen.key_down("m")
    unmuted = until(lambda: file_says_muted(scene, False), 60, game)
    screen.key_up("m")
    assert unmuted, "M did not unmute within 60 s"
    loud_from = len(recording.frames())
    assert until(lambda: recording.sounding_from(loud_from), 60, game), "silent after unmuting"
    assert you.hold_until_exit("q") == 0


def test_no_sound_plays_a_game_without_opening_a_device(scene, screen, player, reader):
    recording = Recording(scene)
    game, you = start_game(scene, screen, player, ["--nosound"])
    assert you.start_a_game(), "no game in play within 60 s of Enter"
    screen.key_down("Control_L")
    fired = until(lambda: reader.beams(screen.capture()), 60, game)
    screen.key_up("Control_L")
    assert fired, "no shot fired"
    assert you.hold_until_exit("q") == 0
    assert not recording.path.exists(), "a sound device was opened"
