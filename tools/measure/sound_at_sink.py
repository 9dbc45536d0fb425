#!/usr/bin/python3
"""Key to sound on a desktop's sound server, heard where the server plays it:
the real game under a private Xvfb, with a PipeWire or a PulseAudio server
(which the game plays to through a stream of the server's own) started by
hand with a null sink (tools/check/sound_server.py),
the sink's monitor recorded with each sample stamped by the monotonic clock.
The scripted player of tools/measure/sound-observer/session.py starts games,
steers and taps fire through XTEST; each press's laser is found in the
recording by its waveform (the laser file resampled to the sink's rate,
matched by normalised correlation), and the time from the press to the
laser's first sample at the sink is reported, with the dropouts: silences
inside the game's background loop. The game's own calls are logged beside it
by the sound observer (tools/measure/sound-observer/), which then leaves the
device alone: at a wave's end the game stops its loop, and the quiet between
the lasers fired then is the game's, not the server's. Beside the game, a
watcher on each processor notes when it was held up (session.py watch), and
each dropout is reported with the hold-ups in the stretch in which its sound
was due: on a virtual machine the host takes the processors away for tens of
milliseconds now and then, which no queue within the latency goal rides out.

    sound_at_sink.py KIND [SECONDS]

KIND pipewire or pulse; SECONDS of play (default 600). GAME names the game
binary (default BUILD_DIR/quasarkin, BUILD_DIR build/). Run by
`SERVER=KIND tools/measure/sound-latency.sh`. Several run side by side, each
with its own X server, server folder and names.
"""
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import wave

import numpy

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "check"))
sys.path.insert(0, str(ROOT / "tests" / "system"))
sys.path.insert(0, str(ROOT / "tools" / "measure" / "sound-observer"))
import session  # noqa: E402
import sound_server  # noqa: E402
import xservers  # noqa: E402

SEARCH_SECONDS = 0.3   # a press's laser starts within this of the press
MATCH = 0.7            # the least normalised correlation that is the laser
MATCH_SPAN_SECONDS = 0.005  # a laser's best fit lies within this of its first
# The game plays a press's laser 2 ms after it at the soonest (its calls
# logged), and PulseAudio mixes a client's block as soon as it is written.
TOO_SOON_SECONDS = 0.002
FIRE_EVERY_SECONDS = session.FIRE_EVERY
# A dropout: exact silence inside sound, longer than a mixer's rounding can
# make and shorter than the game's own quiet between two games.
DROPOUT_LEAST_SECONDS = 0.003
DROPOUT_MOST_SECONDS = 0.25  # "READY!" holds about 0.4 s of quiet after the jingle
SOUND_AROUND_SECONDS = 0.1
# How long before a silence heard at the sink its sound was due: the server's
# queue or cycle (16 to 21 ms) and how much sooner a sample may have been
# played than the recorder's stamp allows (a record block, 50 ms).
DUE_BEFORE_SECONDS = 0.1


def laser_template(rate):
    path = ROOT / "data" / subprocess.run(
        [ROOT / "tools/measure/asset-path.sh", "laser", "sound"], capture_output=True, text=True,
        check=True).stdout.strip()
    with wave.open(str(path)) as w:
        data = numpy.frombuffer(w.readframes(w.getnframes()), "<i2").astype(float)
        data = data.reshape(-1, w.getnchannels()).mean(axis=1)
        own = w.getframerate()
    at = numpy.arange(int(len(data) * rate / own)) * own / rate
    return numpy.interp(at, numpy.arange(len(data)), data)


def first_match(segment, template, positions, span):
    """The first place among the first POSITIONS of SEGMENT where TEMPLATE
    fits at least MATCH, at its best fit within SPAN positions of there, and
    the normalised correlation at that fit; the best fit of all when none
    fits. The first, not the best: a search longer than the time between
    presses also holds the next press's laser, which may fit a little better."""
    n = len(segment) + len(template)
    size = 1 << (n - 1).bit_length()
    corr = numpy.fft.irfft(numpy.fft.rfft(segment, size) *
                           numpy.conj(numpy.fft.rfft(template, size)), size)[:positions]
    energy = numpy.concatenate(([0.0], numpy.cumsum(segment ** 2)))
    window = energy[len(template):len(template) + positions] - energy[:positions]
    ncc = corr / (numpy.sqrt(numpy.maximum(window, 1e-9)) * numpy.linalg.norm(template))
    fits = numpy.flatnonzero(ncc >= MATCH)
    if len(fits) == 0:
        k = int(numpy.argmax(ncc))
        return k, float(ncc[k])
    # The fit swings with the laser's own waves, at least MATCH a wave or two
    # before its best, where the laser starts.
    k = int(fits[0] + numpy.argmax(ncc[fits[0]:fits[0] + span]))
    return k, float(ncc[k])


