"""What tools/measure/sound_at_sink.py reads in a recording of the sink,
checked on made-up recordings: the silences it counts as dropouts (inside the
game's loop, as the game's logged calls tell), the time
it finds from a press to the laser's first sample, and the time at which the
capture says each sample was played."""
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


# The observer's log of the game's calls: the loop (length 90000, looping)
# started at 10 s, stopped at a wave's end at 20 s, started again at 25 s and
# playing to the end; a laser (length 7000) started and stopped meanwhile.
CALLS = """play 10.000000 length 90000 volume 120 loop 1
play 12.000000 length 7000 volume 235 loop 0
stop 12.300000 length 7000
stop 20.000000 length 90000
play 21.000000 length 7000 volume 235 loop 0
play 25.000000 length 90000 volume 120 loop 1
"""


def test_only_silences_inside_the_loop_are_dropouts(tmp_path):
    log = tmp_path / "calls.log"
    log.write_text(CALLS)
    spans = sound_at_sink.loop_spans(log)
    assert spans == [(10.0, 20.0), (25.0, float("inf"))]
    times = numpy.arange(0, 40, 1 / RATE)
    at = lambda second: int(second * RATE)  # noqa: E731
    gaps = [(at(9.5), 0.02),    # before the loop began: the game's quiet
            (at(12.5), 0.021),  # inside it, beside a laser: a dropout
            (at(19.99), 0.02),  # running past its stop: the loop ending
            (at(21.2), 0.15),   # between the lasers at a wave's end
            (at(30), 0.005)]    # inside the loop started again
    assert sound_at_sink.inside_the_loop(gaps, times, spans) == [gaps[1], gaps[4]]


def test_a_dropout_is_put_down_to_the_hold_ups_in_the_stretch_its_sound_was_due():
    times = numpy.arange(0, 40, 1 / RATE)
    at = lambda second: int(second * RATE)  # noqa: E731
    stalls = [(0, 4.95, 4.99),   # ended 10 ms before the silence at 5 s
              (1, 4.96, 4.99),   # the other processor held at once
              (0, 9.80, 9.85),   # ended 150 ms before the silence at 10 s
              (1, 15.01, 15.04),  # began inside the silence at 15 s
              (0, 20.03, 20.05)]  # began after the silence at 20 s had ended
    gaps = [(at(5), 0.02), (at(10), 0.02), (at(15), 0.02), (at(20), 0.02)]
    held = sound_at_sink.held_up(gaps, times, stalls)
    assert [[(cpu, pytest.approx(hold)) for cpu, hold in h] for h in held] == \
        [[(0, pytest.approx(0.04)), (1, pytest.approx(0.03))], [], [(1, pytest.approx(0.03))], []]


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


def test_a_press_finds_its_own_laser_though_the_next_one_fits_better():
    # Presses closer than the search: the window also holds the next press's
    # laser, here over a quieter loop, so it fits better than the press's own.
    laser = sound_at_sink.laser_template(RATE)
    rng = numpy.random.default_rng(5)
    presses, delay = [0.2, 0.47], 0.020
    mono = 300 * rng.standard_normal(RATE)
    mono[:int(0.45 * RATE)] += 1200 * rng.standard_normal(int(0.45 * RATE))
    for pressed in presses:
        start = int((pressed + delay) * RATE)
        mono[start:start + len(laser)] += 0.5 * laser
    times = numpy.arange(len(mono)) / RATE
    found = sound_at_sink.key_to_sound(presses, mono, times, RATE, laser)
    assert found == pytest.approx([delay, delay], abs=1.5 / RATE)


BLOCK = 2400  # the recorder's 50 ms at RATE


@pytest.mark.parametrize("case, late_ms, expected_ms", [
    # each block arrives 3 ms after its last sample was played
    ("steady", {}, 3),
    # a recorder held up: the block after bounds the late one's samples
    ("held up", {20: 40}, 3),
    # the sink loses its shortest client and renders ahead at once: the
    # blocks near the end arrive early, which says nothing of the samples
    # long before them
    ("burst at the end", {36: -25, 37: -25, 38: -25, 39: -25}, 3),
])
def test_capture_stamps_each_sample_when_it_was_played(case, late_ms, expected_ms):
    capture = object.__new__(sound_at_sink.sound_server.Capture)
    capture.rate = RATE
    began = 50.0
    blocks = [(1, (k + 1) * BLOCK, began + (k + 1) * BLOCK / RATE + (3 + late_ms.get(k, 0)) / 1000)
              for k in range(40)]
    times = capture.times(blocks)
    played = began + numpy.arange(40 * BLOCK) / RATE
    # the samples of the first 30 blocks, away from the burst
    early = slice(0, 30 * BLOCK)
    assert times[early] - played[early] == pytest.approx(expected_ms / 1000, abs=0.5e-3), case
