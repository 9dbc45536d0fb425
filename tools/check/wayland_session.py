"""The Wayland session of tools/check/wayland.sh, run inside its namespaces
as root: sway, Xwayland, the keyboard and the game as the user nobody.
    wayland_session.py GAME DATA FACTS"""
import json
import os
import pathlib
import pwd
import shutil
import socket
import struct
import subprocess
import sys
import time

import numpy

USER = pwd.getpwnam("nobody")
HOME = pathlib.Path("/tmp/home")
RUNTIME = pathlib.Path("/tmp/runtime")
OUTPUTS = [("HEADLESS-1", 0), ("HEADLESS-2", 1920)]
WIDTH, HEIGHT, SCALE = 1920, 1080, 2
VNC_PORT = 5900
# X keysyms, as the keyboard's protocol names keys.
KEYSYMS = {"Return": 0xFF0D, "q": 0x0071}

failures = []


def say(text):
    print(text, flush=True)


def check(ok, text):
    say(("ok      " if ok else "FAILED  ") + text)
    if not ok:
        failures.append(text)
    return ok


def as_user(command):
    return ["setpriv", f"--reuid={USER.pw_uid}", f"--regid={USER.pw_gid}", "--clear-groups",
            *command]


def until(look, seconds, pace=0.1):
    """LOOK's first answer that is neither None nor False within SECONDS, or its last."""
    deadline = time.monotonic() + seconds
    while True:
        seen = look()
        if (seen is not None and seen is not False) or time.monotonic() > deadline:
            return seen
        time.sleep(pace)


def environment(**more):
    env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": str(HOME),
           "XDG_RUNTIME_DIR": str(RUNTIME), "XDG_CONFIG_HOME": str(HOME / ".config"),
           "LANG": "C.UTF-8"}
    env.update(more)
    return env


def swaymsg(*arguments):
    found = subprocess.run(as_user(["swaymsg", "-r", *arguments]), env=wayland_env(),
                           capture_output=True, text=True)
    return json.loads(found.stdout) if found.stdout.strip() else None


def wayland_env():
    sockets = sorted(p.name for p in RUNTIME.glob("wayland-*") if not p.name.endswith(".lock"))
    ipc = sorted(str(p) for p in RUNTIME.glob("sway-ipc.*.sock"))
    return environment(WAYLAND_DISPLAY=sockets[0] if sockets else "",
                       SWAYSOCK=ipc[0] if ipc else "")


def views(node, found):
    if node.get("name") == "Quasarkin" and node.get("type") in ("con", "floating_con"):
        found.append(node)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        views(child, found)
    return found


def game_view():
    tree = swaymsg("-t", "get_tree")
    found = views(tree, []) if tree else []
    return found[0] if found else None


def shot(output):
    """The output's picture, as grim takes it: HEIGHT x WIDTH x 3."""
    path = HOME / f"{output}.ppm"
    subprocess.run(as_user(["grim", "-t", "ppm", "-o", output, str(path)]), env=wayland_env(),
                   check=True, capture_output=True)
    data = path.read_bytes()
    fields = data.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    return numpy.frombuffer(fields[4][:width * height * 3], numpy.uint8).reshape(height, width, 3)


class Keyboard:
    """Keys through wayvnc's virtual keyboard, a client of the compositor's seat
    like a real keyboard: what has the compositor's focus gets them."""

    def __init__(self):
        self.socket = socket.create_connection(("127.0.0.1", VNC_PORT), timeout=10)
        version = self._read(12)
        self.socket.sendall(version)
        count = self._read(1)[0]
        kinds = self._read(count)
        if 1 not in kinds:
            raise RuntimeError(f"wayvnc offers no unauthenticated connection: {list(kinds)}")
        self.socket.sendall(b"\x01")
        if struct.unpack("!I", self._read(4))[0] != 0:
            raise RuntimeError("wayvnc refused the connection")
        self.socket.sendall(b"\x01")  # shared
        _, _, _, name_length = struct.unpack("!HH16sI", self._read(24))
        self._read(name_length)

    def _read(self, count):
        data = b""
        while len(data) < count:
            chunk = self.socket.recv(count - len(data))
            if not chunk:
                raise RuntimeError("wayvnc closed the connection")
            data += chunk
        return data

    def key(self, name, down):
        self.socket.sendall(struct.pack("!BBxxI", 4, int(down), KEYSYMS[name]))


