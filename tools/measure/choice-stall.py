#!/usr/bin/python3
"""Times the frames of the real game while M is pressed again and again on a
disk that makes fsync slow: M rewrites the choices file.

    tools/measure/choice-stall.py [--record] [--game BINARY] [--before BINARY]
                                  [--presses N] [--rounds N] [--no-load] [--nice N]

A private Xvfb (640 x 480 x 16) and the game in a scratch copy of data/ under
/var/tmp, its choices folder there too (on the disk: on a tmpfs fsync costs
nothing), with a silent sound device. A game is started (Enter held until the
side panel shows); then three `dd ... bs=4k oflag=sync` and one
`dd ... bs=4M oflag=direct` write in the same folder, the time of a small file's write and
fsync there is sampled, the game plays on untouched for as long as the
presses will take, and then M is pressed (held 50 ms) every 250 ms. A library
preloaded into the game (tools/measure/frame_pushes.c) notes the time of each
frame it pushes to the X server (every frame in play pushes one, since the
stars move) and of each fsync, with its thread. Printed for both stretches:
the gaps between pushes (median, longest, how many over 20 ms); for the
presses, the longest gap that overlaps the 100 ms after a press, and the
fsyncs on the frame loop's thread and on others. The stretch without presses
shows what the machine's other work costs the frames. Without --game,
build/quasarkin; --before measures another build first, for a comparison,
and --rounds takes each that many times by turns, with a summary.
"""
import argparse
import os
import pathlib
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests/system"))
import xservers  # noqa: E402  (the one module that starts X servers)
from game import Scene, until  # noqa: E402
from screen import Screen  # noqa: E402

NS_PER_MS = 1_000_000
PRESS_EVERY_S = 0.25
HELD_S = 0.05
AFTER_LAST_NS = 500 * NS_PER_MS
FROM_A_PRESS_NS = 100 * NS_PER_MS
GOAL_MS = 20
DIVIDER_X = 448  # the side panel's purple line, absent from the title pages


def shows_side_panel(screen):
    strip = screen.capture()[0:16, DIVIDER_X:DIVIDER_X + 2].reshape(-1, 3).astype(int)
    return all(40 <= r <= 80 and g <= 20 and 100 <= b <= 150 for r, g, b in strip)


def start_disk_load(folder):
    """Writers that keep the disk's queue full at little processor cost: three
    that sync every 4 KiB, and one of 4 MiB blocks past the page cache, again
    and again in a 256 MiB file. Each in a process group of its own."""
    commands = [f"dd if=/dev/zero of={folder}/sync-{i} bs=4k count=1000000 oflag=sync "
                "status=none" for i in range(3)]
    commands.append(f"while :; do dd if=/dev/zero of={folder}/direct bs=4M count=64 "
                    "oflag=direct status=none; done")
    return [subprocess.Popen(["sh", "-c", command], start_new_session=True)
            for command in commands]


def stop_disk_load(writers):
    for writer in writers:
        os.killpg(writer.pid, signal.SIGKILL)
        writer.wait()


