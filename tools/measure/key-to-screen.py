#!/usr/bin/python3
"""Times an arrow key pressed through XTEST to the ship's move on the X server,
on the real game, at each screen size.

    tools/measure/key-to-screen.py [--presses N] [--game BINARY] [--size WxHxD]... [--seed S]

Each size gets a private Xvfb and the game in a scratch copy of data/, with a
silent sound device. A game is started (Enter held until the side panel
shows); then, again and again: once the ship stands still, a random wait of
0 to 50 ms puts the press at any phase of the frame, the time is noted, Left or
Right goes down, and a strip of the screen across the ship's row is read
(GetImage, as fast as the server answers) until the ship stands elsewhere; then
the key goes up. A press with no move within 500 ms (the ship lost, "READY!")
is discarded and counted; a game that ends is started again. Fire is never
pressed. Without --game the game is built in build-measure/, as
tools/measure/play.sh builds it. Exits 1 when fewer than N presses were
measured at some size.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests/system"))
import xservers  # noqa: E402  (the one module that starts X servers)
SIZES = ["640x480x16", "1920x1080x24"]
NS_PER_MS = 1_000_000

# The game's picture and the ship's row in it (src/field/geometry.h).
PICTURE_WIDTH, PICTURE_HEIGHT = 640, 480
FIELD_WIDTH = 448
SHIP_Y, SHIP_SIZE = 440, 32
SHIP_LEFTMOST_X, SHIP_RIGHTMOST_X = 16, 400
# Ship rows 20 to 25 are opaque from edge to edge and the same in both engine
# pictures, so nothing behind shows through them; rows 28 to 31 hold the
# engine, whose picture changes every second frame.
SOLID_ROWS = range(20, 26)
ENGINE_ROWS = range(28, 32)
STRIP_TOP = SOLID_ROWS[0]
STRIP_ROWS = ENGINE_ROWS[-1] + 1 - STRIP_TOP
DIVIDER_X = 448  # the side panel's purple line, absent from the title pages

NO_MOVE_NS = 500 * NS_PER_MS
PLAY_TIMEOUT_S = 60  # for a game that no longer plays, far above any wait of a working one


def install_and_import():
    """Debian's python3-xlib, installed by the test dependencies; another
    Python on PATH without it hands over to Debian's own."""
    subprocess.run([ROOT / "tools/install-deps.sh", "test"], check=True)
    try:
        global X, XK, xdisplay, xtest
        from Xlib import X, XK
        from Xlib import display as xdisplay
        from Xlib.ext import xtest
    except ImportError:
        debian_python = "/usr/bin/python3"
        if sys.executable == debian_python or not os.access(debian_python, os.X_OK):
            raise
        os.execv(debian_python, [debian_python, *sys.argv])


def build_game():
    build = ROOT / "build-measure"
    subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DQUASARKIN_TESTS=OFF",
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j2", "--target", "quasarkin"], check=True,
                   stdout=subprocess.DEVNULL)
    return build / "quasarkin"


