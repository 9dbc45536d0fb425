#!/usr/bin/env python3
"""What watching for pads costs: three games in the attract sequence at the
same time, each on an X server of its own and each in a mount namespace with
the test's fake joystick interface preloaded (tests/fake_pad), so that the
three differ only in /dev/input: none at all, an empty one the game watches,
and one with a pad plugged in (at rest, as a pad on a desk sends nothing).
Over SECONDS: the share of one core over all threads and the voluntary
context switches a second, from /proc.

    tools/measure/pads.py [SECONDS]    (from a build tree in build/)
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "system"))

import xservers  # noqa: E402
from test_pad import NAMESPACE_SCRIPT, START_AT_7, FakePad  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def game_pid(unshare_pid):
    """The game: the child that unshare forked."""
    for _ in range(100):
        children = pathlib.Path(f"/proc/{unshare_pid}/task/{unshare_pid}/children").read_text()
        if children.split():
            return int(children.split()[0])
        time.sleep(0.05)
    raise RuntimeError("the game did not start")


def cost(pid):
    """(processor seconds, voluntary switches) over all the game's threads."""
    seconds, switches = 0.0, 0
    for task in pathlib.Path(f"/proc/{pid}/task").iterdir():
        fields = (task / "stat").read_text().rsplit(")", 1)[1].split()
        seconds += (int(fields[11]) + int(fields[12])) / TICKS
        for line in (task / "status").read_text().splitlines():
            if line.startswith("voluntary_ctxt_switches:"):
                switches += int(line.split()[1])
    return seconds, switches


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 60
    build = ROOT / "build"
    work = pathlib.Path(tempfile.mkdtemp(prefix="quasarkin-pads."))
    alsa = work / "alsa.conf"
    alsa.write_text("pcm.!default { type null }\n")
    cases = {"no /dev/input": None, "watched, no pad": [], "one pad at rest": [START_AT_7]}
    servers, games, pads = [], {}, []
    try:
        for name, layouts in cases.items():
            server = xservers.start("640x480x16", "xvfb", log=work / f"{len(servers)}.log")
            servers.append(server)
            case = work / f"case{len(servers)}"
            (case / "mounts").mkdir(parents=True)
            data = case / "data"
            shutil.copytree(ROOT / "data", data, ignore=shutil.ignore_patterns("hi.dat"))
            script = NAMESPACE_SCRIPT
            if layouts is None:  # the machine's own /dev, without the folder
                script = script.replace("mkdir /dev/input\n", "").replace(
                    'mount --bind "$2" /dev/input\n', "")
            else:
                (case / "input").mkdir()
                pads += [FakePad(case / "input", k, layout) for k, layout in enumerate(layouts)]
            env = dict(os.environ, DISPLAY=server.display, ALSA_CONFIG_PATH=str(alsa),
                       XDG_CONFIG_HOME=str(case / "config"))
            process = subprocess.Popen(
                ["unshare", "--mount", "--fork", "--kill-child", "sh", "-c", script, "namespace",
                 str(case / "mounts"), str(case / "input"), str(build / "libquasarkin_fake_pad.so"),
                 str(build / "quasarkin")], cwd=data, env=env, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
            games[name] = (process, game_pid(process.pid))
        time.sleep(3)  # start-up done
        before = {name: cost(pid) for name, (_, pid) in games.items()}
        start = time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - start
        after = {name: cost(pid) for name, (_, pid) in games.items()}
        load = os.getloadavg()[0]
        print(f"| attract sequence, {seconds:.0f} s, the three at once (load average {load:.2f}) "
              "| share of one core | voluntary switches a second |")
        print("|---|---|---|")
        for name in cases:
            share = 100 * (after[name][0] - before[name][0]) / elapsed
            switches = (after[name][1] - before[name][1]) / elapsed
            print(f"| {name} | {share:.2f} % | {switches:.0f} |")
    finally:
        for process, _ in games.values():
            process.kill()
            process.wait()
        for server in servers:
            server.stop()
        for pad in pads:
            os.close(pad.fd)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
