#!/usr/bin/python3
"""Integrated loudness (ITU-R BS.1770) and sample peak of what the game played.

  tools/measure/loudness.py FILE.raw [FROM_SECONDS]

FILE.raw holds what the game wrote to its sound device: signed 16-bit
little-endian stereo at 48000 Hz. FROM_SECONDS skips the start. Prints
"integrated LUFS", "peak dBFS" and the seconds measured, on one line.

K-weighting is the standard's two filters for 48000 Hz, mean squares over
400 ms blocks with 75 % overlap, gated at -70 LUFS and then 10 LU under the
loudness of the blocks above that.
"""
import math
import runpy
import sys
from pathlib import Path

import numpy as np

RATE = 48000
BLOCK_SECONDS = 0.4
STEP_SECONDS = 0.1
ABSOLUTE_GATE = -70.0
RELATIVE_GATE = 10.0

_report = runpy.run_path(str(Path(__file__).with_name("sound-report.py")))
k_weighting = _report["k_weighting"]


def filtered(x, sections):
    """Both K-weighting sections in one pass over the samples (plain Python)."""
    (b, a), (d, c) = sections
    b0, b1, b2 = b
    a1, a2 = a[1], a[2]
    d0, d1, d2 = d
    c1, c2 = c[1], c[2]
    out = np.empty_like(x)
    x1 = x2 = y1 = y2 = z1 = z2 = 0.0
    for i, v in enumerate(x.tolist()):
        y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        z = d0 * y + d1 * y1 + d2 * y2 - c1 * z1 - c2 * z2
        x2, x1, y2, y1, z2, z1 = x1, v, y1, y, z1, z
        out[i] = z
    return out


def read(path, skip_seconds=0.0):
    data = np.fromfile(path, dtype="<i2").astype(np.float64) / 32768
    frames = data[: len(data) // 2 * 2].reshape(-1, 2)
    return frames[int(skip_seconds * RATE):]


def lufs(mean_square):
    return -0.691 + 10 * math.log10(mean_square) if mean_square > 0 else -math.inf


def integrated(frames):
    """Integrated loudness of stereo FRAMES (both channels weighted 1)."""
    sections = k_weighting(RATE)
    power = sum(filtered(frames[:, ch].copy(), sections) ** 2 for ch in range(2))
    block, step = int(BLOCK_SECONDS * RATE), int(STEP_SECONDS * RATE)
    sums = np.cumsum(np.concatenate(([0.0], power)))
    starts = np.arange(0, len(power) - block + 1, step)
    blocks = (sums[starts + block] - sums[starts]) / block
    loud = blocks[[lufs(m) > ABSOLUTE_GATE for m in blocks]]
    if len(loud) == 0:
        return -math.inf
    gate = lufs(float(np.mean(loud))) - RELATIVE_GATE
    kept = loud[[lufs(m) > gate for m in loud]]
    return lufs(float(np.mean(kept)))


def peak_dbfs(frames):
    top = float(np.max(np.abs(frames))) if len(frames) else 0.0
    return 20 * math.log10(top) if top > 0 else -math.inf


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    frames = read(sys.argv[1], float(sys.argv[2]) if len(sys.argv) == 3 else 0.0)
    print(f"integrated {integrated(frames):.1f} LUFS, peak {peak_dbfs(frames):.1f} dBFS, "
          f"{len(frames) / RATE:.0f} s")


if __name__ == "__main__":
    main()