def sprite_rgb(name):
    path = subprocess.run([ROOT / "tools/measure/asset-path.sh", name, "picture"], check=True,
                          capture_output=True, text=True).stdout.strip()
    data = subprocess.run(["convert", ROOT / "data" / path, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
    return [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]


class Strip:
    """A rectangle of the screen as GetImage returned it, addressed in the
    game's picture pixels."""

    def __init__(self, screen, data, gx, gy, rows):
        self.screen, self.data, self.gx, self.gy = screen, data, gx, gy
        self.stride = len(data) // (rows * screen.scale)

    def row(self, gy):
        start = (gy - self.gy) * self.screen.scale * self.stride
        return self.data[start:start + self.stride]

    def span(self, gy, gx, width):
        start = (gx - self.gx) * self.screen.scale * self.screen.bytes
        return self.row(gy)[start:start + width * self.screen.scale * self.screen.bytes]

    def rgb(self, gx, gy):
        pixel = int.from_bytes(self.span(gy, gx, 1)[:self.screen.bytes], self.screen.byte_order)
        return tuple(((pixel & mask) >> shift) * 255 // (mask >> shift)
                     for mask, shift in self.screen.channels)


class Screen:
    """The game's 640 x 480 picture as it lies on an X screen: enlarged by the
    largest whole number that fits and centred."""

    def __init__(self, display):
        screen = display.screen()
        self.root = screen.root
        width, height = screen.width_in_pixels, screen.height_in_pixels
        self.scale = min(width // PICTURE_WIDTH, height // PICTURE_HEIGHT)
        self.left = (width - self.scale * PICTURE_WIDTH) // 2
        self.top = (height - self.scale * PICTURE_HEIGHT) // 2
        self.bytes = next(f.bits_per_pixel for f in display.display.info.pixmap_formats
                          if f.depth == screen.root_depth) // 8
        self.byte_order = "little" if display.display.info.image_byte_order == X.LSBFirst else "big"
        visual = next(v for d in screen.allowed_depths for v in d.visuals
                      if v.visual_id == screen.root_visual)
        self.channels = [(mask, (mask & -mask).bit_length() - 1)
                         for mask in (visual.red_mask, visual.green_mask, visual.blue_mask)]

    def grab(self, gx, gy, width, rows):
        image = self.root.get_image(self.left + gx * self.scale, self.top + gy * self.scale,
                                    width * self.scale, rows * self.scale, X.ZPixmap, 0xFFFFFFFF)
        return Strip(self, image.data, gx, gy, rows)

    def ship_strip(self):
        return self.grab(0, SHIP_Y + STRIP_TOP, FIELD_WIDTH, STRIP_ROWS)

    def shows_side_panel(self):
        strip = self.grab(DIVIDER_X, 0, 2, 16)
        purple = sum(40 <= r <= 80 and g <= 20 and 100 <= b <= 150
                     for gy in range(16) for gx in (DIVIDER_X, DIVIDER_X + 1)
                     for r, g, b in [strip.rgb(gx, gy)])
        return purple == 32


class ShipFinder:
    """Finds the ship's x in a strip: first by its picture's colours, then by
    the exact bytes that showed for its solid rows, which a byte search finds
    fast enough for every poll."""

    def __init__(self, screen, sprite):
        self.screen = screen
        self.sprite = sprite
        self.rows = {}  # solid row -> its bytes on this screen

    def _looks_like_ship(self, strip, gx):
        return all(max(abs(a - b) for a, b in zip(strip.rgb(gx + column, SHIP_Y + row),
                                                   self.sprite[row * SHIP_SIZE + column])) <= 12
                   for row in SOLID_ROWS for column in range(0, SHIP_SIZE, 3))

    def _learn(self, strip):
        for gx in range(FIELD_WIDTH - SHIP_SIZE + 1):
            if self._looks_like_ship(strip, gx):
                self.rows = {row: strip.span(SHIP_Y + row, gx, SHIP_SIZE) for row in SOLID_ROWS}
                return gx
        return None

    def locate(self, strip):
        """The ship's x, or None where no solid row of it shows."""
        if not self.rows:
            return self._learn(strip)
        pixel = self.screen.scale * self.screen.bytes
        for row, pattern in self.rows.items():
            line = strip.row(SHIP_Y + row)
            at = line.find(pattern)
            while at >= 0 and at % pixel:
                at = line.find(pattern, at + 1)
            if at >= 0:
                return strip.gx + at // pixel
        return None

    def engine(self, strip, gx):
        return b"".join(strip.span(SHIP_Y + row, gx, SHIP_SIZE) for row in ENGINE_ROWS)


class GameOnXvfb:
    """The game in its own scratch data directory on a private Xvfb of the given size."""

    def __init__(self, size):
        self.size = size
        self.xvfb = self.game = self.display = None

    def start(self, game, scratch):
        size = self.size
        self.xvfb = xservers.start(size)
        self.display_name = self.xvfb.display
        data = scratch / f"data-{size}"
        shutil.copytree(ROOT / "data", data)
        (data / "hi.dat").unlink(missing_ok=True)
        self.log_path = scratch / f"game-{size}.log"
        env = dict(os.environ, DISPLAY=self.display_name,
                   PATH=f"{scratch / 'bin'}:{os.environ['PATH']}")
        with open(self.log_path, "w") as log:
            self.game = subprocess.Popen([game], cwd=data, env=env, stdin=subprocess.DEVNULL,
                                         stdout=log, stderr=subprocess.STDOUT)
        self.display = xdisplay.Display(self.display_name)
        self.keys = {name: self.display.keysym_to_keycode(XK.string_to_keysym(name))
                     for name in ("Left", "Right", "Return")}

    def key(self, name, down):
        xtest.fake_input(self.display, X.KeyPress if down else X.KeyRelease, self.keys[name])
        self.display.flush()

    def check_alive(self):
        if self.game.poll() is not None:
            tail = self.log_path.read_text(errors="replace").splitlines()[-10:]
            raise RuntimeError(f"the game at {self.size} ended with status {self.game.returncode}:\n"
                               + "\n".join("  | " + line for line in tail))

    def close(self):
        if self.display is not None:
            self.display.close()
        # The game first: without its X server it would end with status 1 anyway.
        if self.game is not None and self.game.poll() is None:
            self.game.terminate()
            try:
                self.game.wait(5)
            except subprocess.TimeoutExpired:
                self.game.kill()
                self.game.wait()
        if self.xvfb is not None:
            self.xvfb.stop()


def percentile(sorted_values, share):
    """Nearest rank: the least value with at least `share` % of them at or below it."""
    rank = max(1, -(-len(sorted_values) * share // 100))
    return sorted_values[int(rank) - 1]


class Measurement:
    def __init__(self, run, screen, finder):
        self.run, self.screen, self.finder = run, screen, finder
        self.latencies_ms = []
        self.poll_gaps_ns = []
        self.discarded = {}
        self.games = 0

    def deadline_passed(self, deadline, what):
        self.run.check_alive()
        if time.monotonic() > deadline:
            raise RuntimeError(f"at {self.run.size}: {what} within {PLAY_TIMEOUT_S} s")

    def start_game(self):
        """Holds Enter until the side panel shows; pressed afresh each second
        in case the first press came before the game's window took the keyboard."""
        deadline = time.monotonic() + PLAY_TIMEOUT_S
        while not self.screen.shows_side_panel():
            self.run.key("Return", True)
            pressed = time.monotonic()
            while time.monotonic() - pressed < 1 and not self.screen.shows_side_panel():
                self.deadline_passed(deadline, "no game started on Enter")
                time.sleep(0.01)
            self.run.key("Return", False)
        self.games += 1

    def ship_at_rest(self):
        """The ship's x once it has stood still across two frames (the engine's
        picture or the stars behind it changed twice); a new game when the
        title pages show instead."""
        deadline = time.monotonic() + PLAY_TIMEOUT_S
        last_x, last_engine, frames = None, None, 0
        while frames < 2:
            self.deadline_passed(deadline, "the ship did not come to rest")
            strip = self.screen.ship_strip()
            x = self.finder.locate(strip)
            if x is None:
                last_x = None
                if not self.screen.shows_side_panel():
                    self.start_game()
                    deadline = time.monotonic() + PLAY_TIMEOUT_S
                time.sleep(0.005)
                continue
            engine = self.finder.engine(strip, x)
            if x != last_x:
                last_x, frames = x, 0
            elif engine != last_engine:
                frames += 1
            last_engine = engine
            time.sleep(0.001)
        return last_x

    def discard(self, reason):
        self.discarded[reason] = self.discarded.get(reason, 0) + 1

    def press(self, direction, start_x):
        """One press of Left (-1) or Right (+1), the ship at rest at start_x:
        its latency in ms, or None when discarded."""
        time.sleep(random.uniform(0, 0.050))
        name = "Left" if direction < 0 else "Right"
        last_poll = pressed = time.monotonic_ns()
        self.run.key(name, True)
        while True:
            strip = self.screen.ship_strip()
            now = time.monotonic_ns()
            self.poll_gaps_ns.append(now - last_poll)
            last_poll = now
            x = self.finder.locate(strip)
            if x is not None and x != start_x:
                break
            if now - pressed > NO_MOVE_NS:
                x = None
                break
        self.run.key(name, False)
        if x is None:
            self.discard("no move within 500 ms")
        elif (x - start_x) * direction < 0:
            self.discard("moved the other way")
        else:
            return (now - pressed) / NS_PER_MS
        return None

    def run_presses(self, wanted):
        self.start_game()
        direction = -1
        while len(self.latencies_ms) < wanted and sum(self.discarded.values()) < 3 * wanted:
            x = self.ship_at_rest()
            # Each press moves the ship a few steps; keep it clear of its bounds.
            if x - SHIP_LEFTMOST_X < 32:
                direction = 1
            elif SHIP_RIGHTMOST_X - x < 32:
                direction = -1
            latency = self.press(direction, x)
            if latency is not None:
                self.latencies_ms.append(latency)
            direction = -direction

    def report(self):
        values = sorted(self.latencies_ms)
        gaps = sorted(gap / NS_PER_MS for gap in self.poll_gaps_ns)
        discarded = sum(self.discarded.values())
        reasons = ", ".join(f"{count} {reason}" for reason, count in self.discarded.items())
        print(f"{self.run.size}, picture {self.screen.scale}x: {len(values)} presses counted, "
              f"{discarded} discarded{f' ({reasons})' if reasons else ''}, {self.games} game(s)")
        if values:
            print(f"  key to screen: median {statistics.median(values):.1f} ms, "
                  f"90th percentile {percentile(values, 90):.1f} ms, "
                  f"min {values[0]:.1f} ms, max {values[-1]:.1f} ms")
        if gaps:
            print(f"  screen polls: {len(gaps)}, period median {statistics.median(gaps):.3f} ms, "
                  f"90th percentile {percentile(gaps, 90):.3f} ms, max {gaps[-1]:.3f} ms")


def load_average():
    with open("/proc/loadavg") as loadavg:
        return loadavg.read().split()[0]


def measure(size, game, scratch, presses, sprite):
    run = GameOnXvfb(size)
    try:
        run.start(game, scratch)
        screen = Screen(run.display)
        measurement = Measurement(run, screen, ShipFinder(screen, sprite))
        measurement.run_presses(presses)
        measurement.report()
        return len(measurement.latencies_ms)
    finally:
        run.close()


def main():
    if sys.argv[1:2] == ["--record"]:  # the report also goes into docs/measurements.md, dated
        record = str(ROOT / "tools/measure/record.py")
        os.execv(record, [record, __file__, *sys.argv[2:]])
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--presses", type=int, default=60, help="presses measured per size")
    parser.add_argument("--game", type=Path, help="the game binary (default: built in build-measure/)")
    parser.add_argument("--size", action="append", help="an Xvfb screen WxHxD, again for more"
                        f" (default: {' and '.join(SIZES)})")
    parser.add_argument("--seed", type=int, help="seed of the random waits before the presses")
    args = parser.parse_args()
    install_and_import()
    game = args.game.resolve() if args.game else build_game()
    random.seed(args.seed)
    sprite = sprite_rgb("starship1")
    began = time.monotonic()
    load_before = load_average()
    short = 0
    with tempfile.TemporaryDirectory(prefix="quasarkin-keys.") as scratch_name:
        scratch = Path(scratch_name)
        # The message box a failed start-up shows goes to the game's log instead.
        (scratch / "bin").mkdir()
        (scratch / "bin/xmessage").write_text('#!/bin/sh\nfor last; do :; done\necho "$last" >&2\n')
        (scratch / "bin/xmessage").chmod(0o755)
        (scratch / "alsa.conf").write_text("pcm.!default { type null }\n")
        os.environ["ALSA_CONFIG_PATH"] = str(scratch / "alsa.conf")
        for size in args.size or SIZES:
            try:
                measured = measure(size, game, scratch, args.presses, sprite)
            except RuntimeError as error:
                print(f"key-to-screen: {error}", file=sys.stderr)
                measured = 0
            short += measured < args.presses
    print(f"took {time.monotonic() - began:.0f} s; load average (1 min) {load_before} at the start,"
          f" {load_average()} at the end")
    if short:
        print(f"fewer than {args.presses} presses measured at {short} size(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