def fsync_times_ms(folder, samples=20):
    times = []
    for _ in range(samples):
        began = time.monotonic_ns()
        fd = os.open(folder / "sample", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        os.write(fd, b"mute = yes\n")
        os.fsync(fd)
        os.close(fd)
        times.append((time.monotonic_ns() - began) / NS_PER_MS)
        time.sleep(0.05)
    return times


def gaps_ms(pushes, began, ended):
    window = [t for t in pushes if began <= t <= ended]
    return [((b - a) / NS_PER_MS, a, b) for a, b in zip(window, window[1:])]


def describe(gaps):
    lengths = sorted(g for g, _, _ in gaps)
    return (f"{len(gaps)} frames, gap median {statistics.median(lengths):.1f} ms, longest "
            f"{lengths[-1]:.1f} ms, over {GOAL_MS} ms: {sum(g > GOAL_MS for g in lengths)}")


def report(record, calm, presses):
    pushes, fsyncs = [], []
    for line in record.splitlines():
        fields = line.split()
        if fields[0] == "push":
            pushes.append(int(fields[1]))
        else:
            fsyncs.append((fields[1], int(fields[2]), int(fields[3]) / NS_PER_MS))
    ended = presses[-1] + AFTER_LAST_NS
    quiet = gaps_ms(pushes, *calm)
    print(f"  without presses: {describe(quiet)}")
    pressing = gaps_ms(pushes, presses[0], ended)
    print(f"  pressing M:      {describe(pressing)}")
    after_press = max(g for g, a, b in pressing
                      if any(a <= p + FROM_A_PRESS_NS and b >= p for p in presses))
    print(f"  longest gap overlapping the 100 ms after a press: {after_press:.1f} ms, "
          f"goal {GOAL_MS} ms")
    on_frame_thread = 0
    for thread in ("main", "other"):
        times = sorted(ms for t, start, ms in fsyncs
                       if t == thread and presses[0] <= start <= ended)
        longest = f", longest {times[-1]:.1f} ms" if times else ""
        print(f"  fsyncs on the {'frame loop' if thread == 'main' else 'other'} thread"
              f"{'' if thread == 'main' else 's'}: {len(times)}{longest}")
        on_frame_thread = len(times) if thread == "main" else on_frame_thread
    late = [sum(g > GOAL_MS for g, _, _ in gaps) for gaps in (quiet, pressing)]
    return {"late": late, "after_press": after_press, "fsyncs": on_frame_thread}


def measure(binary, presses_wanted, with_load, niceness):
    """One run of the game BINARY; prints its report."""
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="quasarkin-stall.", dir="/var/tmp"))
    preload = scratch / "frame_pushes.so"
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", preload,
                    ROOT / "tools/measure/frame_pushes.c", "-ldl"], check=True)
    record_file = scratch / "record.txt"
    scene = Scene(scratch, ROOT / "data", pathlib.Path(binary).resolve())
    server = xservers.start("640x480x16")
    load = []
    screen = None
    try:
        command = [str(pathlib.Path(binary).resolve())]
        if niceness:
            command = ["nice", "-n", str(niceness), *command]
        game = scene.start(scene.workdir("data"), server.display, command=command,
                           env={"LD_PRELOAD": str(preload),
                                "QUASARKIN_MEASURE_OUT": str(record_file)})
        screen = Screen(server.display)
        screen.key_down("Return")
        playing = until(lambda: shows_side_panel(screen), 60, game)
        screen.key_up("Return")
        if not playing:
            raise SystemExit("no game started on Enter")
        if with_load:
            load = start_disk_load(scratch)
            time.sleep(1)
        fsyncs = sorted(fsync_times_ms(scratch))
        calm_began = time.monotonic_ns()
        time.sleep(presses_wanted * PRESS_EVERY_S)
        calm = (calm_began, time.monotonic_ns())
        presses = []
        for _ in range(presses_wanted):
            presses.append(time.monotonic_ns())
            screen.key_down("m")
            time.sleep(HELD_S)
            screen.key_up("m")
            time.sleep(PRESS_EVERY_S - HELD_S)
        time.sleep(AFTER_LAST_NS / 1e9)
        in_play = shows_side_panel(screen)
        stop_disk_load(load)
        load = []
        screen.key_down("q")
        game.ended_within(60)
        screen.key_up("q")
        status = game.wait(10)
        print(f"{binary}{f' at nice {niceness}' if niceness else ''}, {presses_wanted} "
              "presses of M, "
              f"{'disk load (dd oflag=sync x3, dd oflag=direct)' if with_load else 'no disk load'}")
        print(f"  a small file's write and fsync there: median {statistics.median(fsyncs):.1f} "
              f"ms, longest {fsyncs[-1]:.1f} ms")
        figures = report(record_file.read_text(), calm, presses)
        kept = scene.config_home / "quasarkin/choices"
        mute = next((line.split("=")[1].strip() for line in kept.read_text().splitlines()
                     if line.replace(" ", "").startswith("mute=")), "none") \
            if kept.exists() else "no file"
        print(f"  still in play at the end: {in_play}; the game's exit status: {status}; the "
              f"file's mute: {mute} (no after an even number of presses seen)")
        return figures
    finally:
        stop_disk_load(load)
        if screen is not None:
            screen.close()
        scene.stop_all()
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    if sys.argv[1:2] == ["--record"]:  # the report also goes into docs/measurements.md, dated
        record = str(ROOT / "tools/measure/record.py")
        os.execv(record, [record, __file__, *sys.argv[2:]])
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--game", default=str(ROOT / "build/quasarkin"))
    parser.add_argument("--before", help="another build of the game, measured first")
    parser.add_argument("--presses", type=int, default=20)
    parser.add_argument("--rounds", type=int, default=1,
                        help="runs of each build, taken by turns, and a summary")
    parser.add_argument("--no-load", action="store_true", help="no disk load")
    parser.add_argument("--nice", type=int, default=0,
                        help="the game's niceness (below 0 as root), so that other work on "
                             "the machine weighs less on its frames than the disk")
    args = parser.parse_args()
    load_before = os.getloadavg()[0]
    builds = [args.before, args.game] if args.before else [args.game]
    runs = {binary: [] for binary in builds}
    # Taken by turns, so that the machine's other work weighs on both alike.
    for _ in range(args.rounds):
        for binary in builds:
            runs[binary].append(measure(binary, args.presses, not args.no_load, args.nice))
    if args.rounds > 1:
        print(f"over {args.rounds} rounds:")
        for binary, figures in runs.items():
            quiet = sum(f["late"][0] for f in figures)
            pressing = sum(f["late"][1] for f in figures)
            after = statistics.median(f["after_press"] for f in figures)
            print(f"  {binary}: frames over {GOAL_MS} ms without presses {quiet}, pressing "
                  f"{pressing}; longest gap after a press, median {after:.1f} ms; fsyncs on "
                  f"the frame loop thread {sum(f['fsyncs'] for f in figures)}")
    print(f"load average (1 min) {load_before:.2f} at the start, {os.getloadavg()[0]:.2f} at "
          "the end")
    return 0


if __name__ == "__main__":
    sys.exit(main())
