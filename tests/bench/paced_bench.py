#!/usr/bin/env python3
"""Benchmark of the paced saver under Wine, default settings (60 frames/s), in the steady
state, at 1920x1080, at 3840x2160 and on three 1920x1080 monitors (a nested Xephyr with
Xinerama): frames per second, the share of the time the saver waited for its next frame,
the saver's processor seconds per second and the X server's (with the nested Xephyr,
Xephyr's, which the saver talks to). Beside each, the plain reference program
(tests/bench/win32/reference_rings.cpp: a midpoint loop into a DIB section and one BitBlt
of each field's changed box) on the same fields, paced at 60 by a plain Sleep and unpaced.
A benchmark, not a test: nothing here passes or fails on a time.

    python3 tests/bench/paced_bench.py [seconds measured per run, default 5]

SPIRELLE_BUILD_DIR (default build/win64) names the build, SPIRELLE_BENCH_WARM_UP (default
10) the seconds before measuring starts, SPIRELLE_BENCH_LAYOUTS (default all) the layouts
to run, by the names printed (comma-separated: 1920x1080,3840x2160,3x1920x1080).
"""

import os
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "e2e"))
import harness  # noqa: E402
from lib import procs, runner  # noqa: E402
from lib.settings import ini  # noqa: E402

SECONDS = float(sys.argv[1]) if len(sys.argv) > 1 else 5.0
WARM_UP = float(os.environ.get("SPIRELLE_BENCH_WARM_UP", "10"))
TITLE = "Spirelle_Main"
FULL_HD = (1920, 1080)
# (name, display, the fields of the reference program as WxH+X+Y)
LAYOUTS = (
    ("1920x1080", harness.Display(screens=[FULL_HD]), ["1920x1080+0+0"]),
    ("3840x2160", harness.Display(screens=[(3840, 2160)]), ["3840x2160+0+0"]),
    ("3x1920x1080", harness.Display(screens=[FULL_HD] * 3, xinerama=True),
     ["1920x1080+0+0", "1920x1080+1920+0", "1920x1080+3840+0"]),
)


def cpu_seconds(pid: int) -> float:
    return procs.cpu_ticks(pid) / os.sysconf("SC_CLK_TCK")


def read_log(path: Path) -> dict:
    return {k: v for k, *v in (line.split() for line in path.read_text().splitlines())}


def measured(session, proc) -> tuple[float, float]:
    """(the program's, the X server's) processor seconds per second over SECONDS."""
    server = session.xvfb.pid
    t0, cpu0, x0 = time.monotonic(), proc.cpu_seconds(), cpu_seconds(server)
    time.sleep(SECONDS)
    span = time.monotonic() - t0
    return (proc.cpu_seconds() - cpu0) / span, (cpu_seconds(server) - x0) / span


def run_saver(session, folder: Path) -> dict:
    log = folder / "frames.log"
    folder.mkdir(parents=True, exist_ok=True)
    log.unlink(missing_ok=True)
    scr = folder / "Spirelle.scr"
    scr.write_bytes((harness.build_dir() / "Spirelle.scr").read_bytes())
    (folder / "Spirelle.ini").write_bytes(ini())
    env = dict(SPIRELLE_FRAME_LOG=harness.windows_path(log),
               SPIRELLE_STEADY_AFTER=str(int(WARM_UP)))
    proc = session.wine(scr, "/s", cwd=folder, env=env)
    try:
        window = session.wait_window(TITLE)
        time.sleep(WARM_UP + 0.5)
        cpu, x_cpu = measured(session, proc)
        session.key("space", window=window)
        proc.wait(10)
    finally:
        proc.kill()
    values = read_log(log)
    frames, seconds = int(values["steady_frames"][0]), float(values["steady_seconds"][0])
    # The steady state's wait where the log tells it, else the whole run's.
    if "steady_waited" in values:
        waited, whole = float(values["steady_waited"][0]) / seconds, False
    else:
        waited, whole = float(values["waited"][0]) / float(values["seconds"][0]), True
    # Of the whole run: how long the waits ran past their frame times, and the frames that
    # started more than a period late (a lost frame time each), where the log tells them.
    overslept = (float(values["overslept"][0]) / float(values["seconds"][0])
                 if "overslept" in values else None)
    late = int(values["late_frames"][0]) if "late_frames" in values else None
    return dict(fps=frames / seconds, waited=waited, whole_run_wait=whole, cpu=cpu,
                x_cpu=x_cpu, overslept=overslept, late=late)


def run_reference(session, folder: Path, rate: int, fields: list[str]) -> dict:
    folder.mkdir(parents=True, exist_ok=True)
    program = harness.build_dir() / "reference_rings.exe"
    out = folder / f"reference-{rate}.out"
    out.unlink(missing_ok=True)  # the harness appends to a program's output file
    proc = session.wine(program, str(WARM_UP), str(SECONDS), str(rate), *fields, cwd=folder,
                        log=out)
    try:
        time.sleep(WARM_UP + 0.5)
        cpu, x_cpu = measured(session, proc)
        proc.wait(WARM_UP + SECONDS + 60)
    finally:
        proc.kill()
    words = proc.output().split()
    return dict(fps=int(words[1]) / float(words[3]), cpu=cpu, x_cpu=x_cpu)


def main() -> int:
    runner.end_on_sigterm()  # a stopped benchmark still ends what it started
    wanted = os.environ.get("SPIRELLE_BENCH_LAYOUTS", "")
    layouts = [l for l in LAYOUTS if not wanted or l[0] in wanted.split(",")]
    runs = Path(os.environ.get("SPIRELLE_E2E_DIR", REPO / "build" / "e2e")) / "runs" / "paced_bench"
    results = []
    try:
        for name, display, fields in layouts:
            session = harness.session(display)
            saver = run_saver(session, runs / name / "saver")
            paced = run_reference(session, runs / name / "reference", 60, fields)
            unpaced = run_reference(session, runs / name / "reference", 0, fields)
            results.append((name, saver, paced, unpaced))
    finally:
        harness.close_session()

    print(f"Paced saver under Wine, default settings (60 frames/s), steady state "
          f"({SECONDS:g} s measured from {WARM_UP:g} s in); X server: the one the program "
          f"talks to")
    print(f"  {'screens':13} {'program':24} {'frames/s':>8} {'waited':>7} {'proc. s/s':>10} "
          f"{'X s/s':>6} {'overslept':>9} {'late':>5}")
    for name, saver, paced, unpaced in results:
        mark = "*" if saver["whole_run_wait"] else " "
        extra = ("" if saver["late"] is None else
                 f" {saver['overslept']:9.1%} {saver['late']:5d}")
        print(f"  {name:13} {'saver':24} {saver['fps']:8.1f} {saver['waited']:6.0%}{mark} "
              f"{saver['cpu']:10.3f} {saver['x_cpu']:6.3f}{extra}")
        print(f"  {'':13} {'reference, paced 60':24} {paced['fps']:8.1f} {'':7} "
              f"{paced['cpu']:10.3f} {paced['x_cpu']:6.3f}")
        print(f"  {'':13} {'reference, unpaced':24} {unpaced['fps']:8.1f} {'':7} "
              f"{unpaced['cpu']:10.3f} {unpaced['x_cpu']:6.3f}")
    print("  waited: of the steady state; overslept: the share of the whole run its waits ran "
          "past their frame times; late: frames of the whole run that started more than a "
          "frame time late")
    if any(s["whole_run_wait"] for _, s, _, _ in results):
        print("  * the whole run's wait, warm-up included (this build's log tells no other)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
