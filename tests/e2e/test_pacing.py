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


class MultiMonitorTest(harness.TestCase):
    """Two screens side by side through the harness (its prefix has Wine take the monitors
    from Xinerama, not XRandR)."""
    display = harness.Display(screens=[(1920, 1080), (1280, 1024)], xinerama=True)

    def test_window_covers_the_virtual_screen_and_the_field_sits_on_the_primary(self):
        log = Frame_Log(self, "monitors")
        scr = log.start(self, "/s", ini_bytes=ini(Background=0x008000))
        window = self.wait_window(TITLE)
        time.sleep(1.0)
        geometry = self.session.window_geometry(window)
        self.session.key("space", window=window)
        self.assert_exits(scr, within=2, code=0)
        values = log.read()
        print(f"\n[monitors] {values['monitors'][0]} monitors, window {values['window']}, "
              f"field {values['field']}, X window {geometry}", file=sys.stderr)
        self.assertEqual(values["monitors"], ["2"])
        left, top, width, height = map(int, values["window"])
        self.assertEqual((left, top, width, height), geometry, "the window is the virtual screen")
        # The field is the primary monitor's (the first screen's) size.
        self.assertEqual(values["field"][2:], ["1920", "1080"])
        self.assertGreaterEqual(width, 1920)
        self.assertGreaterEqual(height, 1080)

    def test_rings_stay_on_the_primary_monitor_whichever_way_they_are_drawn(self):
        # White rings at the top speed reach well past the primary monitor's right edge
        # (centre 960, edge limit 1371, radius up to 685); the second monitor, 1920 on,
        # must show the background alone.
        settings = ini(From=0xFFFFFF, To=0xFFFFFF, Background=0x008000, Wave_Len=500,
                       Tube_Count=500)
        for way in ("raster", "bitmap", "gdi"):
            with self.subTest(way=way):
                os.environ["SPIRELLE_DRAW"] = way
                try:
                    scr = self.start_scr("/s", ini=settings)
                finally:
                    os.environ.pop("SPIRELLE_DRAW")
                window = self.wait_window(TITLE)
                time.sleep(2.0)
                shot = self.session.screenshot()
                self.session.key("space", window=window)
                self.assert_exits(scr, within=2, code=0)
                primary = shot.crop(0, 0, 1920, 1080)
                self.assertGreater(primary.count((255, 255, 255)), 10000, "rings are drawn")
                other = shot.crop(1920, 0, 1280, 1024)
                self.assertEqual(other.colours(), {(0, 128, 0): 1280 * 1024},
                                 "the second monitor shows the background only")


if __name__ == "__main__":
    unittest.main()
