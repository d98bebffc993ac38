#!/usr/bin/env python3
"""Benchmark of the preview pane under Wine/Xvfb, default settings: the processor seconds
per second of `Spirelle.scr /p` in the steady state, beside the frames per second it made
(paced at 30), in a host pane (tests/e2e/win32/preview_host.cpp) of each of the three
sizes of the display control panel (100 %, 150 % and 200 %). A benchmark, not a test:
nothing here passes or fails on a time.

    python3 tests/bench/preview_bench.py [seconds measured per size, default 5]

SPIRELLE_BUILD_DIR (default build/win64) names the build; SPIRELLE_BENCH_PREVIEW_WARM_UP
(default 3) the seconds before measuring starts.
"""

import os
import signal
import sys
import time
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "e2e"))
sys.path.insert(0, str(REPO / "tests"))
os.environ.setdefault("SPIRELLE_BUILD_DIR", str(REPO / "build" / "win64"))
import harness  # noqa: E402
from lib import runner  # noqa: E402
from lib.settings import ini  # noqa: E402

runner.end_on_sigterm()  # a stopped benchmark still ends what it started

SECONDS = float(sys.argv[1]) if len(sys.argv) > 1 else 5.0
WARM_UP = float(os.environ.get("SPIRELLE_BENCH_PREVIEW_WARM_UP", "3"))
PANES = ((152, 112), (228, 168), (304, 224))


def lines_of(text: str) -> dict:
    return {k: v for k, *v in (line.split() for line in text.splitlines() if line.strip())}


class PreviewBench(harness.TestCase):
    timeout = 300
    results = {}

    def measure(self, width, height):
        host = self.start_program("preview_host", str(width), str(height), "--host-only")
        deadline = time.monotonic() + 15
        while "host" not in lines_of(host.output()):
            self.assertLess(time.monotonic(), deadline, "preview_host printed no handle")
            time.sleep(0.05)
        log = self.folder / f"frames-{width}x{height}.log"
        scr = self.start_scr("/p", lines_of(host.output())["host"][0], ini=ini(),
                             env=dict(SPIRELLE_FRAME_LOG=harness.windows_path(log),
                                      SPIRELLE_STEADY_AFTER=str(max(1, int(WARM_UP)))))
        while "child" not in lines_of(host.output()):
            self.assertLess(time.monotonic(), deadline, "no pane appeared in the host")
            self.assertTrue(scr.alive(), "the preview ended before its pane appeared")
            time.sleep(0.05)
        time.sleep(WARM_UP + 0.2)
        cpu0, t0 = scr.cpu_seconds(), time.monotonic()
        time.sleep(SECONDS)
        cpu = (scr.cpu_seconds() - cpu0) / (time.monotonic() - t0)
        os.kill(host.pid, signal.SIGKILL)  # the pane ends with its host
        host.popen.wait(timeout=5)
        scr.wait(10)
        values = lines_of(log.read_text())
        fps = int(values["steady_frames"][0]) / float(values["steady_seconds"][0])
        self.results[(width, height)] = (cpu, fps, values["way"][0])

    def test_bench(self):
        for width, height in PANES:
            self.measure(width, height)


outcome = unittest.TextTestRunner(stream=open(os.devnull, "w")).run(
    unittest.TestSuite([PreviewBench("test_bench")]))
if not outcome.wasSuccessful():
    for _, trace in outcome.errors + outcome.failures:
        print(trace, file=sys.stderr)
    sys.exit(1)

print(f"Preview pane under Wine/Xvfb, default settings, paced at 30 frames/s, steady state "
      f"({SECONDS:g} s measured from {WARM_UP:g} s in)")
print("  " + "   ".join(f"{w}x{h}: {cpu:.4f} proc. s/s at {fps:.1f} frames/s ({way})"
                        for (w, h), (cpu, fps, way) in PreviewBench.results.items()))