def main():
    game_binary, data, facts = sys.argv[1:4]
    g = json.loads(pathlib.Path(facts).read_text())["geometry"]
    for folder in (HOME, RUNTIME):
        folder.mkdir(mode=0o700)
        os.chown(folder, USER.pw_uid, USER.pw_gid)
    run = HOME / "data"
    shutil.copytree(data, run, ignore=shutil.ignore_patterns("hi.dat"))
    shutil.copy(game_binary, HOME / "quasarkin")
    config = HOME / "sway.config"
    config.write_text("xwayland force\n" + "".join(
        f"output {name} resolution {WIDTH}x{HEIGHT} position {x} 0\n" for name, x in OUTPUTS))
    (HOME / "alsa.conf").write_text("pcm.!default { type null }\n")
    subprocess.run(["chown", "-R", f"{USER.pw_uid}:{USER.pw_gid}", str(HOME)], check=True)

    started = []
    try:
        sway = subprocess.Popen(
            as_user(["sway", "-c", str(config)]),
            env=environment(WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                            WLR_RENDERER="pixman", WLR_HEADLESS_OUTPUTS=str(len(OUTPUTS))),
            stdout=open(HOME / "sway.log", "w"), stderr=subprocess.STDOUT)
        started.append(sway)
        outputs = until(lambda: swaymsg("-t", "get_outputs"), 30)
        check(bool(outputs) and [o["name"] for o in outputs] == [n for n, _ in OUTPUTS],
              f"sway runs with outputs {[(o['name'], o['rect']) for o in outputs or []]}")
        x_socket = pathlib.Path("/tmp/.X11-unix/X0")
        check(until(x_socket.exists, 30), "Xwayland takes display :0")

        vnc = subprocess.Popen(as_user(["wayvnc", "-o", OUTPUTS[0][0], "127.0.0.1", str(VNC_PORT)]),
                               env=wayland_env(), stdout=open(HOME / "wayvnc.log", "w"),
                               stderr=subprocess.STDOUT)
        started.append(vnc)

        def connect():
            try:
                return Keyboard()
            except OSError:
                return None
        keyboard = until(connect, 30, 0.2)
        check(keyboard is not None, "wayvnc's virtual keyboard is on the seat")

        game = subprocess.Popen(as_user([str(HOME / "quasarkin")]), cwd=run,
                                env=environment(DISPLAY=":0",
                                                ALSA_CONFIG_PATH=str(HOME / "alsa.conf")),
                                stdout=open(HOME / "game.log", "w"), stderr=subprocess.STDOUT)
        started.append(game)

        left = (WIDTH - SCALE * g["screen_width"]) // 2
        top = (HEIGHT - SCALE * g["screen_height"]) // 2

        def picture_shown():
            view = game_view()
            if not view or view.get("fullscreen_mode") != 1:
                return None
            picture = shot(OUTPUTS[0][0])
            inside = picture[top:top + SCALE * g["screen_height"], left:left + SCALE * g["screen_width"]]
            return picture if inside.any() else None
        picture = until(picture_shown, 60, 0.5)
        view = game_view()
        check(view is not None and view.get("fullscreen_mode") == 1,
              f"the game's window is full screen: {view and view.get('rect')}")
        check(view is not None and view["rect"] == {"x": 0, "y": 0, "width": WIDTH, "height": HEIGHT},
              "it covers the first output exactly")
        if picture is not None:
            frame = picture.copy()
            frame[top:top + SCALE * g["screen_height"], left:left + SCALE * g["screen_width"]] = 0
            check(not frame.any(), f"the picture at {SCALE}x, {SCALE * g['screen_width']} x "
                  f"{SCALE * g['screen_height']} at ({left}, {top}), black around it (grim -o "
                  f"{OUTPUTS[0][0]})")
        else:
            check(False, "the picture shows on the first output (grim)")
        other = shot(OUTPUTS[1][0])
        check(picture is not None and not numpy.array_equal(other, picture) and
              len(numpy.unique(other.reshape(-1, 3), axis=0)) == 1,
              f"the second output shows its own plain background, {other[0, 0].tolist()} "
              f"(grim -o {OUTPUTS[1][0]})")

        for workspace in ("2", "1"):
            swaymsg("workspace", workspace)
            focused = until(lambda: next((w["name"] for w in swaymsg("-t", "get_workspaces") or []
                                          if w["focused"]), None) == workspace, 10)
            check(bool(focused), f"swaymsg workspace {workspace}: workspace {workspace} has the focus")

        def in_play():
            shown = shot(OUTPUTS[0][0])[top::SCALE, left::SCALE][:g["screen_height"], :g["screen_width"]]
            divider = shown[:, g["field_width"]:g["field_width"] + 2].astype(int)
            purple = (divider[..., 0] >= 40) & (divider[..., 0] <= 80) & (divider[..., 1] <= 20) & \
                (divider[..., 2] >= 100) & (divider[..., 2] <= 150)
            return bool(purple.sum() == 2 * g["screen_height"])
        keyboard.key("Return", True)
        playing = until(in_play, 30, 0.3)
        keyboard.key("Return", False)
        check(playing, "back on workspace 1, Enter reaches the game: a game starts")
        keyboard.key("q", True)
        try:
            status = game.wait(30)
        except subprocess.TimeoutExpired:
            status = None
        keyboard.key("q", False)
        check(status == 0, f"Q reaches the game: it ends with exit status {status}")
    finally:
        for process in reversed(started):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
        if failures:
            for log in ("sway.log", "wayvnc.log", "game.log"):
                path = HOME / log
                if path.exists():
                    say(f"--- {log} (last lines)")
                    say("".join(path.read_text(errors="replace").splitlines(True)[-15:]))
    say("wayland check: " + ("FAILED: " + "; ".join(failures) if failures else "passed"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
