"""Processes: commands run to their end within a bound, programs ended by their pid."""

from __future__ import annotations

import os
import signal
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]


def from_repo(value: str) -> Path:
    """A path from the environment: relative ones are taken from the repository root."""
    path = Path(value)
    return path if path.is_absolute() else REPO / path


def log(message: str) -> None:
    print(f"[harness] {message}", file=sys.stderr, flush=True)


def run(args, *, timeout: float, env=None, check=True, input=None, capture=True, cwd=None):
    """Runs a command to its end within `timeout` seconds (killed and raised otherwise)."""
    return subprocess.run(args, env=env, timeout=timeout, check=check, input=input, cwd=cwd,
                          stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                          stderr=subprocess.PIPE if capture else subprocess.DEVNULL)


def kill_pid(pid: int, grace: float = 2.0) -> None:
    """SIGTERM, then SIGKILL after `grace` seconds; a pid already gone is fine."""
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + grace
    while time.monotonic() < deadline:
        if not pid_running(pid):
            return
        time.sleep(0.05)
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def end(popen: subprocess.Popen, grace: float = 2.0) -> None:
    """Ends a process this run started, by its pid, and reaps it."""
    kill_pid(popen.pid, grace)
    try:
        popen.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass


def _stat_fields(pid: int) -> list[str] | None:
    try:
        text = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    return text[text.rindex(")") + 2:].split()


def proc_state(pid: int) -> str | None:
    fields = _stat_fields(pid)
    return fields[0] if fields else None


def pid_running(pid: int) -> bool:
    state = proc_state(pid)
    return state is not None and state not in ("Z", "X")


def children(pid: int) -> list[int]:
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            fields = _stat_fields(int(entry))
            if fields and int(fields[1]) == pid:
                found.append(int(entry))
    return found


def cpu_ticks(pid: int) -> int:
    fields = _stat_fields(pid)
    return int(fields[11]) + int(fields[12]) if fields else 0  # utime, stime


class Proc:
    """A program a test started, with its output in a file."""

    def __init__(self, popen: subprocess.Popen, name: str, stdout_path: Path | None):
        self.popen = popen
        self.pid = popen.pid
        self.name = name
        self.stdout_path = stdout_path

    def alive(self) -> bool:
        return self.popen.poll() is None

    def wait(self, timeout: float) -> int:
        """The exit code; raises AssertionError when the process is still running after
        `timeout` seconds (it is left running for the test's clean-up)."""
        try:
            return self.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{self.name} (pid {self.pid}) still running after "
                                 f"{timeout:g} s") from None

    def kill(self) -> None:
        if self.alive():
            for child in children(self.pid):
                kill_pid(child, grace=0.5)
            kill_pid(self.pid)
        try:
            self.popen.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass

    def cpu_seconds(self) -> float:
        """User plus system CPU time so far of the process and of its live children."""
        ticks = cpu_ticks(self.pid) + sum(cpu_ticks(c) for c in children(self.pid))
        return ticks / os.sysconf("SC_CLK_TCK")

    def output(self) -> str:
        """What the program wrote on stdout and stderr so far."""
        if self.stdout_path is None or not self.stdout_path.exists():
            return ""
        return self.stdout_path.read_bytes().decode("utf-8", "replace")

    def __repr__(self) -> str:
        return f"<Proc {self.name} pid={self.pid}>"
