#!/usr/bin/python3
"""A desktop's sound server started by hand, for the measuring commands and the
system tests: PipeWire (with wireplumber, pipewire-pulse and a session bus of
its own) or PulseAudio, in a folder of its own that is its XDG_RUNTIME_DIR and
home, with a null sink as the default. No systemd. The game reaches it by a
stream of the server's own, through the sockets the environment names, and
other programs through ALSA's default device (an ALSA_CONFIG_PATH file whose
default is the server's plugin), as a desktop's ALSA does; what it plays is
heard at the sink's monitor, recorded with each sample stamped by the
monotonic clock.

    sound_server.py start KIND FOLDER      runs a server until SIGTERM; prints
                                           the game's environment when it is up
    sound_server.py record FOLDER PREFIX   records its sink's monitor into
                                           PREFIX.raw and PREFIX.stamps (the
                                           recorder of Capture)
    sound_server.py check                  starts each kind, plays a tone
                                           through ALSA and hears it, and
                                           times clicks of known times

KIND is pipewire or pulse. A server can be killed and started again on the
same folder (the stale sockets are removed first), and its sink suspended and
resumed. Several servers run side by side in folders of their own.
"""
import ctypes
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import time

import numpy

KINDS = ("pipewire", "pulse")
SINK = "quasarkin"
# The recorder's block: a capture asking less pulls PipeWire's quantum down for
# every client, and then the game's own request no longer sets it.
RECORD_BLOCK_SECONDS = float(os.environ.get("QUASARKIN_RECORD_BLOCK_MS", "50")) / 1000
# How far ahead a block's arrival is taken to bound when earlier samples were
# played: two blocks, past a hold-up of the recorder. Further, a sink that
# rendered a burst ahead of the clock would move more samples too early.
BOUND_SECONDS = 2 * RECORD_BLOCK_SECONDS + 0.01
PIPEWIRE_PLUGIN = "libasound_module_pcm_pipewire.so"
# Where tools/install-deps.sh unpacks pipewire-alsa's plugin, when the
# pulseaudio package, which conflicts with pipewire-alsa, is installed.
UNPACKED_PLUGIN_ROOT = pathlib.Path("/var/cache/quasarkin/pipewire-alsa/root")


class ServerMissing(RuntimeError):
    """The programs or the ALSA plugin a server needs are not installed."""


def pipewire_plugin():
    """The ALSA plugin that reaches PipeWire: installed, or unpacked beside pulseaudio."""
    for root in (pathlib.Path("/"), UNPACKED_PLUGIN_ROOT):
        found = sorted(root.glob(f"usr/lib/*/alsa-lib/{PIPEWIRE_PLUGIN}"))
        if found:
            return found[0]
    return None


def pulse_plugin_present():
    return bool(list(pathlib.Path("/usr/lib").glob("*/alsa-lib/libasound_module_pcm_pulse.so")))


def missing(kind):
    """What keeps a KIND server from running here, or None."""
    programs = {"pipewire": ["dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse", "pactl"],
                "pulse": ["pulseaudio", "pactl"]}[kind]
    absent = [p for p in programs if not any(
        (pathlib.Path(d) / p).exists() for d in os.environ.get("PATH", "/usr/bin").split(":") + ["/usr/bin"])]
    if kind == "pipewire" and pipewire_plugin() is None:
        absent.append(PIPEWIRE_PLUGIN)
    if not pulse_plugin_present():
        absent.append("libasound_module_pcm_pulse.so (libasound2-plugins)")
    return (", ".join(absent) + " missing: tools/install-deps.sh test installs them") if absent else None


def until(look, seconds, pace=0.05):
    deadline = time.monotonic() + seconds
    while True:
        seen = look()
        if seen or time.monotonic() > deadline:
            return seen
        time.sleep(pace)


