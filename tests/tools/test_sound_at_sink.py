"""What tools/measure/sound_at_sink.py reads in a recording of the sink,
checked on made-up recordings: the silences it counts as dropouts, and the
time it finds from a press to the laser's first sample."""
import pathlib
import sys

import numpy
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "measure"))
import sound_at_sink  # noqa: E402

RATE = 48000


def tone(seconds, level=8000, hz=440):
    t = numpy.arange(int(seconds * RATE)) / RATE
    mono = (level * numpy.sin(2 * numpy.pi * hz * t)).astype(numpy.int32)
    return numpy.stack([mono, mono], axis=1)


def silence(seconds):
    return numpy.zeros((int(seconds * RATE), 2), dtype=numpy.int32)


@pytest.mark.parametrize("pieces, expected", [
    # a block missing inside sound is a dropout, where it lies
    ([tone(1), silence(0.0107), tone(1)], [(48000, 0.0107)]),
    ([tone(0.5), silence(0.005), tone(0.3), silence(0.032), tone(0.5)],
     [(24000, 0.005), (24000 + 240 + 14400, 0.032)]),
    # quiet before the first sound and after the last is no dropout
    ([silence(0.1), tone(1), silence(0.1)], []),
    # a tone's own zero crossings, a silence too short, and the game's own
    # quiet between the jingle and the loop are none either
    ([tone(2)], []),
    ([tone(1), silence(0.002), tone(1)], []),
    ([tone(1), silence(0.4), tone(1)], []),
    # a silence after a few stray samples is not inside sound
    ([silence(0.3), tone(0.001), silence(0.01), tone(1)], []),
])
def test_dropouts_are_silences_inside_sound(pieces, expected):
    found = sound_at_sink.dropouts(numpy.concatenate(pieces), RATE)
    assert [(at, pytest.approx(length, abs=1.5 / RATE)) for at, length in found] == \
        [(at, pytest.approx(length, abs=1.5 / RATE)) for at, length in expected]


@pytest.mark.parametrize("delays", [[0.024], [0.012, 0.031, 0.058], [0.250]])
def test_each_press_finds_its_laser_over_the_loop(delays):
    laser = sound_at_sink.laser_template(RATE)
    rng = numpy.random.default_rng(7)
    presses = [0.2 + 0.35 * k for k in range(len(delays))]
    mono = 600 * rng.standard_normal(int((presses[-1] + 0.8) * RATE))  # the loop, quiet
    for pressed, delay in zip(presses, delays):
        start = int((pressed + delay) * RATE)
        mono[start:start + len(laser)] += 0.5 * laser
    times = numpy.arange(len(mono)) / RATE + 100.0
    found = sound_at_sink.key_to_sound([p + 100.0 for p in presses], mono, times, RATE, laser)
    assert found == pytest.approx(delays, abs=1.5 / RATE)


def test_a_press_without_its_laser_finds_none():
    laser = sound_at_sink.laser_template(RATE)
    mono = 600 * numpy.random.default_rng(3).standard_normal(RATE)
    times = numpy.arange(len(mono)) / RATE
    assert sound_at_sink.key_to_sound([0.2], mono, times, RATE, laser) == []
