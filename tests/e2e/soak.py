#!/usr/bin/env python3
"""The soak: the real Spirelle.scr, unpaced (ﾌﾚｰﾑﾚｰﾄ=0), under Wine on the harness's own
Xvfb, for a given number of frames (default 100 000). Prints its resident memory after
the first thousand frames and at the end, its peak, and its GDI and USER object counts
at both points (gui_resources.exe; when Wine does not report them it says so). Fails
when the resident memory at the end is more than the settling allowance above the one
after the first thousand frames.

The saver is started with SPIRELLE_FRAMES: at that count it stops drawing and writes its
frame log (SPIRELLE_FRAME_LOG), which tells the soak that the frames are drawn. A short run
first gives the rate, so that the long run knows when its thousandth frame is drawn.

When build/host/spirelle (the X11 program) exists, it gets the same treatment on the same
display: the same number of frames on the root window with --delay 0 --frames N.

    python3 tests/e2e/soak.py [--frames N] [--settle-mb M] [--draw gdi|bitmap|raster]

--draw picks the drawing way through SPIRELLE_DRAW (default: the saver's own choice).
"""

from __future__ import annotations

import argparse
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import harness  # noqa: E402
from lib import runner  # noqa: E402
from lib.settings import ini  # noqa: E402
from test_saver import TITLE  # noqa: E402
from test_pacing import read_log  # noqa: E402

SAMPLE_SECONDS = 1.0
LINUX_LIMIT_SECONDS = 1800  # a bound on the Linux run, far beyond 100 000 frames


def rss_kb(pid: int) -> tuple[int, int] | None:
    """VmRSS and VmHWM of a live process, in KiB."""
    try:
        text = Path(f"/proc/{pid}/status").read_text()
    except OSError:
        return None
    values = dict(line.split(":", 1) for line in text.splitlines() if ":" in line)
    try:
        return int(values["VmRSS"].split()[0]), int(values["VmHWM"].split()[0])
    except (KeyError, ValueError):
        return None


def mb(kb: int) -> str:
    return f"{kb / 1024:.1f} MiB"


class Soak:
    def __init__(self, session: harness.Session, folder: Path):
        self.session = session
        self.folder = folder
        self.folder.mkdir(parents=True, exist_ok=True)
        scr = harness.build_dir() / "Spirelle.scr"
        if not scr.exists():
            raise SystemExit(f"{scr} is not built (cmake --build --preset win64)")
        self.scr = self.folder / "Spirelle.scr"
        self.scr.write_bytes(scr.read_bytes())
        (self.folder / "Spirelle.ini").write_bytes(ini(Frame_Rate=0))

    def gdi(self) -> str:
        """The saver's GDI and USER object counts as the probe prints them."""
        probe = harness.build_dir() / "gui_resources.exe"
        if not probe.exists():
            return "gui_resources.exe not built"
        log = self.folder / "gui_resources.out"
        log.unlink(missing_ok=True)
        proc = self.session.wine(probe, cwd=self.folder, log=log)
        try:
            proc.wait(30)
        except AssertionError:
            proc.kill()
            return "the probe did not answer"
        lines = proc.output().splitlines()
        own = next((l for l in lines if l.startswith("self gdi")), "")
        saver = [l for l in lines if l.startswith("pid ")]
        if own.split()[-1:] == ["0"]:
            return "not reported by Wine (GetGuiResources gives 0 even for the probe's brushes)"
        return "; ".join(saver) or "no Spirelle.scr process seen"

    def run(self, name: str, frames: int, max_seconds: float, probe_at: float | None = None):
        """Runs the saver for `frames` frames (SPIRELLE_FRAMES: at the count it stops
        drawing and writes its frame log), or until `max_seconds` have gone by, sampling
        its memory. Returns the frame log, the samples (seconds, rss, hwm, processor
        seconds) and the probe's answers `probe_at` seconds in and at the end."""
        log_path = self.folder / f"{name}.log"
        log_path.unlink(missing_ok=True)
        os.environ["SPIRELLE_FRAME_LOG"] = harness.windows_path(log_path)
        os.environ["SPIRELLE_FRAMES"] = str(frames)
        try:
            proc = self.session.wine(self.scr, "/s", cwd=self.folder)
        finally:
            os.environ.pop("SPIRELLE_FRAME_LOG")
            os.environ.pop("SPIRELLE_FRAMES")
        try:
            window = self.session.wait_window(TITLE, timeout=30)
            began, cpu0 = time.monotonic(), proc.cpu_seconds()
            samples, probes = [], {}

            def sample() -> None:
                memory = rss_kb(proc.pid)
                if memory:
                    samples.append((time.monotonic() - began, *memory,
                                    proc.cpu_seconds() - cpu0))

            def at_count() -> bool:
                try:
                    return "\nfield " in log_path.read_text()
                except OSError:
                    return False

            while True:
                if not proc.alive():
                    raise SystemExit(f"Spirelle.scr ended by itself after "
                                     f"{time.monotonic() - began:.0f} s "
                                     f"(exit {proc.popen.returncode})")
                sample()
                if (probe_at is not None and "early" not in probes
                        and time.monotonic() - began >= probe_at):
                    probes["early"] = (time.monotonic() - began, self.gdi())
                if at_count() or time.monotonic() - began >= max_seconds:
                    break
                time.sleep(SAMPLE_SECONDS)
            if probe_at is not None:
                probes["end"] = (time.monotonic() - began, self.gdi())
            sample()
            self.session.key("space", window=window)
            proc.wait(10)
        finally:
            proc.kill()
        return read_log(log_path), samples, probes


