"""Faults on Wayland, each told in one line on stderr: the compositor gone ends the
program at once with status 1; a protocol error names the object and the code, status 1;
pictures whose memory cannot be had (a limit on the address space) leave the output in
the background colour, and the program runs on until a signal, as on X11."""

import signal
import time
import unittest

import wayland_harness as h

SETTINGS = dict(From=0x00FFFF, To=0x800080, Background=0x102040, Tube_Count=220)
BACKGROUND = (0x40, 0x20, 0x10)


def sanitized() -> bool:
    """AddressSanitizer reserves terabytes of address space at start, which no limit on
    it leaves room for."""
    program = h.host_dir() / "spirelle"
    return program.exists() and b"__asan_init" in program.read_bytes()


class Faults(h.TestCase):
    def test_the_compositor_gone_ends_it_at_once_with_one_line(self):
        sway = self.sway(["output HEADLESS-1 resolution 320x240 position 0 0"])
        proc = self.start()
        self.wait_rings("HEADLESS-1")
        sway.proc.popen.send_signal(signal.SIGKILL)
        self.assert_exits(proc, within=1, code=1)
        lines = proc.output().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("the connection to the compositor ended", lines[0])

    def test_a_protocol_error_names_the_object_and_ends_it(self):
        self.sway(["output HEADLESS-1 resolution 320x240 position 0 0"])
        proc = self.start(env=self.env(SPIRELLE_WAYLAND_FAULT="scale"))
        self.assert_exits(proc, within=5, code=1)
        lines = proc.output().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], r"^spirelle: protocol error \d+ on wl_surface@\d+ from the "
                                   r"compositor$")

    @unittest.skipIf(sanitized(), "a limit on the address space leaves a sanitizer no room")
    def test_no_memory_for_the_pictures_shows_the_background_and_one_line(self):
        self.sway(["output HEADLESS-1 resolution 1920x1080 position 0 0"])
        self.write_settings(h.ini_bytes(**SETTINGS))
        # About 11 MB for the program: no room for a picture of 8 MB.
        proc = self.start(address_space=16 * 1024 * 1024)
        plain = h.Image(1920, 1080, bytes(BACKGROUND) * (1920 * 1080))
        self.wait_shot("HEADLESS-1", plain)
        time.sleep(0.5)
        self.assertTrue(proc.alive(), proc.output())
        lines = proc.output().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("the output HEADLESS-1 shows the background alone", lines[0])
        proc.popen.send_signal(signal.SIGTERM)
        self.assert_exits(proc, within=1, code=0)
