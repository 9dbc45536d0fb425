#!/usr/bin/python3
"""Measures every sound in data/sound as the game plays it.

  tools/measure/sound-report.py [--record] [--check]

Loudness is K-weighted as in ITU-R BS.1770 (its two filters recomputed for
the file's sample rate) and taken over a sound's loudest 100 ms, at the volume
the game plays it with (read from src/assets/sound_bank.cpp). The background
loop is measured over the whole loop, and also after a 4th-order 150 Hz
high-pass (a laptop's speakers) against the laser through the same filter.
With --check it also tests the balance the game's sounds are made to and
exits 1 naming every figure out of its range.
"""
import math
import os
import re
import sys
import wave
from pathlib import Path

import numpy as np

REFERENCE = "laser"
LOOP = "bgsound"
# Order of the table: the effects from quiet to loud, the jingles, the loop.
ORDER = ["ufobullet", "laser", "claw", "enemyexplosion", "playerexplosion", "gamestart",
         "levelend", "bgsound"]
WINDOW_SECONDS = 0.1
LAPTOP_CUTOFF = 150  # Hz

# Each sound's loudness against the laser's, in LU: (lowest, highest).
BALANCE = {
    "ufobullet": (-4, -2),
    "enemyexplosion": (2, 4),
    "playerexplosion": (3, 6),
    "claw": (1, 3),
}
JINGLES = ["gamestart", "levelend"]
JINGLE_FROM_CLAW = 1
HIGHEST_PEAK = -0.5  # dBFS
BODY_SOUND, BODY_BAND, BODY_SHARE = "enemyexplosion", (300, 4000), 0.40
LOOP_UNDER_FULL = (10, 18)     # LU under the laser, full range
LOOP_UNDER_LAPTOP = (10, 20)   # LU under the laser, both through the high-pass


def biquad(x, b, a):
    """Direct form I; a[0] is 1. Plain Python: the files are short."""
    b0, b1, b2 = b
    _, a1, a2 = a
    y = np.empty_like(x)
    x1 = x2 = y1 = y2 = 0.0
    for i, v in enumerate(x.tolist()):
        out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, v, y1, out
        y[i] = out
    return y