def soak_windows(session: harness.Session, frames: int, settle_kb: int,
                 draw: str | None) -> tuple[bool, float]:
    if draw:
        os.environ["SPIRELLE_DRAW"] = draw
    soak = Soak(session, harness.e2e_dir() / "soak")
    # A short run gives the rate, so that the long one knows when its thousandth frame
    # is drawn and how long is far too long.
    values, samples, _ = soak.run("calibration", 2000, 60.0)
    drawn, took = int(values["frames"][0]), float(values["seconds"][0])
    rate = drawn / took
    print(f"[soak] Spirelle.scr unpaced, drawn by '{values['way'][0]}' on "
          f"{' x '.join(values['field'][2:])}: about {rate:.0f} frames/s at the start",
          flush=True)

    values, samples, probes = soak.run("soak", frames, max(600.0, 10 * frames / rate),
                                       probe_at=1000 / rate)
    drawn, took = int(values["frames"][0]), float(values["seconds"][0])
    rate = drawn / took
    # The first sample from the thousandth frame on, at the rate the long run really had.
    early = next((s for s in samples if s[0] * rate >= 1000), samples[-1])
    end = samples[-1]
    growth = end[1] - early[1]
    print(f"[soak] {drawn} frames in {took:.0f} s ({rate:.0f} frames/s, "
          f"{drawn / end[3]:.0f} a processor second)")
    print(f"[soak] resident memory after {early[0] * rate:.0f} frames: {mb(early[1])}; "
          f"at the end: {mb(end[1])} ({growth:+d} KiB); peak {mb(max(s[2] for s in samples))}")
    later = [s[1] for s in samples if s[0] >= took / 2]
    if later:
        print(f"[soak] second half of the run: {mb(min(later))} to {mb(max(later))}")
    for when, (at, answer) in probes.items():
        print(f"[soak] GDI objects ({when}, {at:.0f} s): {answer}")
    ok = True
    if drawn < frames:
        print(f"[soak] FAIL: only {drawn} of {frames} frames were drawn")
        ok = False
    if growth > settle_kb:
        print(f"[soak] FAIL: resident memory grew by {growth} KiB, more than the "
              f"{settle_kb} KiB of settling allowed")
        ok = False
    return ok, took


def cpu_ticks(pid: int) -> int | None:
    """User and system time of a live process, in clock ticks."""
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None
    return int(fields[11]) + int(fields[12])


def soak_linux(session: harness.Session, frames: int, settle_kb: int) -> bool:
    """The X11 program on the same display: the same number of frames, unpaced, on the
    root window. With --frames it stops drawing at the count and then only waits for
    events, so its processor time standing still for two samples says it is done."""
    program = harness.REPO / "build" / "host" / "spirelle"
    if not program.exists():
        print(f"[soak] {program.relative_to(harness.REPO)} is not built: no Linux soak")
        return True
    log_path = harness.e2e_dir() / "soak" / "linux.log"
    log_path.parent.mkdir(parents=True, exist_ok=True)
    log_path.unlink(missing_ok=True)
    env = dict(session.env, SPIRELLE_FRAME_LOG=str(log_path))
    proc = subprocess.Popen([str(program), "--root", "--delay", "0", "--frames", str(frames)],
                            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.STDOUT, start_new_session=True)
    samples = []  # (seconds, rss, hwm)
    try:
        began = time.monotonic()
        last_ticks, still = None, 0
        while time.monotonic() - began < LINUX_LIMIT_SECONDS and proc.poll() is None:
            sample, ticks = rss_kb(proc.pid), cpu_ticks(proc.pid)
            if sample:
                samples.append((time.monotonic() - began, *sample))
            still = still + 1 if ticks is not None and ticks == last_ticks else 0
            last_ticks = ticks
            if still >= 2:
                break
            time.sleep(SAMPLE_SECONDS)
        if proc.poll() is not None:
            print(f"[soak] spirelle ended by itself (exit {proc.returncode})")
            return False
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            pass
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait(5)
    if len(samples) < 3:
        print("[soak] spirelle: too few memory samples")
        return False
    log = read_log(log_path) if log_path.exists() else {}
    drawn = int(log.get("frames", ["0"])[0])
    seconds = float(log.get("seconds", ["0"])[0]) or samples[-1][0]
    # The first sample after about a thousand frames, at the run's own rate.
    early_at = 1000 * seconds / max(drawn, 1)
    early = next((s for s in samples if s[0] >= early_at), samples[1])
    end = samples[-1]
    growth = end[1] - early[1]
    print(f"[soak] spirelle --root --delay 0: {drawn} frames in {seconds:.0f} s "
          f"({drawn / max(seconds, 1e-9):.0f} frames/s); resident memory after "
          f"{early[0]:.1f} s: {mb(early[1])}, at the end: {mb(end[1])} ({growth:+d} KiB), "
          f"peak {mb(end[2])}")
    ok = True
    if drawn < frames:
        print(f"[soak] FAIL: spirelle drew {drawn} of {frames} frames")
        ok = False
    if growth > settle_kb:
        print(f"[soak] FAIL: spirelle's resident memory grew by {growth} KiB")
        ok = False
    return ok


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--frames", type=int, default=100_000)
    parser.add_argument("--settle-mb", type=float, default=4.0,
                        help="growth of resident memory allowed after the first 1000 frames")
    parser.add_argument("--draw", choices=("gdi", "bitmap", "raster"),
                        help="the drawing way (SPIRELLE_DRAW)")
    args = parser.parse_args()
    settle_kb = int(args.settle_mb * 1024)
    runner.end_on_sigterm()
    session = harness.session()
    try:
        ok, _ = soak_windows(session, args.frames, settle_kb, args.draw)
        ok = soak_linux(session, args.frames, settle_kb) and ok
    finally:
        harness.close_session()
    print("soak: passed" if ok else "soak: FAILED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