def key_to_sound(presses, mono, times, rate, template):
    """For each press, the time to its laser's first sample, where found."""
    found = []
    search = int(SEARCH_SECONDS * rate)
    for pressed in presses:
        start = int(numpy.searchsorted(times, pressed))
        if start + search + len(template) > len(mono):
            continue
        segment = mono[start:start + search + len(template)]
        k, score = first_match(segment, template, search, int(MATCH_SPAN_SECONDS * rate))
        if score >= MATCH:
            found.append(times[start + k] - pressed)
    return found


def loop_spans(calls_log):
    """(start, stop) on the monotonic clock of each stretch in which the game
    played its background loop, from the observer's log of its calls: from
    the loop's play_sample to its stop_sample (the loop is the sample played
    looping; infinity when it was never stopped)."""
    spans, loop_length, began = [], None, None
    for line in pathlib.Path(calls_log).read_text().splitlines():
        f = line.split()
        if f[0] == "play" and len(f) >= 8 and f[7] != "0":
            loop_length, began = f[3], float(f[1])
        elif f[0] == "stop" and began is not None and f[3] == loop_length:
            spans.append((began, float(f[1])))
            began = None
    if began is not None:
        spans.append((began, float("inf")))
    return spans


def inside_the_loop(gaps, times, spans):
    """The GAPS (start index, length) that lie wholly within a span of the loop."""
    return [(at, length) for at, length in gaps
            if any(start < times[at] and times[at] + length < stop for start, stop in spans)]


def dropouts(frames, rate):
    """(start index, length in seconds) of each silence inside sound."""
    loud = numpy.abs(frames).max(axis=1) > 0
    edges = numpy.flatnonzero(numpy.diff(loud.astype(numpy.int8)))
    around = int(SOUND_AROUND_SECONDS * rate)
    found = []
    # An edge at k is a change between samples k and k + 1: a silence runs
    # from one edge after sound to the next.
    first = 0 if loud[0] else 1
    for begin, end in zip(edges[first::2], edges[first + 1::2]):
        length = (end - begin) / rate
        if not DROPOUT_LEAST_SECONDS <= length <= DROPOUT_MOST_SECONDS:
            continue
        before, after = loud[max(0, begin - around):begin + 1], loud[end + 1:end + 1 + around]
        # Sound on both sides: most of the tenth of a second around is sound.
        if before.mean() > 0.5 and after.mean() > 0.5:
            found.append((begin + 1, length))
    return found


def held_up(gaps, times, stalls):
    """For each of GAPS, the watchers' hold-ups (cpu, seconds) that overlap
    the stretch in which its sound was due."""
    return [[(cpu, end - start) for cpu, start, end in stalls
             if start < times[at] + length and end > times[at] - DUE_BEFORE_SECONDS]
            for at, length in gaps]


def version(kind):
    command = ["pipewire", "--version"] if kind == "pipewire" else ["pulseaudio", "--version"]
    text = subprocess.run(command, capture_output=True, text=True).stdout
    return text.strip().splitlines()[-1] if text.strip() else kind


