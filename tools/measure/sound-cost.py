#!/usr/bin/python3
"""What the game's sound costs, thread by thread: the share of one core and the
voluntary wake-ups a second of each thread, from /proc, for a game "before"
and one "after", each with its sound on plain ALSA (the null device paced as a
real one by the sound observer), through PipeWire and through PulseAudio
(started by hand with a null sink, tools/check/sound_server.py) and silent
(--nosound), beside the bare library loop (tools/measure/bare_frames.c, as the
library comes and with the game's timer slack). All of them run at once, each
on an X server of its own, in the attract sequence without keys, so that a
busy machine weighs on all alike. Then both servers are killed and the games
that played through them are measured again while they wait for their server.

    tools/measure/sound-cost.py [--record] [SECONDS] [--before BINARY] [--after BINARY]

SECONDS of each stretch (default 60). --after is build/quasarkin by default;
--before is a build of main at 90ffa19, made once under /var/tmp with ccache
when it is missing. The sound observer comes from build/ (cmake --build build
--target quasarkin-sound-observer).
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

BEFORE_COMMIT = "90ffa19"
BEFORE_ROOT = pathlib.Path(f"/var/tmp/quasarkin-before-{BEFORE_COMMIT}")
SLACK_NS = 10_000_000
TICKS = os.sysconf("SC_CLK_TCK")
SETTLE_SECONDS = 5  # start-up, the first frames and the device's opening


def build_before():
    binary = BEFORE_ROOT / "build" / "quasarkin"
    if binary.exists():
        return binary
    source = BEFORE_ROOT / "src"
    if not source.exists():
        source.mkdir(parents=True)
        archive = subprocess.run(["git", "-C", ROOT, "archive", BEFORE_COMMIT], check=True,
                                 capture_output=True).stdout
        subprocess.run(["tar", "-x", "-C", source], input=archive, check=True)
    launcher = ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"] if shutil.which("ccache") else []
    subprocess.run(["cmake", "-S", source, "-B", BEFORE_ROOT / "build", "-DQUASARKIN_TESTS=OFF",
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo", *launcher], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BEFORE_ROOT / "build", "-j2", "--target", "quasarkin"],
                   check=True, stdout=subprocess.DEVNULL)
    return binary


def threads(pid):
    """Each thread of PID: (thread id, name, processor seconds, voluntary switches).
    The seconds come from the scheduler's own count in nanoseconds: the ticks of
    /proc's stat, a hundredth of a second each, would leave a thread's 60 s
    share uncertain by about 0.2 points of a core, as large as what is measured."""
    found = []
    for task in sorted(pathlib.Path(f"/proc/{pid}/task").iterdir(), key=lambda t: int(t.name)):
        try:
            name = (task / "comm").read_text().strip()
            try:
                used = int((task / "schedstat").read_text().split()[0]) / 1e9
            except FileNotFoundError:
                fields = (task / "stat").read_text().rsplit(")", 1)[1].split()
                used = (int(fields[11]) + int(fields[12])) / TICKS
            switches = next(int(line.split()[1]) for line in (task / "status").read_text().splitlines()
                            if line.startswith("voluntary_ctxt_switches"))
        except (OSError, StopIteration):
            continue
        found.append((int(task.name), name, used, switches))
    return found


# The threads that carry no name of their own, in the order they are made: the
# library's background thread (X input and the sound callbacks) at its start-up,
# its timer thread (a wake-up a tick) at install_timer, then those of a sound
# server's client library, made when the device opens.
UNNAMED = ["the library's background thread", "the library's timer thread"]


def label(pid, tid, name, unnamed_before):
    """A thread's role, by its name or, unnamed, by its order."""
    if tid == pid:
        return "frame loop"
    if name == "quasarkin-sound":
        return "sound output (quasarkin-sound)"
    if name == "quasarkin-pw":
        return "PipeWire stream's messages (quasarkin-pw)"
    if name == "quasarkin-pa":
        return "PulseAudio stream, which mixes (quasarkin-pa)"
    if name in ("quasarkin", "bare_frames"):
        return UNNAMED[unnamed_before] if unnamed_before < len(UNNAMED) else \
            f"unnamed thread {unnamed_before + 1} (the sound client library's)"
    return f"{name} (a library's)"


def snapshot(pid):
    taken = {}
    unnamed = 0
    for tid, name, used, switches in threads(pid):
        role = label(pid, tid, name, unnamed)
        if tid != pid and name in ("quasarkin", "bare_frames"):
            unnamed += 1
        taken[tid] = (role, used, switches)
    return taken