class SoundServer:
    """A KIND server in FOLDER: FOLDER/run is its runtime folder, FOLDER/home
    its home; FOLDER/alsa.conf the ALSA configuration of its clients."""

    def __init__(self, kind, folder):
        if kind not in KINDS:
            raise ValueError(f"no sound server of kind {kind}: {', '.join(KINDS)}")
        self.kind = kind
        self.folder = pathlib.Path(folder).resolve()
        self.runtime = self.folder / "run"
        self.home = self.folder / "home"
        self.alsa_conf = self.folder / "alsa.conf"
        self.client_conf = self.folder / "client.conf"
        self.bus = None
        self.processes = []
        self.starts = 0
        for path in (self.runtime, self.home):
            path.mkdir(mode=0o700, parents=True, exist_ok=True)
        # A client whose server is gone must not start one of its own.
        self.client_conf.write_text("autospawn = no\n")
        if kind == "pipewire":
            plugin = pipewire_plugin()
            self.alsa_conf.write_text(
                f'pcm_type.pipewire {{ lib "{plugin}" }}\n'
                'pcm.!default { type pipewire server "pipewire-0" playback_node "-1" '
                'capture_node "-1" }\n')
            # wireplumber's Bluetooth monitor asks logind for the seat, and
            # wireplumber 0.4 quits where there is no logind (a bare root or
            # container); the bed has no Bluetooth to watch anyway.
            config = self.home / ".config" / "wireplumber"
            (config / "bluetooth.lua.d").mkdir(parents=True, exist_ok=True)
            (config / "bluetooth.lua.d" / "51-quasarkin.lua").write_text("bluez_monitor.enabled = false\n")
            (config / "wireplumber.conf.d").mkdir(exist_ok=True)
            (config / "wireplumber.conf.d" / "51-quasarkin.conf").write_text(
                "wireplumber.profiles = { main = { monitor.bluez = disabled } }\n")
        else:
            self.alsa_conf.write_text("pcm.!default { type pulse }\nctl.!default { type pulse }\n")

    @property
    def socket(self):
        return self.runtime / "pulse" / "native"

    def environment(self):
        """What a client of this server needs beside the inherited environment:
        the game through ALSA, pactl and the recorder natively."""
        env = {"XDG_RUNTIME_DIR": str(self.runtime), "PIPEWIRE_RUNTIME_DIR": str(self.runtime),
               "PULSE_SERVER": f"unix:{self.socket}", "PULSE_CLIENTCONFIG": str(self.client_conf),
               "ALSA_CONFIG_PATH": str(self.alsa_conf)}
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        return env

    def _server_environment(self):
        env = dict(os.environ, HOME=str(self.home), XDG_CONFIG_HOME=str(self.home / ".config"),
                   XDG_STATE_HOME=str(self.home / ".state"), XDG_DATA_HOME=str(self.home / ".data"),
                   **self.environment())
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "PULSE_SINK", "PIPEWIRE_REMOTE"):
            env.pop(name, None)
        return env

    def _spawn(self, name, command):
        log = open(self.folder / f"{name}.log", "ab")
        process = subprocess.Popen(command, env=self._server_environment(), stdin=subprocess.DEVNULL,
                                   stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        log.close()
        self.processes.append((name, process))
        return process

    def pactl(self, *arguments, check=True):
        try:
            done = subprocess.run(["pactl", *arguments], env=self._server_environment(),
                                  capture_output=True, text=True, timeout=20)
        except subprocess.TimeoutExpired:
            # A server starting on a busy machine can keep a client waiting.
            if check:
                raise RuntimeError(f"pactl {' '.join(arguments)}: no answer within 20 s")
            return None
        if check and done.returncode != 0:
            raise RuntimeError(f"pactl {' '.join(arguments)}: {done.stderr.strip()}")
        return done.stdout if done.returncode == 0 else None

    def start(self, seconds=60):
        """Starts the server and waits until its null sink is the default."""
        problem = missing(self.kind)
        if problem:
            raise ServerMissing(problem)
        # What a killed server left behind would stop the new one.
        for stale in ("pipewire-0", "pipewire-0.lock", "pulse/native", "pulse/pid"):
            (self.runtime / stale).unlink(missing_ok=True)
        self.starts += 1
        if self.kind == "pipewire":
            if self.bus is None or not self._alive("dbus"):
                bus_path = self.runtime / "bus"
                bus_path.unlink(missing_ok=True)
                self.bus = f"unix:path={bus_path}"
                self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", f"--address={self.bus}"])
                if not until(bus_path.exists, seconds):
                    raise RuntimeError(f"the session bus did not start: {self.folder}/dbus.log")
            self._spawn("pipewire", ["pipewire"])
            if not until((self.runtime / "pipewire-0").exists, seconds):
                raise RuntimeError(f"pipewire did not start: {self.folder}/pipewire.log")
            self._spawn("wireplumber", ["wireplumber"])
            self._spawn("pipewire-pulse", ["pipewire-pulse"])
        else:
            self._spawn("pulseaudio", [
                "pulseaudio", "-n", "--exit-idle-time=-1", "--daemonize=no", "--use-pid-file=no",
                "--disallow-exit", "-L", "module-native-protocol-unix auth-anonymous=1",
                "-L", f"module-null-sink sink_name={SINK}"])
        if not until(lambda: self.socket.exists() and self.pactl("info", check=False), seconds):
            raise RuntimeError(f"the {self.kind} server did not answer: {self.folder}/*.log")
        if self.kind == "pipewire":
            loaded = []

            def sink_made():
                listed = self.pactl("list", "short", "sinks", check=False)
                if listed is not None and f"\t{SINK}\t" in listed:
                    return True
                # Made once; a load that got no answer is tried again.
                if listed is not None and not loaded and self.pactl(
                        "load-module", "module-null-sink", f"sink_name={SINK}", check=False):
                    loaded.append(SINK)
                return False
            if not until(sink_made, seconds, 0.2):
                raise RuntimeError(f"the null sink {SINK} was not made: {self.folder}/*.log")

        # wireplumber takes the sink up a moment after it is made, and only
        # then can it be the default.
        def default_is_sink():
            self.pactl("set-default-sink", SINK, check=False)
            return (self.pactl("get-default-sink", check=False) or "").strip() == SINK
        if not until(default_is_sink, seconds, 0.1):
            raise RuntimeError(f"the null sink {SINK} did not become the default")
        return self

    def _alive(self, name):
        return any(n == name and p.poll() is None for n, p in self.processes)

    def running(self):
        return bool(self.processes) and all(p.poll() is None for _, p in self.processes)

    def rate(self):
        """The null sink's sample rate."""
        for line in (self.pactl("list", "short", "sinks") or "").splitlines():
            fields = line.split("\t")
            if len(fields) > 3 and fields[1] == SINK:
                return int(fields[3].split()[-1].removesuffix("Hz"))
        raise RuntimeError(f"no sink {SINK}")

    def stop(self, how=signal.SIGKILL, keep_bus=True):
        """Ends the server, killed by default as a crash would end it; the
        session bus stays, as a desktop's does."""
        kept = []
        for name, process in reversed(self.processes):
            if keep_bus and name == "dbus" and process.poll() is None:
                kept.append((name, process))
                continue
            if process.poll() is None:
                process.send_signal(how)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.processes = kept

    def close(self):
        self.stop(signal.SIGTERM, keep_bus=False)

    def suspend(self, suspended):
        self.pactl("suspend-sink", SINK, "1" if suspended else "0")

    def plays_a_tone(self, capture, seconds=0.3):
        """Whether a tone played natively (paplay) is heard at the sink: the
        server itself still plays, whatever a client of it does."""
        tone = self.folder / "control.wav"
        subprocess.run(["sox", "-n", "-r", str(self.rate()), "-c", "2", "-b", "16", str(tone),
                        "synth", str(seconds), "sine", "440", "vol", "0.3"], check=True)
        began = time.monotonic()
        subprocess.run(["paplay", str(tone)], env=self._server_environment(), timeout=30)
        return until(lambda: capture.first_sound_after(began, 1000), 5) is not None

    def pids(self):
        return {name: p.pid for name, p in self.processes if p.poll() is None}

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


# libpulse-simple, reached through ctypes so that nothing is built for it.
class _SampleSpec(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int), ("rate", ctypes.c_uint32), ("channels", ctypes.c_uint8)]


