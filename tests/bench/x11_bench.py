#!/usr/bin/env python3
"""Benchmark of the Linux program on a 1920x1080x24 Xvfb of its own, default settings:
processor seconds per second of `spirelle --root` at 60 frames/s in the steady state (from
frame 3000 on), with the X server's share beside it, and unpaced frames per second
(--delay 0); each pushing only the box a frame changed, and for comparison the whole frame
every time (SPIRELLE_PUSH=whole); and the processor time at 60 frames/s of a window of the
screen's size while it is shown and while another window covers it whole (nothing drawn
then). A benchmark, not a test: nothing here passes or fails on a time.

    python3 tests/bench/x11_bench.py [seconds per run, default 5]

SPIRELLE_HOST_DIR (default build/host) names the build.
"""

import os
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests"))
from lib import procs, xlib  # noqa: E402
from lib.bench import (built_program, cpu_seconds, frames_per_second,  # noqa: E402
                       seconds_per_run, wait_for_warm_frames)
from lib.xserver import Display, XServer  # noqa: E402

SIZE = (1920, 1080)
# The field's first thousands of frames cost more than later ones: the program draws
# these before its first push (hidden switch), then runs a second before the measurement.
WARM_FRAMES = 3000
WARM_UP = 1.0


def measure(server, program: Path, folder: Path, seconds: float, args, push: str):
    """(frames/s, program's processor s/s, X server's processor s/s) in the steady state."""
    log = folder / "frames.log"
    log.unlink(missing_ok=True)
    env = dict(os.environ, DISPLAY=server.name, HOME=str(folder),
               XDG_CONFIG_HOME=str(folder / "config"), SPIRELLE_FRAME_LOG=str(log),
               SPIRELLE_PUSH=push, SPIRELLE_WARM_FRAMES=str(WARM_FRAMES))
    env.pop("XSCREENSAVER_WINDOW", None)
    proc = subprocess.Popen([str(program), "--root", *args], env=env,
                                stdin=subprocess.DEVNULL, start_new_session=True)
    try:
        # written once the warm frames are drawn
        wait_for_warm_frames(log, proc, 60, "spirelle did not draw its warm frames")
        time.sleep(WARM_UP)
        t0, cpu0, x0 = time.monotonic(), cpu_seconds(proc.pid), cpu_seconds(server.pid)
        time.sleep(seconds)
        span = time.monotonic() - t0
        cpu = (cpu_seconds(proc.pid) - cpu0) / span
        x_cpu = (cpu_seconds(server.pid) - x0) / span
        proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=5)
    finally:
        procs.kill_pid(proc.pid)
    fps = frames_per_second(log)
    return fps, cpu, x_cpu


def measure_covered(server, program: Path, folder: Path, seconds: float):
    """(program's processor s/s shown, covered; X server's s/s covered), paced at 60."""
    log = folder / "frames.log"
    log.unlink(missing_ok=True)
    x = xlib.Connection(server.name)
    window = x.make_window(*SIZE)
    env = dict(os.environ, DISPLAY=server.name, HOME=str(folder),
               XDG_CONFIG_HOME=str(folder / "config"), SPIRELLE_FRAME_LOG=str(log),
               SPIRELLE_WARM_FRAMES=str(WARM_FRAMES))
    env.pop("XSCREENSAVER_WINDOW", None)
    env.pop("SPIRELLE_PUSH", None)
    proc = subprocess.Popen([str(program), "--window-id", hex(window)], env=env,
                                stdin=subprocess.DEVNULL, start_new_session=True)

    def over(span):
        t0, cpu0, x0 = time.monotonic(), cpu_seconds(proc.pid), cpu_seconds(server.pid)
        time.sleep(span)
        took = time.monotonic() - t0
        return (cpu_seconds(proc.pid) - cpu0) / took, (cpu_seconds(server.pid) - x0) / took

    try:
        # written once the warm frames are drawn
        wait_for_warm_frames(log, proc, 60, "spirelle did not draw its warm frames")
        time.sleep(WARM_UP)
        shown, _ = over(seconds)
        cover = x.make_window(*SIZE)
        time.sleep(WARM_UP)
        covered, x_covered = over(seconds)
        x.destroy(cover)
        proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=5)
    finally:
        procs.kill_pid(proc.pid)
        x.close()
    return shown, covered, x_covered


def main() -> int:
    seconds = seconds_per_run()
    program = built_program()
    if program is None:
        return 1
    with tempfile.TemporaryDirectory(prefix="spirelle-x11-bench-") as tmp:
        folder = Path(tmp)
        server = XServer(Display([SIZE]), folder / "xvfb.log")
        try:
            r = {(push, pace): measure(server, program, folder, seconds,
                                       [] if pace == "paced" else ["--delay", "0"], push)
                 for push in ("changed", "whole") for pace in ("paced", "unpaced")}
            shown, covered, x_covered = measure_covered(server, program, folder, seconds)
        finally:
            server.stop()

    print(f"Linux program on Xvfb, {SIZE[0]}x{SIZE[1]}x24, default settings, MIT-SHM, "
          f"{seconds:g} s per run from frame {WARM_FRAMES} on")
    for push, label in (("changed", "changed box "), ("whole", "whole frame ")):
        fps, cpu, x_cpu = r[(push, "paced")]
        print(f"  paced 60, {label} push    {cpu:6.3f} processor s/s  (X server {x_cpu:.3f})"
              f"  at {fps:.1f} frames/s")
    for push, label in (("changed", "changed box "), ("whole", "whole frame ")):
        fps, cpu, x_cpu = r[(push, "unpaced")]
        print(f"  unpaced, {label} push  {fps:8.1f} frames/s        ({cpu:.2f} core, X server "
              f"{x_cpu:.2f})")
    print(f"  changed / whole processor time at 60  "
          f"{r[('changed', 'paced')][1] / max(r[('whole', 'paced')][1], 1e-9):6.2f}"
          f"   (with the X server: "
          f"{sum(r[('changed', 'paced')][1:]) / max(sum(r[('whole', 'paced')][1:]), 1e-9):.2f})")
    print(f"  paced 60, a window of the screen's size: shown {shown:6.3f} processor s/s, "
          f"covered {covered:6.3f}  (X server {x_covered:.3f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
