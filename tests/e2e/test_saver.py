"""The saver window under Wine: it covers the screen in the background colour with
rings in palette colours around the centre, and ends on the input the rules name."""

import time
import unittest

import harness
from lib.pictures import palette, rgb
from lib.settings import ini

TITLE = "Spirelle_Main"
WIDTH, HEIGHT = 1920, 1080


class SaverWindowTest(harness.TestCase):
    FROM, TO, BACK = 0x0000FF, 0xFF0000, 0x008000  # red, blue, dark green

    def test_covers_the_screen_with_palette_rings_around_the_centre(self):
        scr = self.start_scr("/s", ini=ini(From=self.FROM, To=self.TO, Background=self.BACK))
        window = self.wait_window(TITLE)
        self.assertEqual(self.session.window_geometry(window), (0, 0, WIDTH, HEIGHT))
        time.sleep(1.0)
        shot = self.session.screenshot()
        self.assertTrue(scr.alive())

        allowed = palette(self.FROM, self.TO, 255) | {rgb(self.BACK)}
        colours = shot.colours()
        strays = {c: n for c, n in colours.items() if c not in allowed}
        self.assertEqual(strays, {}, "colours that are neither background nor palette")
        self.assertGreater(colours.get(rgb(self.BACK), 0), 0)
        # The corners are still background, and the rings lie around the centre.
        for x, y in ((0, 0), (WIDTH - 1, 0), (0, HEIGHT - 1), (WIDTH - 1, HEIGHT - 1)):
            self.assertEqual(shot.pixel(x, y), rgb(self.BACK))
        ring = [(x, y) for y in range(0, HEIGHT, 4) for x in range(0, WIDTH, 4)
                if shot.pixel(x, y) != rgb(self.BACK)]
        self.assertGreater(len(ring), 100)
        cx = sum(x for x, _ in ring) / len(ring)
        cy = sum(y for _, y in ring) / len(ring)
        self.assertLess(abs(cx - WIDTH / 2), 80, "rings centred horizontally")
        self.assertLess(abs(cy - HEIGHT / 2), 80, "rings centred vertically")
        near = sum(1 for x, y in ring if abs(x - WIDTH / 2) < 150 and abs(y - HEIGHT / 2) < 150)
        self.assertGreater(near, 10, "rings near the centre")

    def test_a_key_ends_the_saver(self):
        for key in ("space", "Escape", "Left"):  # arrows end it too without CD music
            with self.subTest(key=key):
                scr = self.start_scr("/s", ini=ini())
                window = self.wait_window(TITLE)
                time.sleep(0.5)
                self.session.key(key, window=window)
                self.assert_exits(scr, within=2, code=0)
                self.session.wait_no_window(TITLE, timeout=2)


class SaverMouseTest(harness.TestCase):
    """The mouse sits at a known place before the saver starts, so whatever first
    movement the window sees is at that place."""
    START = (500, 500)

    def start(self, *args):
        self.session.move_mouse(*self.START)
        scr = self.start_scr(*args, ini=ini())
        self.wait_window(TITLE)
        time.sleep(0.5)
        return scr

    def assert_still_running(self, scr, seconds=0.8):
        time.sleep(seconds)
        self.assertTrue(scr.alive(), "the saver ended")

    def test_moves_along_a_line_through_the_first_position_do_not_end_it(self):
        # The first movement is the one at the start place (the window appearing under
        # the cursor) or the first one made here; both lie on the same line.
        x, y = self.START
        lines = {"vertical": [(x, y + 200), (x, y - 100), (x, 1000), (x, 10)],
                 "horizontal": [(x + 200, y), (x - 100, y), (1800, y), (10, y)]}
        for name, points in lines.items():
            with self.subTest(line=name):
                scr = self.start("/s")
                for point in points:
                    self.session.move_mouse(*point)
                    self.assert_still_running(scr, 0.3)
                self.session.move_mouse(x + 120, y + 90)
                self.assert_exits(scr, within=2, code=0)

    def test_without_a_switch_moves_are_ignored_and_a_click_ends_it(self):
        scr = self.start()
        for point in ((700, 700), (100, 900), (1500, 200)):
            self.session.move_mouse(*point)
        self.assert_still_running(scr)
        self.session.click(1)
        self.assert_exits(scr, within=2, code=0)

    def test_a_click_ends_the_saver(self):
        scr = self.start("/s")
        self.session.click(3)
        self.assert_exits(scr, within=2, code=0)


if __name__ == "__main__":
    unittest.main()
