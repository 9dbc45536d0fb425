"""Private X servers, for the system tests and the measuring commands alike.

    xservers.py start [--kind KIND] [--log FILE] [--any-user] WIDTHxHEIGHTxDEPTH

starts one, waits until it takes clients and prints its display and process
id ("DISPLAY PID"); the caller stops it by that id. Kinds: xvfb, one screen
of that size; two-monitors, Xorg with its dummy video driver and two monitors
of that size side by side. With --any-user, clients of every user may connect
(the package's install test plays as another user).
"""
import argparse
import os
import pathlib
import pwd
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time


class XServer:
    """A running X server: its display name, its screen's size and depth, and
    its process, which the endings tests stop, hold and kill."""

    def __init__(self, process, number, size, monitors=1):
        self.process = process
        self.display = f":{number}"
        width, self.height, self.depth = (int(n) for n in size.split("x"))
        self.width = width * monitors
        # Each monitor's (x, y, width, height), side by side from the left.
        self.monitors = [(k * width, 0, width, self.height) for k in range(monitors)]

    @property
    def pid(self):
        return self.process.pid

    def pause(self):
        self.process.send_signal(signal.SIGSTOP)

    def resume(self):
        self.process.send_signal(signal.SIGCONT)

    def kill(self):
        self.process.kill()
        self.process.wait()

    def stop(self):
        if self.process.poll() is None:
            self.resume()
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.kill()


def _await_display_number(process, pipe, log, seconds):
    """The number the server writes to its -displayfd once it takes clients."""
    deadline = time.monotonic() + seconds
    text = b""
    while not text.endswith(b"\n"):
        left = deadline - time.monotonic()
        ready = select.select([pipe], [], [], max(left, 0))[0] if left > 0 else []
        chunk = os.read(pipe, 64) if ready else b""
        if not chunk:
            process.kill()
            process.wait()
            said = open(log).read() if log else ""
            raise RuntimeError(f"the X server did not start within {seconds} s:\n{said}")
        text += chunk
    return int(text)


def start_xvfb(size, log=None, seconds=60, detach=False, any_user=False):
    """Xvfb with one screen of SIZE (WIDTHxHEIGHTxDEPTH). Its root window is
    white, so that the game's mostly black frames stand out; it stays up
    between clients."""
    read, write = os.pipe()
    with open(log or os.devnull, "w") as out:
        process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", size, "-nolisten", "tcp", "-wr",
             "-noreset", *(["-ac"] if any_user else [])],
            stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT, pass_fds=(write,),
            start_new_session=detach)
    os.close(write)
    try:
        number = _await_display_number(process, read, log, seconds)
    finally:
        os.close(read)
    return XServer(process, number, size)


# Xorg's dummy video driver: a "monitor" of each output, with the server's own
# flags for a machine without a console or input devices.
_DUMMY_CONFIG = """\
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoAddGPU" "false"
    Option "DontVTSwitch" "true"
    Option "BlankTime" "0"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam {video_ram}
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "{mode}" {modeline}
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth {depth}
    SubSection "Display"
        Depth {depth}
        Modes "{mode}"
        Virtual {virtual_width} {height}
    EndSubSection
EndSection
"""

# The user Xorg runs as: it will not run as root without a console.
_SERVER_USER = "nobody"


def _modeline(width, height, rate=60):
    """A mode of WIDTH x HEIGHT at RATE frames a second, blanked as 1080p is
    (the driver takes no reduced blanking)."""
    total_width, total_height = width + 280, height + 45
    clock = total_width * total_height * rate / 1e6
    return (f"{clock:.2f} {width} {width + 88} {width + 132} {total_width} "
            f"{height} {height + 4} {height + 9} {total_height} +hsync +vsync")


