"""The Linux program while it runs: what its window holds, how it follows a resize, and
every way it ends (signals, its window gone, its display gone, keys and the close
button of its own window), and the one-line errors of a bad command line."""

import os
import signal
import subprocess
import time
import unittest

import x11_harness as h

# The same settings as options and as a settings file: the options must map one to one.
OPTIONS = ["--tubes", "250", "--wavelength", "200", "--twirl", "-4", "--no-auto-twirl",
           "--from", "red", "--to", "#0000FF", "--background", "#203040"]
SETTINGS = dict(Tube_Count=250, Wave_Len=200, Twirl_Degree=-4, Twirl_Auto=0,
                From=0x0000FF, To=0xFF0000, Background=0x403020)


class Running(h.TestCase):
    def window(self, width, height):
        window = self.x.make_window(width, height)
        self.addCleanup(self.x.destroy, window)
        return window

    def test_options_override_the_settings_file_one_to_one(self):
        self.write_settings(h.ini_bytes(Tube_Count=400, From=0xFFFFFF, Background=0))
        window = self.window(300, 180)
        self.start("--window-id", str(window), "--frames", "30", *OPTIONS)
        masks = self.x.picture(window, 1, 1).masks
        ini = h.ini_bytes(**SETTINGS)
        self.wait_picture(window, 300, 180, self.reference(300, 180, 30, ini, masks))

    def test_while_running_only_background_and_ring_colours_show_and_a_signal_ends_it(self):
        masks = self.x.picture(self.x.root, 1, 1).masks
        allowed = self.palette(400, 300, 3000, h.ini_bytes(**SETTINGS), masks)
        allowed.add(h.to_pixel((0x20, 0x30, 0x40), masks))
        for stop in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=stop.name):
                window = self.window(400, 300)
                proc = self.start("--window-id", hex(window), *OPTIONS)
                seen = set()
                for _ in range(4):
                    time.sleep(0.25)
                    colours = self.x.picture(window, 400, 300).colours()
                    self.assertLessEqual(colours, allowed, "colours not in the palette")
                    seen |= colours
                self.assertGreater(len(seen), 20, "the rings are drawn")
                began = time.monotonic()
                proc.popen.send_signal(stop)
                self.assert_exits(proc, within=1, code=0)
                self.assertLess(time.monotonic() - began, 1)
                self.assertEqual(proc.output(), "")

    def test_fps_shows_the_rate_in_a_corner(self):
        window = self.window(320, 200)
        masks = self.x.picture(window, 1, 1).masks
        white = h.to_pixel((255, 255, 255), masks)  # the text's; no ring is white here
        self.start("--window-id", hex(window), "--fps", *OPTIONS)
        deadline = time.monotonic() + 5
        while white not in self.x.picture(window, 100, 24).colours():
            if time.monotonic() > deadline:
                self.fail("no frame rate in the top left corner")
            time.sleep(0.2)
        self.assertNotIn(white, self.x.picture(window, 320, 200).values[320 * 40:])

    def test_a_resize_starts_the_field_afresh_at_the_new_size(self):
        ini = h.ini_bytes(**SETTINGS)
        self.write_settings(ini)
        window = self.window(300, 200)
        proc = self.start("--window-id", hex(window), "--frames", "20")
        masks = self.x.picture(window, 1, 1).masks
        self.wait_picture(window, 300, 200, self.reference(300, 200, 20, ini, masks))
        for width, height in ((360, 240), (200, 150)):
            self.x.resize(window, width, height)
            self.wait_picture(window, width, height,
                              self.reference(width, height, 20, ini, masks))
        self.assertTrue(proc.alive())

    def test_a_destroyed_window_ends_it_quietly(self):
        window = self.x.make_window(200, 120)
        proc = self.start("--window-id", hex(window))
        time.sleep(0.5)
        self.x.destroy(window)
        self.assert_exits(proc, within=2, code=0)
        self.assertEqual(proc.output(), "")

    def test_its_own_window_has_the_size_asked_and_ends_on_q_escape_and_close(self):
        ini = h.ini_bytes(**SETTINGS)
        self.write_settings(ini)
        masks = self.x.picture(self.x.root, 1, 1).masks
        expected = self.reference(320, 200, 12, ini, masks)
        for way in ("q", "Escape", "close"):
            with self.subTest(way=way):
                proc = self.start("--geometry", "320x200", "--frames", "12")
                window = self.own_window(proc)
                self.wait_picture(window, 320, 200, expected)
                if way == "close":
                    self.x.ask_to_close(window)
                else:
                    # xdotool's key release finds the window gone: its status means nothing
                    h.e2e._run(["xdotool", "key", "--window", str(window), way], timeout=10,
                               env=self.env(), check=False)
                self.assert_exits(proc, within=2, code=0)

    def own_window(self, proc):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            found = h.e2e._run(["xdotool", "search", "--pid", str(proc.pid), "--name",
                                "^Spirelle$"], timeout=10, env=self.env(), check=False)
            ids = found.stdout.split()
            if ids:
                return int(ids[0])
            time.sleep(0.1)
        self.fail("no window of its own")

    def test_an_input_only_window_gets_its_own_line_and_a_signal_still_ends_it(self):
        window = self.x.make_input_only_window(200, 120)
        self.addCleanup(self.x.destroy, window)
        proc = self.start("--window-id", hex(window))
        time.sleep(1)
        self.assertTrue(proc.alive(), proc.output())
        self.assertEqual(proc.output().splitlines(),
                         [f"spirelle: the window {hex(window)} is InputOnly: it takes input but "
                          "cannot show anything, so nothing is drawn"])
        proc.popen.send_signal(signal.SIGTERM)
        self.assert_exits(proc, within=1, code=0)

    def test_bad_command_lines_give_status_2_and_one_line(self):
        dead = self.x.make_window(10, 10)
        self.x.destroy(dead)
        cases = [
            (["--bogus"], {}),
            (["--tubes", "600"], {}),
            (["--from", "no such colour"], {}),
            (["--window-id", hex(dead)], {}),
            (["--root"], {"XSCREENSAVER_WINDOW": "nowhere"}),
            (["--root"], {"XSCREENSAVER_WINDOW": hex(dead)}),
            (["--root"], {"DISPLAY": ":65000"}),
        ]
        for args, env in cases:
            with self.subTest(args=args, env=env):
                proc = self.start(*args, env=self.env(**env))
                self.assert_exits(proc, within=5, code=2)
                lines = proc.output().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("spirelle: "), lines)