class _BufferAttr(ctypes.Structure):
    _fields_ = [(n, ctypes.c_uint32) for n in ("maxlength", "tlength", "prebuf", "minreq", "fragsize")]


PA_SAMPLE_S16LE = 3
PA_STREAM_RECORD = 2
CHANNELS = 2


def record(folder, prefix):
    """The recorder: reads the monitor in blocks and appends each to
    PREFIX.raw (signed 16-bit stereo), and a line to PREFIX.stamps:
    "block CONNECTION FRAMES_SO_FAR MONOTONIC" once a block has arrived,
    "rate RATE" first. When the server goes away it connects again as soon as
    it can, as a new CONNECTION; until SIGTERM."""
    simple = ctypes.CDLL("libpulse-simple.so.0")
    simple.pa_simple_new.restype = ctypes.c_void_p
    simple.pa_simple_new.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p,
                                     ctypes.c_char_p, ctypes.POINTER(_SampleSpec), ctypes.c_void_p,
                                     ctypes.POINTER(_BufferAttr), ctypes.POINTER(ctypes.c_int)]
    simple.pa_simple_read.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t,
                                      ctypes.POINTER(ctypes.c_int)]
    simple.pa_simple_free.argtypes = [ctypes.c_void_p]
    rate = int(os.environ.get("QUASARKIN_RECORD_RATE", "0"))
    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(True))
    address = f"unix:{pathlib.Path(folder).resolve() / 'run' / 'pulse' / 'native'}".encode()
    frames = 0
    connection = 0
    with open(f"{prefix}.raw", "wb") as raw, open(f"{prefix}.stamps", "w") as stamps:
        stamps.write(f"rate {rate}\n")
        stamps.flush()
        while not stopping:
            error = ctypes.c_int()
            spec = _SampleSpec(PA_SAMPLE_S16LE, rate, CHANNELS)
            block = int(rate * RECORD_BLOCK_SECONDS) * CHANNELS * 2
            attr = _BufferAttr(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, block)
            stream = simple.pa_simple_new(address, b"quasarkin-recorder", PA_STREAM_RECORD,
                                          f"{SINK}.monitor".encode(), b"monitor", ctypes.byref(spec),
                                          None, ctypes.byref(attr), ctypes.byref(error))
            if not stream:
                time.sleep(0.05)
                continue
            connection += 1
            stamps.write(f"connected {connection} {time.monotonic():.6f}\n")
            buffer = ctypes.create_string_buffer(block)
            while not stopping:
                if simple.pa_simple_read(stream, buffer, block, ctypes.byref(error)) < 0:
                    stamps.write(f"lost {connection} {time.monotonic():.6f}\n")
                    stamps.flush()
                    break
                now = time.monotonic()
                raw.write(buffer.raw)
                raw.flush()
                frames += block // (CHANNELS * 2)
                stamps.write(f"block {connection} {frames} {now:.6f}\n")
                stamps.flush()
            simple.pa_simple_free(stream)