def start_two_monitors(size, log=None, seconds=60, detach=False, any_user=False):
    """Xorg with the dummy video driver: one X screen over two monitors of SIZE
    side by side, the left one primary. Started as an unprivileged user in a
    directory of its own; it has no input devices, so keys come through XTEST."""
    width, height, depth = (int(n) for n in size.split("x"))
    user = pwd.getpwnam(_SERVER_USER)
    home = pathlib.Path(tempfile.mkdtemp(prefix="quasarkin-xorg."))
    mode = f"{width}x{height}"
    (home / "xorg.conf").write_text(_DUMMY_CONFIG.format(
        video_ram=(2 * width * height * 4) // 1024 + 1024, mode=mode,
        modeline=_modeline(width, height), depth=depth, virtual_width=2 * width, height=height))
    os.chown(home, user.pw_uid, user.pw_gid)
    read, write = os.pipe()
    with open(log or os.devnull, "w") as out:
        process = subprocess.Popen(
            ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups",
             "Xorg", "-displayfd", str(write), "-config", str(home / "xorg.conf"),
             "-logfile", str(home / "Xorg.log"), "-noreset", "-nolisten", "tcp",
             "-novtswitch", *(["-ac"] if any_user else [])],
            cwd=home, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
            pass_fds=(write,), start_new_session=detach)
    os.close(write)
    try:
        number = _await_display_number(process, read, log, seconds)
        server = XServer(process, number, size, monitors=2)
        # The dummy driver starts with one output lit; the second gets the same mode.
        xrandr = ["xrandr", "-display", server.display]
        try:
            subprocess.run([*xrandr, "--addmode", "DUMMY1", mode], check=True,
                           capture_output=True)
            subprocess.run([*xrandr, "--output", "DUMMY0", "--mode", mode, "--pos", "0x0",
                            "--primary", "--output", "DUMMY1", "--mode", mode, "--pos",
                            f"{width}x0"], check=True, capture_output=True)
        except subprocess.CalledProcessError as error:
            server.stop()
            raise RuntimeError(f"xrandr could not light the second monitor: {error.stderr}")
    finally:
        os.close(read)
        # The server has read its configuration and holds its log open: the
        # folder can go now, whoever stops the server later.
        shutil.rmtree(home, ignore_errors=True)
    return server


KINDS = {"xvfb": start_xvfb, "two-monitors": start_two_monitors}


def _root_property(display, name):
    """A property of the root window as xprop prints it; empty when unset."""
    shown = subprocess.run(["xprop", "-display", display, "-root", name], capture_output=True,
                           text=True).stdout
    return "" if "not found" in shown or "no such atom" in shown else shown


def start_window_manager(display, log=None, seconds=60):
    """openbox on DISPLAY, once it has taken the screen: it names its check
    window on the root and has laid out the work area. Stop it with
    terminate() and wait()."""
    with open(log or os.devnull, "w") as out:
        process = subprocess.Popen(["openbox", "--sm-disable"], env=dict(os.environ, DISPLAY=display),
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + seconds
    while not (_root_property(display, "_NET_SUPPORTING_WM_CHECK") and
               _root_property(display, "_NET_WORKAREA")):
        if process.poll() is not None or time.monotonic() > deadline:
            process.kill()
            process.wait()
            raise RuntimeError(f"openbox did not take the screen within {seconds} s")
        time.sleep(0.05)
    return process


def start(size="640x480x16", kind="xvfb", log=None, detach=False, any_user=False):
    return KINDS[kind](size, log=log, detach=detach, any_user=any_user)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("command", choices=["start"])
    parser.add_argument("size", help="WIDTHxHEIGHTxDEPTH")
    parser.add_argument("--kind", choices=sorted(KINDS), default="xvfb")
    parser.add_argument("--log", help="the server's own output (default: none kept)")
    parser.add_argument("--any-user", action="store_true", help="take clients of every user")
    args = parser.parse_args()
    try:
        server = start(args.size, args.kind, args.log, detach=True, any_user=args.any_user)
    except RuntimeError as error:
        sys.exit(str(error))
    print(server.display, server.pid)



if __name__ == "__main__":
    main()
