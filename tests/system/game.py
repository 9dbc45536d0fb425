"""The real game in a scratch directory: its process, the data it loads, the
message boxes it shows and its "hi.dat"; and waits for what it shows, each
bounded by a generous time-out, so that a busy machine only makes a test
slower."""
import os
import pathlib
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import time

import numpy

from screen import write_ppm


class Manifest:
    """data/manifest.tsv: every file the game loads, in loading order, with its kind."""

    def __init__(self, data_dir):
        self.files = []
        with open(data_dir / "manifest.tsv") as f:
            for line in f:
                if not line.startswith("#"):
                    _, path, kind, _ = line.rstrip("\n").split("\t")
                    self.files.append((path, kind))
        # The folders of data/ that hold them, as an install lays them out.
        self.folders = list(dict.fromkeys(path.split("/")[0] for path, _ in self.files))

    def path(self, name, kind):
        """The asset NAME (its file name without extension) of KIND."""
        return next(path for path, k in self.files
                    if k == kind and os.path.splitext(os.path.basename(path))[0] == name)

    def of_kind(self, kind):
        return [path for path, k in self.files if k == kind]


class Game:
    """One run of the game, its output in OUTPUT."""

    def __init__(self, command, cwd, env, output, ignored=(), core_dumps=False):
        def prepare():
            for name in ignored:
                signal.signal(getattr(signal, "SIG" + name), signal.SIG_IGN)
            if core_dumps:
                resource.setrlimit(resource.RLIMIT_CORE,
                                   (resource.RLIM_INFINITY, resource.RLIM_INFINITY))

        self.output = output
        with open(output, "wb") as out:
            self.process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=subprocess.STDOUT,
                                            preexec_fn=prepare)

    @property
    def pid(self):
        return self.process.pid

    @property
    def status(self):
        """The exit status; -N when signal N killed it; None while it runs."""
        return self.process.poll()

    def alive(self):
        return self.process.poll() is None

    def signal(self, name):
        self.process.send_signal(getattr(signal, "SIG" + name))

    def ended_within(self, seconds):
        try:
            self.process.wait(timeout=seconds)
            return True
        except subprocess.TimeoutExpired:
            return False

    def wait(self, seconds):
        """The exit status, once the game has ended; None when it had to be
        killed after SECONDS."""
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.kill()
            return None

    def kill(self):
        if self.alive():
            self.process.send_signal(signal.SIGCONT)
            self.process.kill()
        self.process.wait()

    def last_output(self, lines=15):
        with open(self.output, errors="replace") as f:
            return f.readlines()[-lines:]


def field_changes(screen, field_width, frames, game):
    """Waits for the field to change FRAMES times: that many frames of play
    drawn after this call, so that the game has read the keys as they were.
    False when one did not come within a minute."""
    for _ in range(frames):
        before = screen.capture()[:, :field_width]
        if not until(lambda: not numpy.array_equal(screen.capture()[:, :field_width], before),
                     60, game):
            return False
    return True


def until(look, seconds, game=None, pace=0.05):
    """LOOK's first true answer within SECONDS, or its last one; it stops
    early when GAME has ended. PACE between looks leaves the processor to the
    game, and twenty looks a second see every change that lasts three frames."""
    deadline = time.monotonic() + seconds
    while True:
        seen = look()
        if seen or (game is not None and not game.alive()) or time.monotonic() > deadline:
            return seen
        time.sleep(pace)


