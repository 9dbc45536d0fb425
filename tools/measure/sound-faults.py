#!/usr/bin/python3
"""The faults of a desktop's sound server, tried on the real game as a player
would meet them, with PipeWire and with PulseAudio started by hand with a null
sink (tools/check/sound_server.py), the game heard at the sink's monitor:

 - the sink suspended for DOWN seconds (default 2) and resumed: whether the
   sound stopped, and the time from the resume to the sound heard again;
 - the server killed in play and started again DOWN seconds later: the time
   from its return to the game's sound heard again, ROUNDS times;
 - the game started with the server down: its exit status and message.

    tools/measure/sound-faults.py [--record] [--rounds N] [--down SECONDS] [--game BINARY]

Between faults Enter is tapped until a sound is heard, so that a game lost
meanwhile starts again (its jingle is heard then, a little later than the loop
would be). The processor share and wake-ups while a server is away are
measured by tools/measure/sound-cost.py.
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "check"))
sys.path.insert(0, str(ROOT / "tests" / "system"))
import sound_server  # noqa: E402
import xservers  # noqa: E402
from screen import Screen  # noqa: E402

GIVE_UP_SECONDS = 20
NAMES = {"pipewire": "PipeWire", "pulse": "PulseAudio"}


def heard_again(capture, screen, since, game):
    """The seconds from SINCE to the first sound after it, tapping Enter
    meanwhile; None when nothing is heard within GIVE_UP_SECONDS."""
    down = False
    deadline = time.monotonic() + GIVE_UP_SECONDS
    while time.monotonic() < deadline and game.poll() is None:
        heard = capture.first_sound_after(since)
        if heard is not None:
            if down:
                screen.key_up("Return")
            return heard - since
        (screen.key_up if down else screen.key_down)("Return")
        down = not down
        time.sleep(0.1)
    if down:
        screen.key_up("Return")
    return None


def seconds_or_never(value):
    return f"{value:.2f} s" if value is not None else f"not within {GIVE_UP_SECONDS} s"


def faults(kind, binary, work, rounds, down):
    folder = work / kind
    data = work / f"data-{kind}"
    shutil.copytree(ROOT / "data", data, ignore=shutil.ignore_patterns("hi.dat"))
    x_server = xservers.start("640x480x16", log=work / f"{kind}.xvfb.log")
    server = sound_server.SoundServer(kind, folder)
    bin_dir = work / "bin"
    env = dict(os.environ, DISPLAY=x_server.display, PATH=f"{bin_dir}:{os.environ['PATH']}",
               **server.environment())
    lines = []
    game = capture = screen = None
    try:
        # The server down: the game must say so and end.
        messages = work / f"{kind}.messages"
        env["QUASARKIN_FAULTS_MESSAGES"] = str(messages)
        started = subprocess.run([str(binary)], cwd=data, env=env, capture_output=True, timeout=60)
        said = messages.read_text().strip().splitlines() if messages.exists() else []
        lines.append(f"| {NAMES[kind]} down at start-up | exit status {started.returncode}; "
                     f"message: {' / '.join(said) or 'none'} |")

        server.start()
        capture = sound_server.Capture(server, work / f"{kind}-heard")
        with open(work / f"{kind}.out", "wb") as out:
            game = subprocess.Popen([str(binary)], cwd=data, env=env, stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=subprocess.STDOUT)
        screen = Screen(x_server.display)
        first = heard_again(capture, screen, time.monotonic(), game)
        if first is None:
            raise SystemExit(f"{kind}: the game was never heard ({work}/{kind}.out)")
        server.suspend(True)
        suspended = time.monotonic()
        time.sleep(down)
        resumed = time.monotonic()
        frames = capture.frames()
        times = capture.times()[:len(frames)]
        during = (times > suspended + 0.2) & (times < resumed)
        stopped = not capture.sounding(frames[during]).any()
        server.suspend(False)
        again = heard_again(capture, screen, resumed, game)
        control = "" if again is not None else (
            "; a tone played by paplay then: " +
            ("heard" if server.plays_a_tone(capture) else "not heard either (the server's "
             "sink plays nothing after its resume)"))
        lines.append(f"| {NAMES[kind]}'s sink suspended {down:.0f} s and resumed | " +
                     ("nothing heard while suspended" if stopped else "the sound went on (the server "
                      "kept the sink running for the playing stream)") +
                     f"; sound after the resume: {seconds_or_never(again)}{control}; the game "
                     f"{'still runs' if game.poll() is None else f'ended, status {game.returncode}'} |")
        backs = []
        for _ in range(rounds):
            server.stop()
            time.sleep(down)
            server.start()
            back = time.monotonic()
            backs.append(heard_again(capture, screen, back, game))
            if game.poll() is not None:
                break
        lines.append(f"| {NAMES[kind]} killed in play, started again {down:.0f} s later, "
                     f"{len(backs)} times: sound back after its return | "
                     f"{', '.join(seconds_or_never(b) for b in backs)} |")
    finally:
        if game is not None and game.poll() is None:
            game.terminate()
            try:
                game.wait(10)
            except subprocess.TimeoutExpired:
                game.kill()
                game.wait()
        if screen is not None:
            screen.close()
        if capture is not None:
            capture.stop()
        server.close()
        x_server.stop()
    return lines


def shown(path):
    """PATH as the tree names it, where it lies in the tree."""
    try:
        return str(path.relative_to(ROOT))
    except ValueError:
        return str(path)


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--down", type=float, default=2.0)
    parser.add_argument("--game", default=str(ROOT / "build" / "quasarkin"))
    options = parser.parse_args()
    binary = pathlib.Path(options.game).resolve()
    if not binary.exists():
        sys.exit(f"build first: {binary} is missing")
    work = pathlib.Path(tempfile.mkdtemp(prefix="quasarkin-faults."))
    # The message box records its text instead of waiting for a click.
    (work / "bin").mkdir()
    (work / "bin" / "xmessage").write_text(
        '#!/usr/bin/env bash\nprintf \'%s\\n\' "${!#}" >>"$QUASARKIN_FAULTS_MESSAGES"\n')
    (work / "bin" / "xmessage").chmod(0o755)
    try:
        print(f"the game: {shown(binary)}; load average {open('/proc/loadavg').read().split()[0]} as it began")
        print("| fault | what the game did |")
        print("|---|---|")
        for kind in sound_server.KINDS:
            problem = sound_server.missing(kind)
            if problem:
                sys.exit(problem)
            for line in faults(kind, binary, work, options.rounds, options.down):
                print(line, flush=True)
        print(f"load average {open('/proc/loadavg').read().split()[0]} as it ended")
        return 0
    finally:
        if os.environ.get("KEEP") is None:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--record"]:
        os.execv(str(ROOT / "tools/measure/record.py"), [str(ROOT / "tools/measure/record.py"),
                                                         __file__, *sys.argv[2:]])
    sys.exit(main())