def stop_process(process):
    """Ends PROCESS: asked first, then killed if it lingers."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Capture:
    """What the server's sink has played since the capture started, as its
    monitor gives it: frames() the samples (signed, stereo), times() the
    monotonic time at which each was played, the earliest that the next
    blocks' arrivals allow (a server may report a capture's latency as 0, so
    a block's arrival bounds when its samples were played)."""

    def __init__(self, server, prefix):
        self.prefix = pathlib.Path(prefix)
        self.rate = server.rate()
        self.process = subprocess.Popen(
            [sys.executable, __file__, "record", str(server.folder), str(self.prefix)],
            env=dict(os.environ, QUASARKIN_RECORD_RATE=str(self.rate), **server.environment()),
            stdin=subprocess.DEVNULL, stderr=open(f"{prefix}.log", "wb"), start_new_session=True)
        if not until(lambda: self.blocks(), 30):
            raise RuntimeError(f"no block recorded from {SINK}.monitor: {prefix}.log")

    def blocks(self):
        """(connection, frames so far, arrival time) of each block."""
        try:
            lines = pathlib.Path(f"{self.prefix}.stamps").read_text().splitlines()
        except FileNotFoundError:
            return []
        found = []
        for line in lines:
            f = line.split()
            if f[0] == "block" and len(f) == 4:
                found.append((int(f[1]), int(f[2]), float(f[3])))
        return found

    def frames(self, upto=None):
        """The samples of the whole blocks recorded so far, as int32 FRAMES x 2."""
        blocks = self.blocks()
        count = blocks[-1][1] if blocks else 0
        if upto is not None:
            count = min(count, upto)
        data = numpy.fromfile(f"{self.prefix}.raw", dtype="<i2", count=count * CHANNELS)
        return data.astype(numpy.int32).reshape(-1, CHANNELS)

    def times(self, blocks=None):
        """The time each recorded sample was played."""
        blocks = self.blocks() if blocks is None else blocks
        if not blocks:
            return numpy.zeros(0)
        ends = numpy.array([b[1] for b in blocks])
        starts = numpy.concatenate(([0], ends[:-1]))
        # Each block bounds its own samples and the earlier ones of its
        # connection that arrived within BOUND_SECONDS before it: only those.
        # A sink whose latency grows (a client with a short one leaves, as the
        # game does at the end) plays ahead of the clock at once, and its
        # monitor with it; a bound from those blocks would move every earlier
        # sample that much too early, and a sound heard 20 ms after its press
        # would be taken for the next press's, a press late.
        arrivals = numpy.array([b[2] for b in blocks])
        offsets = arrivals - ends / self.rate
        connections = numpy.array([b[0] for b in blocks])
        bound = offsets.copy()
        for k in range(len(blocks)):
            later = k + 1
            while (later < len(blocks) and connections[later] == connections[k]
                   and arrivals[later] - arrivals[k] <= BOUND_SECONDS):
                bound[k] = min(bound[k], offsets[later])
                later += 1
        index = numpy.arange(ends[-1])
        block_of = numpy.repeat(numpy.arange(len(blocks)), ends - starts)
        return index / self.rate + bound[block_of]

    def sounding(self, frames, threshold=0):
        """Which of FRAMES are not silence."""
        return numpy.abs(frames).max(axis=1) > threshold

    def first_sound_after(self, moment, threshold=0):
        """The time of the first sample louder than THRESHOLD played after
        MOMENT (monotonic), or None."""
        frames = self.frames()
        times = self.times()[:len(frames)]
        later = numpy.flatnonzero((times >= moment) & self.sounding(frames, threshold))
        return float(times[later[0]]) if len(later) else None

    def stop(self):
        stop_process(self.process)


