"""The saver while the display changes under it, under Wine: a change of resolution (a
nested Xephyr whose screen RandR resizes, with Wine taking its monitor from RandR), the
monitors listed anew with every field kept, and the display's power going off and on
(SPIRELLE_DISPLAY_EVENTS: the window sends itself the system's notifications, which
take the same path as the real ones)."""

import time
import unittest

import harness
import test_monitors
from lib.pictures import Image, palette, rgb
from lib.settings import ini
from test_pacing import read_log
from test_saver import TITLE

FROM, TO, BACK = 0x30C0FF, 0xFF2010, 0x004000
LAYOUTS = {"each": 0, "across": 1, "primary": 2}


def settings(**more) -> bytes:
    return ini(From=FROM, To=TO, Background=BACK, Wave_Len=500, Tube_Count=500, **more)


class Display_Run(harness.TestCase):
    timeout = 240

    def start_logged(self, name, ini_bytes, **env):
        log = self.folder / f"{name}.log"
        scr = self.start_scr("/s", ini=ini_bytes,
                             env=dict(env, SPIRELLE_FRAME_LOG=harness.windows_path(log)))
        return scr, log, self.wait_window(TITLE)

    def end(self, scr, window, log) -> dict:
        """Ends the saver with a key, as a user does, and reads its frame log."""
        self.session.key("space", window=window)
        self.assert_exits(scr, within=5, code=0)
        return read_log(log)

    def wait_picture(self, still: bool, what: str, within: float = 30) -> Image:
        """Screenshots 0.3 s apart until two in a row with rings on them (not of one colour,
        as the window is before its first frame) are the same (still: nothing is presented)
        or differ (frames are drawn). The saver's planned events count from its first
        frame, not from its window showing: a test waits for what they do."""
        deadline = time.monotonic() + within
        last = self.session.screenshot()
        while True:
            time.sleep(0.3)
            shot = self.session.screenshot()
            one_colour = shot.data == shot.data[:3] * (shot.width * shot.height)
            if not one_colour and (shot.data == last.data) == still:
                return shot
            self.assertLess(time.monotonic(), deadline, what)
            last = shot

    def assert_rings(self, part: Image, what):
        colours = part.colours()
        strays = {c: n for c, n in colours.items()
                  if c not in palette(FROM, TO, 500) | {rgb(BACK)}}
        self.assertEqual(strays, {}, f"{what}: colours that are neither background nor palette")
        self.assertGreater(part.width * part.height - colours.get(rgb(BACK), 0),
                           part.width * part.height // 20, f"{what}: rings are drawn")


class ResolutionChangeTest(Display_Run):
    """One 1920x1080 screen whose resolution a program sets to 1280x1024 while the saver
    runs, as a user does in the display settings."""
    display = harness.Display(screens=[(1920, 1080)], resizable=True)

    def set_mode(self, width, height):
        out = self.wait_output(self.start_program("display_mode", str(width), str(height)))
        if out.strip() != "0":
            self.skipTest(f"Wine could not set the resolution {width}x{height} ({out.strip()})")

    def wait_size(self, window, size, within=10):
        deadline = time.monotonic() + within
        while self.session.window_geometry(window)[2:] != size:
            self.assertLess(time.monotonic(), deadline,
                            f"the window never took the new screen's size {size}")
            time.sleep(0.2)

    def test_the_window_covers_the_new_screen_and_its_field_draws_there_in_every_layout(self):
        for name, value in LAYOUTS.items():
            with self.subTest(layout=name):
                self.set_mode(1920, 1080)
                scr, log, window = self.start_logged(
                    name, settings(Frame_Rate=0, Monitor_Layout=value))
                time.sleep(1)
                try:
                    self.set_mode(1280, 1024)
                    self.wait_size(window, (1280, 1024))
                    time.sleep(1.5)
                    shot = self.session.screenshot()
                    self.assertEqual((shot.width, shot.height), (1280, 1024))
                    self.assert_rings(shot, f"the new screen, {name}")
                    values = self.end(scr, window, log)
                finally:
                    self.set_mode(1920, 1080)
                self.assertEqual(values["layout"], [name])
                self.assertEqual(values["monitors"], ["1"])
                self.assertEqual(values["window"], ["0", "0", "1280", "1024"])
                self.assertEqual(values["fields"], ["1"])
                self.assertEqual(values["field_1"], ["0", "0", "1280", "1024"])
                self.assertGreaterEqual(int(values["layout_changes"][0]), 1)


class MonitorsListedAnewTest(test_monitors.Monitors):
    """Two monitors listed anew while the saver draws (as a WM_DISPLAYCHANGE that changed
    nothing): every field goes on, its rings and its picture as they were."""
    display = test_monitors.TwoMonitorsTest.display
    PRIMARY, OTHER = test_monitors.TwoMonitorsTest.PRIMARY, test_monitors.TwoMonitorsTest.OTHER

    def test_kept_fields_draw_on_as_if_nothing_had_changed(self):
        # Paced, so that the change comes halfway through the frames.
        ini_bytes = settings(Frame_Rate=60)
        primary = self.render(1920, 1080, ini_bytes, also=[(1280, 1024)])
        for way in ("raster", "bitmap"):
            with self.subTest(way=way):
                log = self.folder / f"{way}.log"
                scr = self.start_scr("/s", ini=ini_bytes, env=dict(
                    SPIRELLE_DRAW=way, SPIRELLE_FRAMES=str(test_monitors.FRAMES),
                    SPIRELLE_DISPLAY_EVENTS="display@1000",
                    SPIRELLE_FRAME_LOG=harness.windows_path(log)))
                window = self.wait_window(TITLE)
                self.wait_frame_log(scr, log, way)
                shot = self.session.screenshot()
                self.session.key("space", window=window)
                self.assert_exits(scr, within=5, code=0)
                values = read_log(log)
                self.assertEqual(values["layout_changes"], ["1"],
                                 "the monitors were listed anew before the frame limit")
                self.assertEqual(self.monitor_fields(values), [self.PRIMARY, self.OTHER])
                self.assert_same(shot.crop(*self.PRIMARY), primary, f"primary-{way}")
                self.assert_rings(shot.crop(*self.OTHER), f"second monitor, {way}")


class DisplayPowerTest(Display_Run):
    """The display's power notification: nothing presented while it is off, input taken
    all the same, and the whole picture copied again when it comes back."""

    def test_nothing_is_presented_while_off_and_a_full_frame_follows_when_on(self):
        scr, log, window = self.start_logged("off-on", settings(),
                                             SPIRELLE_DISPLAY_EVENTS="off@500,on@6000")
        self.wait_picture(True, "the picture stays as it was while off")
        self.assertTrue(scr.alive())
        self.wait_picture(False, "frames are drawn again once on")
        values = self.end(scr, window, log)
        self.assertEqual(values["display_offs"], ["1"])
        self.assertEqual(values["frames_while_off"], ["0"])
        self.assertEqual(values["full_frames"], ["1"])
        self.assertGreater(int(values["frames_since_on"][0]), 0, "frames again once on")
        self.assertGreater(int(values["frames"][0]), int(values["frames_since_on"][0]),
                           "frames before the display went off")

    def test_a_key_ends_the_saver_while_the_display_is_off(self):
        scr, log, window = self.start_logged("off-key", settings(),
                                             SPIRELLE_DISPLAY_EVENTS="off@300")
        self.wait_picture(True, "the picture stays as it was while off")
        values = self.end(scr, window, log)
        self.assertEqual(values["display_offs"], ["1"])
        self.assertEqual(values["frames_while_off"], ["0"])
        self.assertEqual(values["frames_since_on"], ["0"])
        self.assertEqual(values["full_frames"], ["0"])

    def test_the_saver_is_aware_of_each_monitors_dpi(self):
        # The manifest's per-monitor v2, or per-monitor where the system knows no v2 (Wine
        # 8 takes that one from the manifest's list): the window is in physical pixels.
        scr, log, window = self.start_logged("dpi", settings())
        time.sleep(0.5)
        values = self.end(scr, window, log)
        self.assertIn(values["dpi_awareness"][0], ("per_monitor_v2", "per_monitor"))
        self.assertEqual(values["window"], ["0", "0", "1920", "1080"])

    def test_waking_from_sleep_lists_the_monitors_and_shows_a_full_frame(self):
        scr, log, window = self.start_logged("woke", settings(),
                                             SPIRELLE_DISPLAY_EVENTS="off@300,woke@6000")
        self.wait_picture(True, "the picture stays as it was while off")
        self.wait_picture(False, "frames are drawn again after the wake")
        values = self.end(scr, window, log)
        self.assertEqual(values["frames_while_off"], ["0"])
        self.assertEqual(values["full_frames"], ["1"])
        self.assertEqual(values["layout_changes"], ["1"])
        self.assertEqual(values["window"], ["0", "0", "1920", "1080"])
        self.assertGreater(int(values["frames_since_on"][0]), 0)


if __name__ == "__main__":
    unittest.main()
