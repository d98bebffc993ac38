"""The Linux program under a limit on its memory (ulimit -v): a window far larger than
the screen gets a picture of the screen's size alone, and a picture that cannot be had,
at the start or on a resize, leaves one line on stderr and the window in the background
colour, while the program runs on and ends on a signal as usual."""

import signal
import time
import unittest
from pathlib import Path

import x11_harness as h


def sanitized() -> bool:
    """AddressSanitizer reserves terabytes of address space at start, which no limit on
    it leaves room for: these tests are for a plain build."""
    program = h.host_dir() / "spirelle"
    return program.exists() and b"__asan_init" in program.read_bytes()


SETTINGS = dict(From=0x2080FF, To=0xFF4010, Background=0x503010, Tube_Count=260)
BACKGROUND = (0x10, 0x30, 0x50)


@unittest.skipIf(sanitized(), "a limit on the address space leaves a sanitizer no room")
class LargerThanTheScreen(h.TestCase):
    def test_its_own_window_of_20000x20000_draws_the_screens_part_in_1_5_gb(self):
        ini = h.ini_bytes(**SETTINGS)
        self.write_settings(ini)
        proc = self.start("--geometry", "20000x20000", "--frames", "5",
                          address_space=1_500_000 * 1024)
        window = self.own_window(proc)
        masks = self.x.picture(self.x.root, 1, 1).masks
        self.wait_picture(window, *self.size, self.reference(*self.size, 5, ini, masks))
        proc.popen.send_signal(signal.SIGTERM)
        self.assert_exits(proc, within=1, code=0)
        self.assertEqual(proc.output(), "")
        self.assertEqual(self.frame_log()["frames"], ["5"])

    def own_window(self, proc):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            self.assertTrue(proc.alive(), proc.output())
            found = h.procs.run(["xdotool", "search", "--pid", str(proc.pid), "--name",
                                "^Spirelle$"], timeout=10, env=self.env(), check=False)
            if found.stdout.split():
                return int(found.stdout.split()[0])
            time.sleep(0.1)
        self.fail("no window of its own")


@unittest.skipIf(sanitized(), "a limit on the address space leaves a sanitizer no room")
class NoMemory(h.TestCase):
    size = (2048, 1536)  # a picture of the screen's size: 12 MB

    def setUp(self):
        super().setUp()
        self.ini = h.ini_bytes(**SETTINGS)
        self.write_settings(self.ini)
        self.masks = self.x.picture(self.x.root, 1, 1).masks

    def window(self, width, height):
        window = self.x.make_window(width, height)
        self.addCleanup(self.x.destroy, window)
        return window

    def limit(self) -> int:
        """Room for the program and a small picture, 6 MB short of a large one: its peak
        address space with a small window, and 6 MB more."""
        proc = self.start("--window-id", hex(self.window(64, 48)), "--frames", "5")
        time.sleep(0.5)
        status = Path(f"/proc/{proc.pid}/status").read_text()
        peak = next(int(line.split()[1]) for line in status.splitlines()
                    if line.startswith("VmPeak:"))
        proc.popen.send_signal(signal.SIGTERM)
        self.assert_exits(proc, within=1, code=0)
        return (peak + 6 * 1024) * 1024

    def wait_background(self, window, width, height):
        background = h.to_pixel(BACKGROUND, self.masks)
        deadline = time.monotonic() + 10
        while self.x.picture(window, width, height).colours() != {background}:
            if time.monotonic() > deadline:
                self.fail("the window is not the background colour alone")
            time.sleep(0.2)

    def test_at_the_start_one_line_and_the_background_until_a_signal(self):
        limit = self.limit()
        window = self.window(2000, 1500)
        proc = self.start("--window-id", hex(window), address_space=limit)
        self.wait_background(window, 2000, 1500)
        time.sleep(0.5)
        self.assertTrue(proc.alive(), proc.output())
        self.assertEqual(proc.output().splitlines(),
                         ["spirelle: no memory for a picture of 2000x1500 (12 MB); the window "
                          "shows the background alone"])
        proc.popen.send_signal(signal.SIGTERM)
        self.assert_exits(proc, within=1, code=0)

    def test_on_a_resize_the_background_and_a_picture_again_at_a_size_that_fits(self):
        limit = self.limit()
        window = self.window(200, 150)
        proc = self.start("--window-id", hex(window), "--frames", "10", address_space=limit)
        expected = self.reference(200, 150, 10, self.ini, self.masks)
        self.wait_picture(window, 200, 150, expected)
        for _ in range(2):  # a second failure in a row says nothing more
            self.x.resize(window, 2000, 1500)
            self.wait_background(window, 2000, 1500)
            self.x.resize(window, 1900, 1400)
            self.wait_background(window, 1900, 1400)
            self.x.resize(window, 200, 150)
            self.wait_picture(window, 200, 150, expected)
        self.assertTrue(proc.alive(), proc.output())
        self.assertEqual(len(proc.output().splitlines()), 2, proc.output())
        proc.popen.send_signal(signal.SIGTERM)
        self.assert_exits(proc, within=1, code=0)


if __name__ == "__main__":
    unittest.main()