CLICK_EVERY_SECONDS = 0.5
CLICK_LEVEL = 30000


def click_delays(server, capture, seconds=5.0):
    """Clicks written in real time, 10 ms ahead at most, to a native client
    asking 10 ms of latency (pacat): the time from each write to the click
    heard at the sink, which shows how far the capture's stamps can be trusted."""
    rate = capture.rate
    writer = subprocess.Popen(["pacat", "--playback", "--raw", "--format=s16le", f"--rate={rate}",
                               f"--channels={CHANNELS}", "--latency-msec=10"],
                              stdin=subprocess.PIPE, env=server._server_environment())
    block = int(rate * 0.005)
    every = int(CLICK_EVERY_SECONDS / 0.005)
    silence = numpy.zeros((block, CHANNELS), "<i2").tobytes()
    click = numpy.full((block, CHANNELS), CLICK_LEVEL, "<i2").tobytes()
    began, written, clicks = time.monotonic(), 0, []
    while written < seconds * rate:
        ahead = written / rate - (time.monotonic() - began)
        if ahead > 0.01:
            time.sleep(ahead - 0.01)
            continue
        if (written // block) % every == every // 2:
            clicks.append(time.monotonic())
            writer.stdin.write(click)
        else:
            writer.stdin.write(silence)
        writer.stdin.flush()
        written += block
    writer.stdin.close()
    writer.wait(10)
    # Louder than anything a game beside it plays at a quarter of its volume.
    heard = [until(lambda: capture.first_sound_after(at - 0.1, CLICK_LEVEL * 3 // 4), 5)
             for at in clicks]
    return [h - at for h, at in zip(heard, clicks) if h is not None]


def check():
    """Each kind: a second of tone through ALSA's default device, heard at the
    sink, and the capture's stamps against clicks of known times."""
    import tempfile
    failed = False
    for kind in KINDS:
        folder = pathlib.Path(tempfile.mkdtemp(prefix=f"quasarkin-{kind}."))
        with SoundServer(kind, folder) as server:
            began = time.monotonic()
            server.start()
            up = time.monotonic() - began
            capture = Capture(server, folder / "heard")
            tone = folder / "tone.wav"
            subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", str(tone),
                            "synth", "1", "sine", "440", "vol", "0.5"], check=True)
            played = time.monotonic()
            subprocess.run(["sox", "-q", str(tone), "-t", "alsa", "default"], check=True,
                           env=dict(os.environ, **server.environment()))
            heard = until(lambda: capture.first_sound_after(played), 5)
            delays = sorted(click_delays(server, capture))
            capture.stop()
            ok = heard is not None and len(delays) > 0
            failed |= not ok
            print(f"{kind}: up in {up:.2f} s, sink at {server.rate()} Hz, " +
                  (f"tone heard {1000 * (heard - played):.0f} ms after sox started" if ok
                   else f"the tone was NOT heard (the logs are kept in {folder})") +
                  (f"; clicks written through pacat at 10 ms heard {1000 * delays[0]:.0f} to "
                   f"{1000 * delays[-1]:.0f} ms later ({len(delays)})" if delays else ""))
        if ok:
            shutil.rmtree(folder, ignore_errors=True)
    return 1 if failed else 0


def serve(kind, folder):
    server = SoundServer(kind, folder)
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(True))
    signal.signal(signal.SIGINT, lambda *_: stop.append(True))
    try:
        server.start()
        for name, value in server.environment().items():
            print(f"export {name}={value}", flush=True)
        while not stop and server.running():
            time.sleep(0.2)
    finally:
        server.close()
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "start":
        sys.exit(serve(sys.argv[2], sys.argv[3]))
    elif len(sys.argv) == 4 and sys.argv[1] == "record":
        record(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 2 and sys.argv[1] == "check":
        sys.exit(check())
    else:
        sys.exit(__doc__)
