"""Frame pacing and multi-monitor cover of the saver window under Wine.

The saver writes what its frame loop did into the file SPIRELLE_FRAME_LOG names:
frames, seconds from the first frame to the exit, seconds spent waiting for the next
frame time, the drawing way, the monitors and the window and field geometry. Processor
use is printed, never asserted: speed belongs to scripts/bench."""

import os
import sys
import time
import unittest

import harness
from lib.settings import ini
from test_saver import TITLE

PACED_SECONDS = 5.0


def read_log(path) -> dict:
    values = {}
    for line in path.read_text().splitlines():
        key, *rest = line.split()
        values[key] = rest
    return values


class Frame_Log:
    """Points SPIRELLE_FRAME_LOG at a file of the test's folder while a saver starts."""

    def __init__(self, test: harness.TestCase, name: str):
        self.path = test.folder / f"{name}.log"

    def start(self, test, *args, ini_bytes):
        saved = os.environ.get("SPIRELLE_FRAME_LOG")
        os.environ["SPIRELLE_FRAME_LOG"] = harness.windows_path(self.path)
        try:
            return test.start_scr(*args, ini=ini_bytes)
        finally:
            if saved is None:
                os.environ.pop("SPIRELLE_FRAME_LOG")
            else:
                os.environ["SPIRELLE_FRAME_LOG"] = saved

    def read(self) -> dict:
        return read_log(self.path)


class PacingTest(harness.TestCase):
    def run_saver(self, name, settings: bytes, seconds=PACED_SECONDS):
        log = Frame_Log(self, name)
        scr = log.start(self, "/s", ini_bytes=settings)
        window = self.wait_window(TITLE)
        time.sleep(0.5)
        cpu0, t0 = scr.cpu_seconds(), time.monotonic()
        time.sleep(seconds)
        cpu = (scr.cpu_seconds() - cpu0) / (time.monotonic() - t0)
        self.session.key("space", window=window)
        self.assert_exits(scr, within=2, code=0)
        values = log.read()
        frames, elapsed = int(values["frames"][0]), float(values["seconds"][0])
        waited = float(values["waited"][0])
        print(f"\n[pacing] {name}: {frames / elapsed:.1f} frames/s, processor {cpu:.2f} of a core, "
              f"waited {waited / elapsed:.0%} of the time", file=sys.stderr)
        return frames, elapsed, waited

    def test_default_rate_is_sixty_frames_a_second_with_waits_between(self):
        frames, elapsed, waited = self.run_saver("default", ini())
        # Never faster than the grid allows (one frame of slack at either end), and
        # not some lower rate either: a wait stretched to a coarse timer tick would
        # give about 30.
        self.assertLessEqual(frames, 60 * elapsed + 2)
        self.assertGreater(frames, 45 * elapsed, "the default is sixty, not a lower rate")
        self.assertGreater(waited, 0.0, "a paced loop waits for the frame time")

    def test_a_set_rate_is_kept(self):
        frames, elapsed, _ = self.run_saver("rate 20", ini(Frame_Rate=20), seconds=3)
        self.assertLessEqual(frames, 20 * elapsed + 2)
        self.assertGreater(frames, 10 * elapsed, "frames keep coming at a low rate")

    def test_rate_zero_runs_unpaced(self):
        _frames, _elapsed, waited = self.run_saver("unpaced", ini(Frame_Rate=0), seconds=3)
        self.assertEqual(waited, 0.0, "an unpaced loop never waits")


if __name__ == "__main__":
    unittest.main()
