#!/usr/bin/python3
"""Plays the game through XTEST and reads what the sound observer logged.

  session.py drive SECONDS KEY_LOG OBSERVER_LOG
      waits until the game has opened its sound device (with OBSERVER_LOG
      "-", not at all: the game is heard elsewhere), then for SECONDS
      starts games with Enter, steers left and right and taps fire, writing
      each fire press to KEY_LOG with its monotonic times: as it was sent,
      and once the X server had taken it.
  session.py watch CPU SECONDS STALL_LOG
      on processor CPU alone, naps 2 ms at a time and notes each nap that ends
      more than 8 ms late: that processor was held from it (by other
      processes, or by a virtual machine's host), not by the game.
  session.py analyse KEY_LOG OBSERVER_LOG LASER_LENGTH [STALL_LOG...]
      prints the device's buffer, underruns, gaps and the time from each fire
      press to the first block that carries the laser; with stall logs, the
      watchers held up while each underrun came about.
"""
import os
import statistics
import sys
import time

FIRE = "Control_L"
TAP_SECONDS = 0.06
FIRE_EVERY = 0.35
STEER_EVERY = 1.4
ENTER_EVERY = 4.0
QUIET_PEAK = 3000  # a block quieter than this holds no effect, only the loop
LOUD_FACTOR = 4    # the laser's first block is this many times the block before


class Keyboard:
    """Keys pressed through XTEST from this process, so that a press's time is
    the press's own and not that of starting a program to make it."""

    def __init__(self):
        from Xlib import X, XK, display
        from Xlib.ext import xtest
        self.display = display.Display()
        self.events = {"keydown": X.KeyPress, "keyup": X.KeyRelease}
        self.fake_input = xtest.fake_input
        self.keycode = lambda name: self.display.keysym_to_keycode(XK.string_to_keysym(name))

    def __call__(self, action, name):
        self.fake_input(self.display, self.events[action], self.keycode(name))
        self.display.sync()


def drive(seconds, key_log, observer_log):
    key = Keyboard()
    deadline = time.monotonic() + 60
    while observer_log != "-":
        try:
            with open(observer_log) as log:
                if any(line.startswith("hw ") for line in log):
                    break
        except FileNotFoundError:
            pass
        if time.monotonic() > deadline:
            sys.exit("the game never opened its sound device")
        time.sleep(0.1)
    end = time.monotonic() + seconds
    steer = ["Left", "Right"]
    next_steer = next_enter = time.monotonic()
    with open(key_log, "w") as keys:
        while time.monotonic() < end:
            now = time.monotonic()
            if now >= next_enter:
                key("keydown", "Return")
                time.sleep(TAP_SECONDS)
                key("keyup", "Return")
                next_enter = now + ENTER_EVERY
            if now >= next_steer:
                key("keyup", steer[0])
                steer.reverse()
                key("keydown", steer[0])
                next_steer = now + STEER_EVERY
            before = time.monotonic()
            key("keydown", FIRE)
            after = time.monotonic()
            keys.write(f"fire {before:.6f} {after:.6f}\n")
            keys.flush()
            time.sleep(TAP_SECONDS)
            key("keyup", FIRE)
            time.sleep(max(0.0, FIRE_EVERY - TAP_SECONDS - (time.monotonic() - before)))
        key("keyup", steer[0])


NAP = 0.002
# Shorter than the 10.7 ms that the sound's queue keeps ahead of the device,
# on plain ALSA and as the servers' streams ask for it.
LATE = 0.008


def watch(cpu, seconds, stall_log):
    os.sched_setaffinity(0, {cpu})
    end = time.monotonic() + seconds
    before = time.monotonic()
    with open(stall_log, "w") as stalls:
        while before < end:
            time.sleep(NAP)
            now = time.monotonic()
            if now - before > NAP + LATE:
                stalls.write(f"stall {cpu} {before + NAP:.6f} {now:.6f}\n")
                stalls.flush()
            before = now


def read_stalls(paths):
    stalls = []
    for path in paths:
        with open(path) as log:
            for line in log:
                f = line.split()
                stalls.append((int(f[1]), float(f[2]), float(f[3])))
    return stalls


def describe_stalls(stalls):
    return (f"the watchers on each processor held up over {LATE * 1000:.0f} ms: {len(stalls)} times, "
            f"longest {max((b - a for _, a, b in stalls), default=0) * 1000:.1f} ms")


