"""Private X servers, for the system tests and the measuring commands alike.

    xservers.py start [--kind KIND] [--log FILE] [--any-user] WIDTHxHEIGHTxDEPTH

starts one, waits until it takes clients and prints its display and process
id ("DISPLAY PID"); the caller stops it by that id. Kinds: xvfb. With
--any-user, clients of every user may connect (the package's install test
plays as another user).
"""
import argparse
import os
import select
import signal
import subprocess
import sys
import time


class XServer:
    """A running X server: its display name, its screen's size and depth, and
    its process, which the endings tests stop, hold and kill."""

    def __init__(self, process, number, size):
        self.process = process
        self.display = f":{number}"
        self.width, self.height, self.depth = (int(n) for n in size.split("x"))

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


# A server with two monitors (Xorg with the dummy driver) joins here as a kind.
KINDS = {"xvfb": start_xvfb}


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
