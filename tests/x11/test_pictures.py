"""The Linux program shows exactly the core's frames: after --frames N the window holds
spirelle-tool render's picture of the same settings, size and N, pixel for pixel, at
24 bits and at 16 (565), pushed through shared memory or, on a server without MIT-SHM,
through XPutImage; and a part uncovered again comes back from the picture."""

import signal
import unittest

import x11_harness as h

# Settings far from the defaults, so that a colour mixed up on the way shows.
SETTINGS = dict(From=0x2080FF, To=0xFF4010, Background=0x503010, Wave_Len=300,
                Tube_Count=260, Twirl_Degree=3, Twirl_Auto=1)


class Pictures(h.TestCase):
    push = "shm"

    def window(self, width, height):
        window = self.x.make_window(width, height)
        self.addCleanup(self.x.destroy, window)
        return window

    def test_window_id_shows_the_rendered_frames_and_keeps_them(self):
        ini = h.ini_bytes(**SETTINGS)
        self.write_settings(ini)
        window = self.window(320, 200)
        proc = self.start("--window-id", hex(window), "--frames", "40")
        masks = self.x.picture(window, 1, 1).masks
        expected = self.reference(320, 200, 40, ini, masks)
        self.wait_picture(window, 320, 200, expected)
        self.assertTrue(proc.alive(), "the picture is kept until the program is ended")
        cover = self.x.make_window(200, 120)  # over it; the server clears what it uncovers
        self.x.destroy(cover)
        self.wait_picture(window, 320, 200, expected, within=5)  # Expose, from the picture
        proc.popen.send_signal(signal.SIGTERM)
        self.assert_exits(proc, within=1, code=0)
        log = self.frame_log()
        self.assertEqual(log["frames"], ["40"])
        self.assertEqual(log["push"], [self.push])

    def test_root_draws_on_the_screensaver_window(self):
        ini = h.ini_bytes(**SETTINGS)
        self.write_settings(ini)
        window = self.window(256, 160)
        proc = self.start("-root", "-frames", "25", "-seed", "0",
                          env=self.env(XSCREENSAVER_WINDOW=f"0x{window:x}"))
        masks = self.x.picture(window, 1, 1).masks
        self.wait_picture(window, 256, 160, self.reference(256, 160, 25, ini, masks))
        proc.popen.send_signal(signal.SIGTERM)
        self.assert_exits(proc, within=1, code=0)


class Pictures16(Pictures):
    depth = 16


class PicturesWithoutSharedMemory(Pictures):
    shm = False
    push = "put"


class Pictures16WithoutSharedMemory(Pictures):
    depth = 16
    shm = False
    push = "put"


if __name__ == "__main__":
    unittest.main()
