#!/usr/bin/env python3
"""Benchmark of the Linux program on Wayland beside the same program on X11, default
settings, paced at 60 frames/s, in the steady state (from frame 3000 on), at 1920x1080 and
3840x2160: the processor seconds per second of the saver way on a headless sway (the
pixman renderer, one output of that size) with sway's own beside it, and of `spirelle
--root` on an Xvfb of the same size with the X server's; then a window of its own on a
workspace sway does not show (no frame callbacks). A benchmark, not a test: nothing here
passes or fails on a time.

    python3 tests/bench/wayland_bench.py [seconds per run, default 5]

SPIRELLE_HOST_DIR (default build/host) names the build.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests"))
sys.path.insert(0, str(REPO / "tests" / "wayland"))
from lib import procs  # noqa: E402
from lib.bench import (built_program, cpu_seconds, frames_per_second,  # noqa: E402
                       seconds_per_run, wait_for_warm_frames)
from lib.xserver import Display, XServer  # noqa: E402
import wayland_harness  # noqa: E402

SIZES = ((1920, 1080), (3840, 2160))
WARM_FRAMES = 3000
WARM_UP = 1.0
STEADY_AFTER = 1  # the frame rate is counted from then on, past the start


def measure(program: Path, args, env: dict, folder: Path, server_pid: int, seconds: float):
    """(frames/s, program's processor s/s, the display server's processor s/s)."""
    log = folder / "frames.log"
    log.unlink(missing_ok=True)
    env = dict(env, HOME=str(folder), XDG_CONFIG_HOME=str(folder / "config"),
               SPIRELLE_FRAME_LOG=str(log), SPIRELLE_WARM_FRAMES=str(WARM_FRAMES),
               SPIRELLE_STEADY_AFTER=str(STEADY_AFTER))
    proc = subprocess.Popen([str(program), *args], env=env, stdin=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        # written once the warm frames are drawn
        wait_for_warm_frames(log, proc, 120,
                             f"spirelle {' '.join(args)} did not draw its warm frames")
        time.sleep(WARM_UP)
        t0, cpu0, s0 = time.monotonic(), cpu_seconds(proc.pid), cpu_seconds(server_pid)
        time.sleep(seconds)
        span = time.monotonic() - t0
        cpu = (cpu_seconds(proc.pid) - cpu0) / span
        server = (cpu_seconds(server_pid) - s0) / span
        proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=5)
    finally:
        procs.kill_pid(proc.pid)
    fps = frames_per_second(log)
    return fps, cpu, server


def clean_env() -> dict:
    return {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW", "SPIRELLE_PUSH")}


def on_sway(program: Path, size, folder: Path, seconds: float, hidden: bool):
    run = folder / f"sway-{size[0]}x{size[1]}{'-hidden' if hidden else ''}"
    run.mkdir()
    run.chmod(0o755)
    sway = wayland_harness.Sway(run, [f"output HEADLESS-1 resolution {size[0]}x{size[1]} "
                                      "position 0 0"], 1)
    try:
        env = dict(clean_env(), **sway.env())
        if not hidden:
            return measure(program, ["--wayland"], env, run, sway.proc.pid, seconds)
        # A window of its own, then a workspace that does not show it.
        log = run / "frames.log"
        proc = subprocess.Popen([str(program), "--window"], env=dict(
            env, HOME=str(run), XDG_CONFIG_HOME=str(run / "config"),
            SPIRELLE_FRAME_LOG=str(log)), stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            time.sleep(2)
            sway.msg("workspace", "2")
            time.sleep(WARM_UP)
            t0, cpu0, s0 = time.monotonic(), cpu_seconds(proc.pid), cpu_seconds(sway.proc.pid)
            time.sleep(seconds)
            span = time.monotonic() - t0
            return (0.0, (cpu_seconds(proc.pid) - cpu0) / span,
                    (cpu_seconds(sway.proc.pid) - s0) / span)
        finally:
            procs.kill_pid(proc.pid)
    finally:
        sway.stop()


def on_xvfb(program: Path, size, folder: Path, seconds: float):
    run = folder / f"xvfb-{size[0]}x{size[1]}"
    run.mkdir()
    server = XServer(Display([size]), run / "xvfb.log")
    try:
        return measure(program, ["--root"], dict(clean_env(), DISPLAY=server.name), run,
                       server.pid, seconds)
    finally:
        server.stop()


def main() -> int:
    seconds = seconds_per_run()
    program = built_program()
    if program is None:
        return 1
    if not shutil.which("sway"):
        print("sway is not installed: no Wayland figures", file=sys.stderr)
        return 1
    folder = Path(tempfile.mkdtemp(prefix="spirelle-wayland-bench-"))
    folder.chmod(0o755)
    try:
        rows = []
        for size in SIZES:
            rows.append((size, on_sway(program, size, folder, seconds, hidden=False),
                         on_xvfb(program, size, folder, seconds)))
        hidden = on_sway(program, SIZES[0], folder, seconds, hidden=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    print(f"Linux program, Wayland (sway 1.7 headless, pixman) beside X11 (Xvfb, MIT-SHM), "
          f"default settings, paced at 60, {seconds:g} s per run from frame {WARM_FRAMES} on")
    for (w, h), (wfps, wcpu, sway_cpu), (xfps, xcpu, x_cpu) in rows:
        ratio = wcpu / xcpu if xcpu > 0 else float("nan")
        # With its display server: sway paints what the X server copies, and the
        # program on Wayland brings a held buffer up to date where X11's server copies.
        both = (wcpu + sway_cpu) / (xcpu + x_cpu) if xcpu + x_cpu > 0 else float("nan")
        print(f"  {w}x{h}: Wayland {wcpu:6.3f} processor s/s (sway {sway_cpu:.3f}) at "
              f"{wfps:.1f} frames/s;  X11 {xcpu:6.3f} (X server {x_cpu:.3f}) at "
              f"{xfps:.1f} frames/s;  Wayland / X11 {ratio:.2f} (with the server {both:.2f})")
    print(f"  a window on a workspace not shown: {hidden[1]:.3f} processor s/s "
          f"(sway {hidden[2]:.3f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