def k_weighting(rate):
    """The high shelf and the high-pass of BS.1770, for any sample rate."""
    k = math.tan(math.pi * 1681.974450955533 / rate)
    q = 0.7071752369554196
    vh = 10 ** (3.999843853973347 / 20)
    vb = vh ** 0.4996667741545416
    a0 = 1 + k / q + k * k
    shelf = ([(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0],
             [1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0])
    k = math.tan(math.pi * 38.13547087602444 / rate)
    q = 0.5003270373238773
    a0 = 1 + k / q + k * k
    highpass = ([1, -2, 1], [1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0])
    return [shelf, highpass]


def butterworth_highpass(rate, cutoff):
    """4th order: two 2nd-order sections with the Butterworth Qs."""
    sections = []
    for q in (0.5411961001461969, 1.3065629648763766):
        w = 2 * math.pi * cutoff / rate
        alpha = math.sin(w) / (2 * q)
        a0 = 1 + alpha
        c = math.cos(w)
        sections.append(([(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0],
                         [1, -2 * c / a0, (1 - alpha) / a0]))
    return sections


def run(x, sections):
    for b, a in sections:
        x = biquad(x, b, a)
    return x


def lufs(mean_square):
    return -0.691 + 10 * math.log10(max(mean_square, 1e-20))


def loudest_window(weighted, rate):
    n = int(round(WINDOW_SECONDS * rate))
    if len(weighted) <= n:
        return float(np.mean(weighted ** 2))
    sums = np.cumsum(np.concatenate(([0.0], weighted ** 2)))
    return float(np.max(sums[n:] - sums[:-n]) / n)


def read(path):
    with wave.open(str(path)) as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            sys.exit(f"{path}: not 16-bit mono")
        rate = w.getframerate()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    return data.astype(np.float64) / 32768, data.astype(np.int64), rate


def play_volumes(root):
    text = (root / "src/assets/sound_bank.cpp").read_text()
    found = {}
    for name in ("kEffectVolume", "kBackgroundVolume"):
        m = re.search(rf"constexpr int {name} = (\d+);", text)
        if m is None:
            sys.exit(f"src/assets/sound_bank.cpp: no {name}")
        found[name] = int(m.group(1))
    return found["kEffectVolume"], found["kBackgroundVolume"]


def band_share(x, rate, low, high):
    power = np.abs(np.fft.rfft(x)) ** 2
    freqs = np.fft.rfftfreq(len(x), 1 / rate)
    return float(power[(freqs >= low) & (freqs < high)].sum() / power.sum())


def measure(path, volume, loop):
    x, raw, rate = read(path)
    gain = volume / 255
    # A loop is heard after itself: one pass first settles the filters.
    settled = np.concatenate((x, x)) if loop else x
    k = run(settled, k_weighting(rate))
    laptop = run(run(settled, butterworth_highpass(rate, LAPTOP_CUTOFF)), k_weighting(rate))
    if loop:
        k, laptop = k[len(x):], laptop[len(x):]
        level = float(np.mean(k ** 2))
        laptop_level = float(np.mean(laptop ** 2))
    else:
        level = loudest_window(k, rate)
        laptop_level = loudest_window(laptop, rate)
    steps = np.abs(np.diff(raw))
    return {
        "rate": rate,
        "length": len(x) / rate,
        "peak": 20 * math.log10(max(np.max(np.abs(raw)), 1) / 32768),
        "volume": volume,
        "loudness": lufs(level * gain * gain),
        "laptop": lufs(laptop_level * gain * gain),
        "below150": band_share(x, rate, 0, 150),
        "body": band_share(x, rate, *BODY_BAND),
        "middle": band_share(x, rate, 200, 2000),
        "seam": int(abs(raw[0] - raw[-1])),
        "largest_step": int(steps.max()),
    }


def check(m):
    faults = []
    ref = m[REFERENCE]["loudness"]

    def within(what, value, low, high):
        if not low <= value <= high:
            faults.append(f"{what}: {value:+.2f}, wanted {low:+g} to {high:+g}")

    for name, (low, high) in BALANCE.items():
        within(f"{name} against the laser (LU)", m[name]["loudness"] - ref, low, high)
    for name in JINGLES:
        within(f"{name} against the claw (LU)", m[name]["loudness"] - m["claw"]["loudness"],
               -JINGLE_FROM_CLAW, JINGLE_FROM_CLAW)
    for name, s in m.items():
        if s["peak"] > HIGHEST_PEAK:
            faults.append(f"{name}: peak {s['peak']:.2f} dBFS above {HIGHEST_PEAK}")
    if m[BODY_SOUND]["body"] < BODY_SHARE:
        faults.append(f"{BODY_SOUND}: {m[BODY_SOUND]['body']:.0%} of its energy in "
                      f"{BODY_BAND[0]} Hz..{BODY_BAND[1]} Hz, wanted {BODY_SHARE:.0%}")
    loop = m[LOOP]
    within("the loop under the laser, full range (LU)", ref - loop["loudness"], *LOOP_UNDER_FULL)
    within("the loop under the laser, laptop (LU)", m[REFERENCE]["laptop"] - loop["laptop"],
           *LOOP_UNDER_LAPTOP)
    if loop["seam"] > loop["largest_step"]:
        faults.append(f"the loop's seam step {loop['seam']} exceeds its largest inner step "
                      f"{loop['largest_step']}")
    return faults


def self_test():
    # The published 48 kHz coefficients: the recomputation must give them back.
    shelf, highpass = k_weighting(48000)
    expected = [1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                0.73248077421585, -1.99004745483398, 0.99007225036621]
    got = [*shelf[0], shelf[1][1], shelf[1][2], highpass[1][1], highpass[1][2]]
    if any(abs(a - b) > 1e-8 for a, b in zip(got, expected)):
        return [f"K-weighting at 48 kHz: {got} instead of {expected}"]
    return []


def main():
    if sys.argv[1:2] == ["--record"]:  # the report also goes into docs/measurements.md, dated
        record = str(Path(__file__).resolve().parent / "record.py")
        os.execv(record, [record, __file__, *sys.argv[2:]])
    if len(sys.argv) > 2 or (len(sys.argv) == 2 and sys.argv[1] != "--check"):
        sys.exit(__doc__)
    root = Path(__file__).resolve().parents[2]
    effect, background = play_volumes(root)
    m = {}
    for name in ORDER:
        m[name] = measure(root / "data/sound" / f"{name}.wav",
                          background if name == LOOP else effect, name == LOOP)
    ref = m[REFERENCE]
    print("| sound | volume | length (s) | peak (dBFS) | loudness (LUFS) | vs laser (LU) "
          "| below 150 Hz | 300 Hz-4 kHz |")
    print("|---|---|---|---|---|---|---|---|")
    for name, s in m.items():
        print(f"| {name} | {s['volume']}{' looped' if name == LOOP else ''} | {s['length']:.3f} "
              f"| {s['peak']:.1f} | {s['loudness']:.1f} | {s['loudness'] - ref['loudness']:+.1f} "
              f"| {s['below150']:.0%} | {s['body']:.0%} |")
    loop = m[LOOP]
    print()
    print(f"Loudness: K-weighted, over the loudest {WINDOW_SECONDS * 1000:.0f} ms at the volume played "
          f"(of 255); the loop over its whole length.")
    print(f"The loop under the laser: {ref['loudness'] - loop['loudness']:.1f} LU full range, "
          f"{ref['laptop'] - loop['laptop']:.1f} LU after a 4th-order {LAPTOP_CUTOFF} Hz high-pass.")
    print(f"The loop's energy between 200 Hz and 2 kHz: {loop['middle']:.0%}.")
    print(f"The loop's seam: a step of {loop['seam']} against a largest step of "
          f"{loop['largest_step']} inside it (16-bit sample values).")
    if len(sys.argv) == 2:
        faults = self_test() + check(m)
        for fault in faults:
            print(f"out of range: {fault}", file=sys.stderr)
        sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
