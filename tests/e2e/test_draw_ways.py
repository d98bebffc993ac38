"""The saver's frames are the same whichever way they are drawn.

The same settings run with each drawing way (SPIRELLE_DRAW: GDI's Ellipse straight onto
the window, into a memory bitmap copied to the window, and the software rasteriser
drawing into the shown bitmap, copying the box of each frame's circles or, with
SPIRELLE_COPY=tiles, the tiles it wrote, a BitBlt each, or with region, all through one
clip region), each stopped after the same number of frames
(SPIRELLE_FRAMES, which also writes the frame log then); the screens must be equal pixel
for pixel."""

import unittest

import harness
from test_pacing import read_log
from lib.settings import ini
from test_saver import HEIGHT, TITLE, WIDTH

# Unpaced, so that 2000 frames take seconds; two colours apart in every component and a
# background that neither reaches, so that every ring shows.
SETTINGS = ini(From=0x30C0FF, To=0xFF2010, Background=0x004000, Frame_Rate=0)


class DrawWaysTest(harness.TestCase):
    timeout = 300

    def screen_after(self, way, frames, copy=""):
        log = self.folder / f"frames-{way}{copy}-{frames}.log"
        scr = self.start_scr("/s", ini=SETTINGS,
                             env=dict(SPIRELLE_DRAW=way, SPIRELLE_FRAMES=str(frames),
                                      SPIRELLE_COPY=copy,
                                      SPIRELLE_FRAME_LOG=harness.windows_path(log)))
        window = self.wait_window(TITLE)
        self.wait_frame_log(scr, log, f"{way}, {frames} frames", timeout=120)
        shot = self.session.screenshot()
        values = read_log(log)
        self.session.key("space", window=window)
        self.assert_exits(scr, within=5, code=0)
        self.assertEqual(values["way"], [way])
        self.assertEqual(int(values["frames"][0]), frames)
        return shot

    def test_gdi_bitmap_and_rasteriser_give_the_same_screen(self):
        for frames in (300, 2000):
            gdi = self.screen_after("gdi", frames)
            self.assertEqual((gdi.width, gdi.height), (WIDTH, HEIGHT))
            background = sum(1 for i in range(0, len(gdi.data), 3)
                             if gdi.data[i:i + 3] == bytes((0x00, 0x40, 0x00)))
            self.assertLess(background, WIDTH * HEIGHT * 0.95, "rings cover part of the screen")
            for way, copy in (("bitmap", ""), ("raster", ""), ("raster", "tiles"),
                              ("raster", "region")):
                shot = self.screen_after(way, frames, copy)
                way = f"{way} {copy}".strip()
                if shot.data != gdi.data:
                    differ = [(i // 3 % WIDTH, i // 3 // WIDTH) for i in range(0, len(gdi.data), 3)
                              if shot.data[i:i + 3] != gdi.data[i:i + 3]]
                    gdi.save(self.folder / f"gdi-{frames}.png")
                    shot.save(self.folder / f"{way.replace(' ', '-')}-{frames}.png")
                    self.fail(f"{way} after {frames} frames: {len(differ)} pixels differ from "
                              f"GDI's, the first at {differ[:5]}")


if __name__ == "__main__":
    unittest.main()
