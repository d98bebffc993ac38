"""Sound of the Wine end-to-end tests: a PulseAudio daemon of the session's own with one
null sink that Wine plays into, and recordings of that sink's monitor measured with sox."""

from __future__ import annotations

import os
import re
import shutil
import signal
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

from lib.procs import end, kill_pid, run

SINK = "spirelle_sink"


class Pulse:
    """The daemon: private runtime folder, socket and HOME; `env` reaches it."""

    def __init__(self, folder: Path):
        if folder.exists():
            shutil.rmtree(folder, ignore_errors=True)
        self.runtime = folder / "run"
        home = folder / "home"
        for path in (self.runtime, home, folder / "state"):
            path.mkdir(parents=True, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        socket_path = self.runtime / "native"
        self.server = f"unix:{socket_path}"
        # A private HOME keeps the cookie and state away from the real user's.
        self.env = dict(os.environ, HOME=str(home), PULSE_RUNTIME_PATH=str(self.runtime),
                        PULSE_STATE_PATH=str(folder / "state"), XDG_RUNTIME_DIR=str(self.runtime),
                        PULSE_SERVER=self.server)
        self.env.pop("DISPLAY", None)
        args = ["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--disallow-exit",
                "--use-pid-file=no", "--log-target=stderr", "--log-level=error",
                "-L", f"module-null-sink sink_name={SINK} rate=44100 channels=2",
                "-L", f"module-native-protocol-unix socket={socket_path} auth-anonymous=1"]
        log = open(folder / "pulseaudio.log", "wb")
        self.popen = subprocess.Popen(args, env=self.env, stdout=log, stderr=log,
                                      stdin=subprocess.DEVNULL, start_new_session=True)
        log.close()
        deadline = time.monotonic() + 15
        while True:
            if self.popen.poll() is not None:
                raise RuntimeError(f"pulseaudio ended at start; see {folder}/pulseaudio.log")
            probe = run(["pactl", "info"], timeout=5, env=self.env, check=False)
            if probe.returncode == 0:
                break
            if time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("pulseaudio did not answer within 15 s")
            time.sleep(0.1)
        run(["pactl", "set-default-sink", SINK], timeout=5, env=self.env, check=False)

    def stop(self) -> None:
        end(self.popen)


@dataclass
class Level:
    start: float
    end: float
    rms: float
    peak: float


class Recording:
    """The sink's monitor recorded from `start_recording()` until `stop()`, as raw
    s16le stereo at 44100 Hz; `began` is the time.monotonic() of the start."""
    RATE = 44100
    FRAME = 4

    def __init__(self, session, path: Path):
        self.path = path
        self.session = session
        out = open(path, "wb")
        self.popen = subprocess.Popen(
            ["parec", "-d", f"{SINK}.monitor", "--raw", "--format=s16le", f"--rate={self.RATE}",
             "--channels=2", "--latency-msec=20"],
            env=session.pulse.env, stdout=out, stderr=subprocess.DEVNULL,
            stdin=subprocess.DEVNULL, start_new_session=True)
        out.close()
        session._own(self.popen)
        # parec takes a moment to connect: time 0 is when the first samples arrive.
        self.began = time.monotonic()
        deadline = self.began + 10
        while time.monotonic() < deadline and self.popen.poll() is None:
            size = path.stat().st_size
            if size:
                self.began = time.monotonic() - size / (self.RATE * self.FRAME)
                break
            time.sleep(0.01)

    def stop(self) -> "Recording":
        if self.popen.poll() is None:
            self.popen.send_signal(signal.SIGINT)
            try:
                self.popen.wait(timeout=3)
            except subprocess.TimeoutExpired:
                kill_pid(self.popen.pid)
        return self

    def seconds(self) -> float:
        return self.path.stat().st_size / (self.RATE * self.FRAME)

    def _measure(self, start: float, length: float) -> Level:
        result = run(["sox", "-t", "raw", "-r", str(self.RATE), "-e", "signed", "-b", "16",
                       "-c", "2", str(self.path), "-n", "trim", f"{start:.4f}", f"{length:.4f}",
                       "stat"], timeout=30, check=False)
        text = result.stderr.decode("utf-8", "replace")

        def value(label: str) -> float:
            match = re.search(label + r"\s*amplitude:\s*([-0-9.eE+]+)", text)
            return abs(float(match.group(1))) if match else 0.0
        return Level(start, start + length, value("RMS"), value("Maximum"))

    def levels(self, slice_seconds: float = 0.25) -> list[Level]:
        total = self.seconds()
        out, start = [], 0.0
        while start + 1e-6 < total:
            length = min(slice_seconds, total - start)
            out.append(self._measure(start, length))
            start += slice_seconds
        return out

    def level_between(self, t1: float, t2: float) -> Level:
        t2 = min(t2, self.seconds())
        if t2 <= t1:
            return Level(t1, t1, 0.0, 0.0)
        return self._measure(t1, t2 - t1)

    def sound_between(self, t1: float, t2: float, threshold: float = 0.005) -> bool:
        """Whether the RMS amplitude between t1 and t2 (seconds since the start) passes
        `threshold` (full scale is 1.0; silence from the null sink is 0)."""
        return self.level_between(t1, t2).rms > threshold