class Run:
    """One program on an X server of its own."""

    def __init__(self, name, command, work, env):
        self.name = name
        self.x_server = xservers.start("640x480x16", log=work / f"{name}.xvfb.log")
        data = work / f"data-{name}"
        shutil.copytree(ROOT / "data", data, ignore=shutil.ignore_patterns("hi.dat"))
        with open(work / f"{name}.out", "wb") as out:
            self.process = subprocess.Popen(command, cwd=data, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=subprocess.STDOUT,
                                            env=dict(os.environ, DISPLAY=self.x_server.display,
                                                     **env))
        self.start = None

    def begin(self):
        self.start = (time.monotonic(), snapshot(self.process.pid))

    def end(self):
        began, before = self.start
        after = snapshot(self.process.pid)
        seconds = time.monotonic() - began
        rows = {}
        for tid, (role, used, switches) in after.items():
            _, used0, switches0 = before.get(tid, (role, 0, 0))
            share, wakes = rows.get(role, (0.0, 0.0))
            rows[role] = (share + 100 * (used - used0) / seconds,
                          wakes + (switches - switches0) / seconds)
        return rows

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        sound_server.stop_process(self.process)
        self.x_server.stop()


def table(title, results, names):
    print(f"\n{title}\n")
    print("| run | all threads: % of a core, wake-ups/s | each thread: % of a core, wake-ups/s |")
    print("|---|---|---|")
    for name in names:
        rows = results.get(name)
        if rows is None:
            print(f"| {name} | ended early | |")
            continue
        share = sum(r[0] for r in rows.values())
        wakes = sum(r[1] for r in rows.values())
        each = "; ".join(f"{role} {s:.2f} %, {w:.0f}" for role, (s, w) in
                         sorted(rows.items(), key=lambda item: -item[1][0]))
        print(f"| {name} | {share:.2f} %, {wakes:.0f} | {each} |")


def measure(runs, seconds):
    for run in runs:
        run.begin()
    time.sleep(seconds)
    return {run.name: run.end() for run in runs if run.alive()}


def shown(path):
    """PATH as the tree names it, where it lies in the tree."""
    try:
        return str(path.relative_to(ROOT))
    except ValueError:
        return str(path)


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("seconds", nargs="?", type=float, default=60)
    parser.add_argument("--before")
    parser.add_argument("--after", default=str(ROOT / "build" / "quasarkin"))
    options = parser.parse_args()
    before = pathlib.Path(options.before) if options.before else build_before()
    after = pathlib.Path(options.after).resolve()
    observer = ROOT / "build" / "quasarkin-sound-observer.so"
    for needed in (after, observer):
        if not needed.exists():
            sys.exit(f"build first: {needed} is missing "
                     "(cmake --build build --target quasarkin quasarkin-sound-observer)")
    for kind in sound_server.KINDS:
        if sound_server.missing(kind):
            sys.exit(sound_server.missing(kind))

    work = pathlib.Path(tempfile.mkdtemp(prefix="quasarkin-cost."))
    servers = {kind: sound_server.SoundServer(kind, work / kind) for kind in sound_server.KINDS}
    runs = []
    try:
        for server in servers.values():
            server.start()
        subprocess.run(["cc", "-O2", "-o", work / "bare_frames", ROOT / "tools/measure/bare_frames.c",
                        *subprocess.run(["pkg-config", "--cflags", "--libs", "allegro"],
                                        capture_output=True, text=True, check=True).stdout.split()],
                       check=True)
        (work / "null.conf").write_text("pcm.!default { type null }\n")
        alsa = {"ALSA_CONFIG_PATH": str(work / "null.conf"), "LD_PRELOAD": str(observer),
                "QUASARKIN_SOUND_LOG": "/dev/null"}
        names = []
        for when, binary in (("before", before), ("after", after)):
            for setting, env, options_ in (("plain ALSA", alsa, []),
                                          ("PipeWire", servers["pipewire"].environment(), []),
                                          ("PulseAudio", servers["pulse"].environment(), []),
                                          ("silent (--nosound)", {"ALSA_CONFIG_PATH": str(work / "null.conf")},
                                           ["--nosound"])):
                name = f"{when}, {setting}"
                names.append(name)
                runs.append(Run(name, [str(binary), *options_], work, env))
        for name, command in (("bare library loop", [str(work / "bare_frames")]),
                              ("bare library loop, the game's slack",
                               [str(work / "bare_frames"), str(SLACK_NS)])):
            names.append(name)
            runs.append(Run(name, command, work, {}))
        time.sleep(SETTLE_SECONDS)
        load = open("/proc/loadavg").read().split()[0]
        results = measure(runs, options.seconds)
        print(f"before: {BEFORE_COMMIT} ({before}); after: {shown(after)}; {options.seconds:.0f} s each, "
              f"the attract sequence without keys; load average {load} as it began, "
              f"{open('/proc/loadavg').read().split()[0]} as it ended")
        table("All at once, sound playing:", results, names)

        for server in servers.values():
            server.stop()
        waiting = [run for run in runs if "PipeWire" in run.name or "PulseAudio" in run.name]
        time.sleep(SETTLE_SECONDS)
        results = measure(waiting, options.seconds)
        table("The same games while their server is away (killed):", results,
              [run.name for run in waiting])
        return 0
    finally:
        for run in runs:
            run.stop()
        for server in servers.values():
            server.close()
        if os.environ.get("KEEP") is None:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--record"]:
        os.execv(str(ROOT / "tools/measure/record.py"), [str(ROOT / "tools/measure/record.py"),
                                                         __file__, *sys.argv[2:]])
    sys.exit(main())
