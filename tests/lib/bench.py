"""What the Linux program's benchmarks (tests/bench/) share: the build, the processor time
of a process, the wait for the warm frames and the frame rate of a frame log."""

import os
import sys
import time
from pathlib import Path

from . import procs
from .program_case import read_frame_log

REPO = Path(__file__).resolve().parents[2]


def seconds_per_run() -> float:
    """The seconds of each run, from the command line (default 5)."""
    return float(sys.argv[1]) if len(sys.argv) > 1 else 5.0


def built_program():
    """The host build's spirelle (SPIRELLE_HOST_DIR), or None with a line on stderr."""
    host = Path(os.environ.get("SPIRELLE_HOST_DIR", REPO / "build" / "host"))
    if not host.is_absolute():
        host = REPO / host
    program = host / "spirelle"
    if not program.exists():
        print(f"{program} is not built (cmake --build --preset host)", file=sys.stderr)
        return None
    return program


def cpu_seconds(pid: int) -> float:
    """The process's time on a processor: the scheduler's own nanoseconds, summed over its
    threads (clock ticks are too coarse for a few seconds of a light program)."""
    total = 0
    try:
        for task in Path(f"/proc/{pid}/task").iterdir():
            try:
                total += int((task / "schedstat").read_text().split()[0])
            except (OSError, IndexError, ValueError):
                pass  # a thread that ended meanwhile
    except OSError:
        pass
    if total == 0:
        return procs.cpu_ticks(pid) / os.sysconf("SC_CLK_TCK")
    return total / 1e9


def wait_for_warm_frames(log: Path, proc, timeout: float, failure: str):
    """Waits for the frame log the program writes once its warm frames are drawn."""
    deadline = time.monotonic() + timeout
    while not log.exists():
        if time.monotonic() > deadline or proc.poll() is not None:
            raise RuntimeError(failure)
        time.sleep(0.05)


def frames_per_second(log: Path) -> float:
    """Over the steady state when the run counted one (SPIRELLE_STEADY_AFTER), else the whole run."""
    values = read_frame_log(log)
    if "steady_frames" in values:
        return int(values["steady_frames"][0]) / float(values["steady_seconds"][0])
    return int(values["frames"][0]) / float(values["seconds"][0])
