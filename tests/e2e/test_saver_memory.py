"""The saver when the memory of a drawing way cannot be had: SPIRELLE_NO_MEMORY makes
the named ways' allocations fail. The saver draws another way, or shows the background
colour alone, and still ends on a key."""

import os
import time
import unittest

import harness
from test_pacing import Frame_Log
from lib.settings import ini
from test_saver import TITLE, rgb


class SaverMemoryTest(harness.TestCase):
    BACK = 0x008000  # dark green

    def test_falls_back_to_another_way_then_to_the_background_alone(self):
        settings = ini(From=0xFFFFFF, To=0xFFFFFF, Background=self.BACK)
        for refused, way in (("raster", "bitmap"), ("raster,bitmap", "gdi"),
                             ("raster,bitmap,gdi", "none")):
            with self.subTest(refused=refused):
                log = Frame_Log(self, way)
                os.environ["SPIRELLE_NO_MEMORY"] = refused
                try:
                    scr = log.start(self, "/s", ini_bytes=settings)
                finally:
                    os.environ.pop("SPIRELLE_NO_MEMORY")
                window = self.wait_window(TITLE)
                time.sleep(1.0)
                shot = self.session.screenshot()
                self.session.key("space", window=window)
                self.assert_exits(scr, within=2, code=0)
                self.session.wait_no_window(TITLE, timeout=2)
                values = log.read()
                self.assertEqual(values["way"], [way])
                white = shot.count((255, 255, 255))
                if way == "none":
                    self.assertEqual(values["frames"], ["0"])
                    self.assertEqual(shot.colours(), {rgb(self.BACK): 1920 * 1080},
                                     "the background colour alone")
                else:
                    self.assertGreater(int(values["frames"][0]), 0)
                    self.assertGreater(white, 1000, "rings are drawn")


if __name__ == "__main__":
    unittest.main()
