#!/usr/bin/python3
"""How a desktop's sound server holds up with short cycles, whatever the game
does: a steady tone written through ALSA's default device (aplay) to a
PipeWire or PulseAudio server started by hand with a null sink
(tools/check/sound_server.py), in periods and buffers of several sizes, while
the game runs silent (--nosound) beside it on a private Xvfb, as a busy
desktop would. The tone never stops, so each exact silence at the sink's
monitor is sound the server lost.

    tools/measure/server-cycles.py [--record] [SECONDS [KIND ...]]

SECONDS of tone for each size (default 60); KIND pipewire or pulse (default
both). Needs aplay (Debian's alsa-utils) and build/quasarkin.
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "check"))
sys.path.insert(0, str(ROOT / "tools" / "measure"))
sys.path.insert(0, str(ROOT / "tests" / "system"))
import sound_server  # noqa: E402
import xservers  # noqa: E402
from sound_at_sink import dropouts  # noqa: E402

# (period, buffer) in frames at 48,000 Hz: the game's periods of one block
# with deeper and deeper buffers, then longer periods.
SIZES = [(256, 768), (256, 1024), (256, 1536), (512, 1024), (1024, 2048)]
RATE = 48000


def tone_through_alsa(server, folder, seconds, period, buffer):
    """The silences heard at the sink while aplay wrote a tone in PERIOD and BUFFER."""
    capture = sound_server.Capture(server, folder / f"heard-{period}-{buffer}")
    tone = folder / "tone.wav"
    subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "2", "-b", "16", str(tone), "synth",
                    str(seconds), "sine", "440", "vol", "0.5"], check=True)
    subprocess.run(["aplay", "-q", "-D", "default", f"--period-size={period}",
                    f"--buffer-size={buffer}", str(tone)],
                   env=dict(os.environ, **server.environment()), check=True)
    capture.stop()
    return dropouts(capture.frames(), capture.rate)


def main():
    arguments = sys.argv[1:]
    seconds = float(arguments.pop(0)) if arguments and arguments[0][0].isdigit() else 60
    kinds = arguments or list(sound_server.KINDS)
    if shutil.which("aplay") is None:
        sys.exit("server-cycles.py needs aplay: apt-get install alsa-utils")
    game_binary = pathlib.Path(os.environ.get("GAME", ROOT / "build" / "quasarkin"))
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="quasarkin-cycles."))
    shutil.copytree(ROOT / "data", scratch / "data", ignore=shutil.ignore_patterns("hi.dat"))
    x_server = xservers.start("640x480x16", log=scratch / "xvfb.log")
    game = subprocess.Popen([str(game_binary), "--nosound"], cwd=scratch / "data",
                            env=dict(os.environ, DISPLAY=x_server.display),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    load = open("/proc/loadavg").read().split()[:3]
    print(f"a tone of {seconds:.0f} s for each size, the game running silent beside it; "
          f"load {' '.join(load)} as it began")
    print("| server | period, buffer (frames) | silences at the sink | the longest |")
    print("|---|---|---|---|")
    try:
        for kind in kinds:
            problem = sound_server.missing(kind)
            if problem:
                print(f"| {kind} | - | not measured: {problem} | |")
                continue
            with sound_server.SoundServer(kind, scratch / kind) as server:
                server.start()
                for period, buffer in SIZES:
                    gaps = tone_through_alsa(server, scratch / kind, seconds, period, buffer)
                    longest = max((length for _, length in gaps), default=0)
                    print(f"| {kind} | {period}, {buffer} | {len(gaps)} | "
                          f"{longest * 1000:.1f} ms |", flush=True)
    finally:
        game.terminate()
        game.wait(30)
        x_server.stop()
    print(f"load {' '.join(open('/proc/loadavg').read().split()[:3])} as it ended")
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--record"]:
        os.execv(str(ROOT / "tools/measure/record.py"), [str(ROOT / "tools/measure/record.py"),
                                                         __file__, *sys.argv[2:]])
    main()