def read_observer(path):
    hw, writes, plays, underruns = None, [], [], []
    with open(path) as log:
        for line in log:
            f = line.split()
            if f[0] == "hw":
                hw = {f[i]: float(f[i + 1]) for i in range(2, len(f) - 1, 2)}
            elif f[0] == "write":
                writes.append((float(f[1]), float(f[5]), float(f[7]), int(f[9])))
            elif f[0] == "play":
                plays.append((float(f[1]), int(f[3]), int(f[5])))
            elif f[0] == "underrun":
                underruns.append((float(f[1]), float(f[3])))
    return hw, writes, plays, underruns


def describe(name, values):
    if not values:
        return f"{name}: none measured"
    ms = sorted(v * 1000 for v in values)
    return (f"{name}: median {statistics.median(ms):.1f} ms, 90 % {ms[int(0.9 * (len(ms) - 1))]:.1f} ms, "
            f"max {ms[-1]:.1f} ms (n={len(ms)})")


def analyse(key_log, observer_log, laser_length, stall_logs):
    hw, writes, plays, underruns = read_observer(observer_log)
    if hw is None or len(writes) < 2:
        sys.exit("the observer log holds no device or no blocks")
    played = writes[-1][0] - writes[0][0]
    gaps = [b[0] - a[0] for a, b in zip(writes, writes[1:])]
    # Start-up fills an empty queue: the margin counts once the buffer was full.
    full = next((i for i, w in enumerate(writes)
                 if w[1] + 2 * hw["period"] / hw["rate"] * 1000 >= hw["buffer_ms"]), len(writes))
    least = min((w[1] for w in writes[full:]), default=float("nan"))
    print(f"device: {hw['rate']:.0f} Hz, {hw['channels']:.0f} channels, period {hw['period']:.0f} frames, "
          f"buffer {hw['buffer']:.0f} frames = {hw['buffer_ms']:.1f} ms")
    print(f"played: {played:.0f} s, {len(writes)} blocks, underruns {len(underruns)}"
          f"{f' (longest dry {max(u[1] for u in underruns):.1f} ms)' if underruns else ''}, "
          f"largest gap between blocks {max(gaps) * 1000:.1f} ms, "
          f"least queued when a block arrived {least:.1f} ms")
    if stall_logs:
        stalls = read_stalls(stall_logs)
        print(describe_stalls(stalls))
    for at, dry in underruns:
        last = max((w[0] for w in writes if w[0] < at), default=at)
        line = f"  underrun at {at - writes[0][0]:.1f} s: dry {dry:.1f} ms, {(at - last) * 1000:.1f} ms after the block before"
        if stall_logs:
            # The stretch in which the block that came too late was due.
            held = [(cpu, b - a) for cpu, a, b in stalls if a < at and b > last]
            line += (", a watcher held up meanwhile: " + ", ".join(
                f"cpu{cpu} {length * 1000:.0f} ms" for cpu, length in held)) if held else \
                ", no watcher held up meanwhile"
        print(line)
    presses = []
    with open(key_log) as keys:
        for line in keys:
            f = line.split()
            presses.append((float(f[1]), float(f[2])))
    lasers = [p for p in plays if p[1] == laser_length and p[2] > 0]
    to_play, to_block, to_heard = [], [], []
    for before, after in presses:
        play = next((p for p in lasers if before <= p[0] < before + 0.2), None)
        if play is None:
            continue  # no shot left to fire, or not in play
        first = next((i for i, w in enumerate(writes) if w[0] >= play[0]), None)
        if first is None or first == 0:
            continue
        quiet = writes[first - 1][3]
        if quiet > QUIET_PEAK:
            continue  # another effect is playing: the laser cannot be told apart
        hit = next((w for w in writes[first:first + 8] if w[3] >= LOUD_FACTOR * max(quiet, 1)), None)
        if hit is None:
            continue
        to_play.append(play[0] - before)
        to_block.append(hit[0] - before)
        # The block is heard once what was queued before it has played out.
        to_heard.append(hit[0] + hit[2] / 1000 + hit[1] / 1000 - before)
    print(f"fire presses {len(presses)}, laser samples started {len(lasers)}, "
          f"measured on a quiet background {len(to_block)}")
    print(describe("key to play_sample", to_play))
    print(describe("key to the first block holding the laser", to_block))
    print(describe("key to that block reaching the speaker", to_heard))
    return 0 if not underruns else 1


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "drive":
        drive(float(sys.argv[2]), sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 5 and sys.argv[1] == "watch":
        watch(int(sys.argv[2]), float(sys.argv[3]), sys.argv[4])
    elif len(sys.argv) >= 5 and sys.argv[1] == "analyse":
        sys.exit(analyse(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5:]))
    else:
        sys.exit(__doc__)