class StoppedServer(h.TestCase):
    """A server that does not answer (stopped) while the program draws unpaced."""

    def test_a_signal_ends_it_within_a_second(self):
        for stop in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=stop.name):
                window = self.x.make_window(400, 300)
                self.addCleanup(self.x.destroy, window)
                proc = self.start("--window-id", hex(window), "--delay", "0", *OPTIONS)
                time.sleep(0.5)
                self.assertTrue(proc.alive(), proc.output())
                os.kill(self.server.popen.pid, signal.SIGSTOP)
                try:
                    time.sleep(0.5)  # whatever it sends now stays unread
                    began = time.monotonic()
                    proc.popen.send_signal(stop)
                    try:
                        code = proc.popen.wait(timeout=1)
                    except subprocess.TimeoutExpired:
                        code = None
                    took = time.monotonic() - began
                finally:
                    # before anything else talks to the server, this test included
                    os.kill(self.server.popen.pid, signal.SIGCONT)
                self.assertEqual(code, 0, f"still running after {took:.1f} s")
                self.assertLess(took, 1)


class StoppedServerWithoutSharedMemory(StoppedServer):
    shm = False  # every frame's pixels go through the connection, which fills up


class DisplayGone(h.TestCase):
    def test_a_closed_display_ends_it_quietly(self):
        proc = self.start("--root")
        time.sleep(0.5)
        self.assertTrue(proc.alive())
        self.x.close()  # the test's own connection would die with the server too
        self.server.stop()
        self.assert_exits(proc, within=2, code=0)
        self.assertEqual(proc.output(), "")


if __name__ == "__main__":
    unittest.main()
