"""The Linux program on a display whose pixels name the cells of a colormap (8-bit
PseudoColor): the frames in the colours of the default colormap, exact while it has
room for every colour and the nearest ones it has once other clients have filled it,
on a window given by id as on a daemon's window."""

import signal
import unittest
from array import array

import x11_harness as h

# Few enough colours (the background, about 130 of the palette) for the 254 free cells.
SETTINGS = dict(From=0x4080C0, To=0xC08040, Background=0x102030, Wave_Len=200,
                Tube_Count=260, Twirl_Degree=3, Twirl_Auto=1)


def packed(rgb):
    return rgb[0] << 16 | rgb[1] << 8 | rgb[2]


class Indexed(h.TestCase):
    """An 8-bit PseudoColor server."""
    depth = 8

    def window(self, width, height):
        window = self.x.make_window(width, height)
        self.addCleanup(self.x.destroy, window)
        return window

    def shown(self, values):
        """The colours the window's pixels show now, as 0xRRGGBB."""
        cells = self.x.colormap()
        return array("I", (cells[v] for v in values))


class Colormap(Indexed):
    def test_window_id_and_a_daemons_window_show_the_frames_in_the_colormaps_colours(self):
        ini = h.ini_bytes(**SETTINGS)
        self.write_settings(ini)
        expected = self.reference_in(256, 160, 30, ini, packed)
        for way in ("window-id", "root"):
            with self.subTest(way=way):
                window = self.window(256, 160)
                if way == "root":
                    proc = self.start("--root", "--frames", "30", "--seed", "0",
                                      env=self.env(XSCREENSAVER_WINDOW=hex(window)))
                else:
                    proc = self.start("--window-id", hex(window), "--frames", "30")
                self.wait_picture(window, 256, 160, expected, convert=self.shown)
                proc.popen.send_signal(signal.SIGTERM)
                self.assert_exits(proc, within=1, code=0)
                self.assertEqual(proc.output(), "")


class FullColormap(Indexed):
    def test_a_full_colormap_gives_the_nearest_colours_it_still_shares(self):
        taken = self.x.take_free_cells()  # what is left: the server's own shared cells
        self.assertGreater(len(taken), 100)
        left = [(p, c) for p, c in sorted(self.x.colormap().items()) if p not in taken]

        def nearest(rgb):
            distance = lambda c: sum((a - (c >> s & 0xFF)) ** 2 for a, s in zip(rgb, (16, 8, 0)))
            return min(left, key=lambda cell: (distance(cell[1]), cell[0]))[1]

        ini = h.ini_bytes(**SETTINGS)
        self.write_settings(ini)
        expected = self.reference_in(256, 160, 30, ini, nearest)
        self.assertGreater(len(set(expected)), 1, "the rings show over the background")
        window = self.window(256, 160)
        proc = self.start("--window-id", hex(window), "--frames", "30")
        self.wait_picture(window, 256, 160, expected, convert=self.shown)
        proc.popen.send_signal(signal.SIGTERM)
        self.assert_exits(proc, within=1, code=0)


if __name__ == "__main__":
    unittest.main()