def main():
    if len(sys.argv) not in (2, 3) or sys.argv[1] not in sound_server.KINDS:
        sys.exit(__doc__)
    kind = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) == 3 else 600
    build = pathlib.Path(os.environ.get("BUILD_DIR", ROOT / "build"))
    game_binary = pathlib.Path(os.environ.get("GAME", build / "quasarkin")).resolve()
    if not game_binary.exists():
        sys.exit("build first: cmake --build build --target quasarkin")
    problem = sound_server.missing(kind)
    if problem:
        sys.exit(problem)
    scratch = pathlib.Path(tempfile.mkdtemp(prefix=f"quasarkin-sink-{kind}."))
    shutil.copytree(ROOT / "data", scratch / "data", ignore=shutil.ignore_patterns("hi.dat"))
    x_server = xservers.start("640x480x16", log=scratch / "xvfb.log")
    server = sound_server.SoundServer(kind, scratch / "server")
    capture = game = None
    watchers = []
    try:
        server.start()
        capture = sound_server.Capture(server, scratch / "heard")
        observer = build / "quasarkin-sound-observer.so"
        if not observer.exists():
            sys.exit("build first: cmake --build build --target quasarkin-sound-observer")
        env = dict(os.environ, DISPLAY=x_server.display, LD_PRELOAD=str(observer),
                   QUASARKIN_SOUND_LOG=str(scratch / "calls.log"), QUASARKIN_SOUND_CALLS_ONLY="1",
                   **server.environment())
        with open(scratch / "game.out", "wb") as out:
            game = subprocess.Popen([str(game_binary)], cwd=scratch / "data", env=env,
                                    stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        os.environ["DISPLAY"] = x_server.display
        cpus = sorted(os.sched_getaffinity(0))
        stall_logs = [scratch / f"stalls-{cpu}.log" for cpu in cpus]
        watchers = [subprocess.Popen([sys.executable, session.__file__, "watch", str(cpu),
                                      str(seconds + 90), str(log)])
                    for cpu, log in zip(cpus, stall_logs)]
        load_before = open("/proc/loadavg").read().split()[:3]
        session.drive(seconds, str(scratch / "keys.log"), "-")
        load_after = open("/proc/loadavg").read().split()[:3]
        if game.poll() is not None:
            sys.exit(f"the game ended early with status {game.returncode}: {scratch}/game.out")
        # The blocks still on their way from the sink, then the capture ends
        # before the game does: a sink that loses the game's stream plays
        # ahead of the clock.
        time.sleep(2 * sound_server.RECORD_BLOCK_SECONDS)
        capture.stop()
        game.send_signal(signal.SIGTERM)
        game.wait(30)
        for watcher in watchers:
            sound_server.stop_process(watcher)
        stalls = session.read_stalls(stall_logs)
        frames = capture.frames()
        times = capture.times()[:len(frames)]
        rate = capture.rate
        presses = [float(line.split()[1]) for line in open(scratch / "keys.log")]
        found = key_to_sound(presses, frames.mean(axis=1).astype(float), times, rate,
                             laser_template(rate))
        silences = dropouts(frames, rate)
        gaps = inside_the_loop(silences, times, loop_spans(scratch / "calls.log"))
        held = held_up(gaps, times, stalls)
        heard = (times[-1] - times[0]) if len(times) else 0
        road = "its own PipeWire stream" if kind == "pipewire" else "its own PulseAudio stream"
        print(f"server: {version(kind)}, by hand with a null sink at {rate} Hz; the game through {road}")
        print(f"heard: {heard:.0f} s at the sink's monitor; fire presses {len(presses)}, "
              f"lasers found by their waveform {len(found)}")
        print(session.describe("key to the laser's first sample at the sink", found) +
              f"; over 150 ms: {sum(t > 0.15 for t in found)}")
        # Sooner than the game can play a press's laser: the press before's,
        # heard a press late.
        early = sum(t < TOO_SOON_SECONDS for t in found)
        if early:
            print(f"  {early} found under {TOO_SOON_SECONDS * 1000:.0f} ms: the laser of the press "
                  f"before, so the sound ran over {FIRE_EVERY_SECONDS * 1000:.0f} ms late then")
        print(f"dropouts (exact silence of {DROPOUT_LEAST_SECONDS * 1000:.0f} ms to "
              f"{DROPOUT_MOST_SECONDS * 1000:.0f} ms inside the game's loop): {len(gaps)}")
        if gaps:
            print(f"  of them, with a processor held up over {session.LATE * 1000:.0f} ms within "
                  f"{DUE_BEFORE_SECONDS * 1000:.0f} ms before: {sum(bool(h) for h in held)}; "
                  f"with none: {sum(not h for h in held)}")
            for (at, length), holds in zip(gaps, held):
                print(f"  {length * 1000:.1f} ms at {times[at] - times[0]:.1f} s: " +
                      (", ".join(f"cpu{cpu} held {hold * 1000:.0f} ms" for cpu, hold in holds)
                       if holds else "no processor held up"))
        print(session.describe_stalls(stalls))
        print(f"the game's own quiet (silences inside sound while its loop was stopped): "
              f"{len(silences) - len(gaps)}")
        print(f"load: {' '.join(load_before)} as the play began, {' '.join(load_after)} as it "
              "ended (1, 5, 15 min)")
        return 0 if found else 1
    finally:
        if game is not None and game.poll() is None:
            game.kill()
            game.wait()
        if capture is not None:
            capture.stop()
        for watcher in watchers:
            sound_server.stop_process(watcher)
        server.close()
        x_server.stop()
        if os.environ.get("KEEP") is None:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