class Scene:
    """A test's scratch directory and everything it started there: the game's
    working directories and output, the message boxes it showed, captures."""

    def __init__(self, root, data_dir, game_binary):
        self.root = root
        self.data_dir = data_dir
        self.game_binary = game_binary
        self.games = []
        self.screens = []
        self.messages = root / "messages"
        self.messages.touch()
        # allegro_message runs xmessage and waits for a click; this one records
        # the message (its last argument, without the line end) and returns.
        bin_dir = root / "bin"
        bin_dir.mkdir()
        (bin_dir / "xmessage").write_text(
            "#!/usr/bin/env bash\nmessage=${!#}\n"
            f"printf '%s\\n' \"${{message%$'\\n'}}\" >>'{self.messages}'\n")
        (bin_dir / "xmessage").chmod(0o755)
        self.env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}")
        self.env.pop("DISPLAY", None)
        # The player's own kept choices (a window, say) stay out of the tests.
        self.config_home = root / "config"
        self.env["XDG_CONFIG_HOME"] = str(self.config_home)
        self.use_alsa("pcm.!default { type null }")

    def use_alsa(self, config):
        """The sound device the game finds: CI has no sound card, and ALSA's
        null device lets the library's sound start."""
        path = self.root / f"alsa-{len(list(self.root.glob('alsa-*')))}.conf"
        path.write_text(config + "\n")
        self.env["ALSA_CONFIG_PATH"] = str(path)

    def workdir(self, name):
        """A fresh copy of data/ without "hi.dat"."""
        path = self.root / name
        shutil.copytree(self.data_dir, path, ignore=shutil.ignore_patterns("hi.dat"))
        return path

    def start(self, cwd, display=None, ignored=(), command=None, env=None, core_dumps=False):
        """The game (or COMMAND) in CWD on DISPLAY, with ENV over the scene's
        own (None takes a variable away), and with the signals named in
        IGNORED ignored from the start: a shell leaves SIGINT and SIGQUIT so for
        a command it starts in the background, nohup leaves SIGHUP so."""
        self.messages.write_text("")
        environment = dict(self.env, **(env or {}))
        for name in [name for name, value in environment.items() if value is None]:
            del environment[name]
        if display:
            environment["DISPLAY"] = display
        game = Game(command or [str(self.game_binary)], cwd, environment,
                    self.root / f"{cwd.name}-{len(self.games)}.out", ignored, core_dumps)
        self.games.append(game)
        return game

    def messages_shown(self):
        """The text of the message boxes since the game was last started."""
        return self.messages.read_text().rstrip("\n")

    def stop_all(self):
        for game in self.games:
            game.kill()

    def keep(self, name):
        """Copies what the test saw out of the scratch directory, which goes;
        says where, with the game's last output."""
        kept = pathlib.Path(tempfile.mkdtemp(prefix=f"quasarkin-failed-{name}."))
        for k, screen in enumerate(self.screens):
            if screen.last is not None:
                write_ppm(screen.last, kept / f"capture-{k}.ppm")
        for path in [*self.root.glob("*.out"), *self.root.glob("*.log"), self.messages]:
            shutil.copy(path, kept)
        told = [f"kept the last captures and the game's output in {kept}"]
        if self.games:
            told += ["the game's last output:"]
            told += ["    | " + line.rstrip("\n") for line in self.games[-1].last_output()]
        return "\n".join(told)


PLANTED = "4242"
PLANTED_TIME = 981173106  # 2001-02-03 04:05:06 UTC


def plant_hi_dat(directory):
    """A known "hi.dat", read and written long ago, for hi_dat_untouched."""
    path = directory / "hi.dat"
    path.write_text(PLANTED)
    os.utime(path, (PLANTED_TIME, PLANTED_TIME))


def reads_leave_a_trace(scratch):
    """Whether reading a file shows in its access time here (not on a noatime mount)."""
    probe = scratch / "atime-probe"
    probe.mkdir(exist_ok=True)
    plant_hi_dat(probe)
    (probe / "hi.dat").read_bytes()
    return os.stat(probe / "hi.dat").st_atime != PLANTED_TIME


def hi_dat_untouched(directory, scratch):
    """"hi.dat" is as plant_hi_dat left it: not written and, where the file
    system shows it, not read. Looked at through stat first, which reads nothing."""
    path = directory / "hi.dat"
    before = os.stat(path)
    if (before.st_size, before.st_mtime) != (len(PLANTED), PLANTED_TIME):
        return False
    if reads_leave_a_trace(scratch) and before.st_atime != PLANTED_TIME:
        return False
    return path.read_text() == PLANTED


def message_pattern(template, **values):
    """A message of system-facts.json as a pattern: each stand-in, "{file}"
    or "{dir}", given its value, and the library's "{reason}" any text."""
    pattern = re.escape(template)
    for name, value in values.items():
        pattern = pattern.replace(re.escape("{%s}" % name), re.escape(str(value)))
    return pattern.replace(re.escape("{reason}"), ".+")


def check_failed_start(scene, run, status, pattern):
    """A start-up that must fail: exit status 1, one message box matching
    PATTERN, "hi.dat" in RUN neither read nor written."""
    assert status == 1, f"exit status {status}, expected 1 (negative: killed by that signal)"
    shown = scene.messages_shown()
    assert re.fullmatch(pattern, shown, re.DOTALL), f"the message box showed {shown!r}"
    assert hi_dat_untouched(run, scene.root), "hi.dat was read or written"
