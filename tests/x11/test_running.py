"""The Linux program while it runs: what its window holds, how it follows a resize, and
every way it ends (signals, its window gone, its display gone, keys and the close
button of its own window), the one-line errors of a bad command line and the warnings
of values typed wrong on a given window, the options every hack takes, where each run
starts, and that a window nobody sees costs nothing."""

import os
import re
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

    def test_fps_shows_the_rate_legibly_in_the_bottom_left_corner(self):
        width, height = 320, 200
        window = self.window(width, height)
        masks = self.x.picture(window, 1, 1).masks
        white = h.to_pixel((255, 255, 255), masks)  # the text's; no ring is white here
        self.start("--window-id", hex(window), "--fps", *OPTIONS)
        deadline = time.monotonic() + 5
        while True:
            values = self.x.picture(window, width, height).values
            rows = sorted({i // width for i, v in enumerate(values) if v == white})
            columns = sorted({i % width for i, v in enumerate(values) if v == white})
            if rows:
                break
            if time.monotonic() > deadline:
                self.fail("no frame rate shown")
            time.sleep(0.2)
        self.assertGreater(rows[0], height / 2, "in the bottom half")
        self.assertLess(columns[-1], width / 2, "in the left half")
        self.assertGreaterEqual(rows[-1] - rows[0] + 1, 12, "letters at least 12 pixels high")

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
                    h.procs.run(["xdotool", "key", "--window", str(window), way], timeout=10,
                               env=self.env(), check=False)
                self.assert_exits(proc, within=2, code=0)

    def own_window(self, proc):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            found = h.procs.run(["xdotool", "search", "--pid", str(proc.pid), "--name",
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
            (["--window", "--bg", "notacolour"], {"XSCREENSAVER_WINDOW": "0x400007"}),
            (["--from", "no such colour"], {}),
            (["--root", "--frobnicate"], {}),
            (["--root", "--tubes"], {}),
            (["--window-id", hex(dead)], {}),
            (["--root", "--window"], {}),
            (["--window", "--window-id", "7"], {}),
            (["--tubes", "600"], {"XSCREENSAVER_WINDOW": ""}),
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

    def test_values_typed_wrong_on_a_given_window_warn_once_each_and_the_run_goes_on(self):
        # What runs instead: the nearest end of a range, the default of a colour.
        cases = [
            (["--tubes", "900"], dict(Tube_Count=500), 1),
            (["--bg", "notacolour", "--from", "#12"], dict(), 2),
            (["--twirl", "much", "--wavelength", "-5", "--fg", "navy"],
             dict(Twirl_Degree=0, Wave_Len=160, From=0x800000), 2),
        ]
        for args, settings, warnings in cases:
            for how in ("window-id", "root", "bare"):
                with self.subTest(args=args, how=how):
                    window = self.window(240, 160)
                    env = self.env()
                    target = ["--window-id", hex(window)]
                    if how != "window-id":
                        env = self.env(XSCREENSAVER_WINDOW=hex(window))
                        target = ["--root"] if how == "root" else []
                    proc = self.start(*target, "--seed", "0", "--frames", "15", *args, env=env)
                    masks = self.x.picture(window, 1, 1).masks
                    expected = self.reference(240, 160, 15, h.ini_bytes(**settings), masks)
                    self.wait_picture(window, 240, 160, expected)
                    self.assertTrue(proc.alive())
                    lines = proc.output().splitlines()
                    self.assertEqual(len(lines), warnings, lines)
                    for line in lines:
                        self.assertRegex(line, r"^spirelle: warning: .*; using ")

    def test_the_options_every_hack_takes_are_taken(self):
        window = self.window(200, 120)
        proc = self.start("-display", self.server.name, "-visual", "default", "-install",
                          "-noinstall", "-mono", "-fps", "-no-fps", "-pair", "-sync",
                          "-fg", "red", "-bg", "#203040", "--window-id", hex(window),
                          "--frames", "10", env=self.env(DISPLAY=":65000"))
        masks = self.x.picture(window, 1, 1).masks
        ini = h.ini_bytes(From=0x0000FF, Background=0x403020)
        self.wait_picture(window, 200, 120, self.reference(200, 120, 10, ini, masks))
        self.assertEqual(proc.output(), "")
        version = subprocess.run([str(h.host_dir() / "spirelle"), "--version"], timeout=10,
                                 capture_output=True, text=True)
        self.assertEqual(version.returncode, 0)
        self.assertRegex(version.stdout, r"^spirelle \d+\.\d+\.\d+\n$")

    def test_geometry_places_its_own_window(self):
        width, height = self.size
        for geometry, x, y in (("200x100+30+40", 30, 40), ("200x100-0-10", width - 200,
                                                            height - 100 - 10)):
            with self.subTest(geometry=geometry):
                proc = self.start("--geometry", geometry, "--frames", "1")
                window = self.own_window(proc)
                info = h.procs.run(["xwininfo", "-id", str(window)], timeout=10,
                                  env=self.env()).stdout.decode()
                found = {k: int(v) for k, v in re.findall(
                    r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", info)}
                self.assertEqual(found, {"Absolute upper-left X": x, "Absolute upper-left Y": y,
                                         "Width": 200, "Height": 100})
                proc.kill()

    def test_the_settings_page_runs_what_it_shows_whatever_the_file_says(self):
        # A file that turns the twirl off and has other rings; the page's command
        # with every control at its default, then with the toggle turned off.
        self.write_settings(h.ini_bytes(Twirl_Auto=0, Tube_Count=450, Background=0xFF))
        page = ["--root", "--no-settings-file", "--seed", "0", "--frames", "25"]
        masks = self.x.picture(self.x.root, 1, 1).masks
        for extra, settings in (([], {}), (["--no-auto-twirl"], dict(Twirl_Auto=0))):
            with self.subTest(extra=extra):
                window = self.window(240, 160)
                self.start(*page, "--window-id", hex(window), *extra)
                self.wait_picture(window, 240, 160,
                                  self.reference(240, 160, 25, h.ini_bytes(**settings), masks))

    def test_each_daemon_run_starts_a_field_of_its_own_and_a_seed_repeats(self):
        def picture(args, env_window=False):
            window = self.window(200, 150)
            env = self.env(XSCREENSAVER_WINDOW=hex(window)) if env_window else self.env()
            target = ["--root"] if env_window else ["--window-id", hex(window)]
            proc = self.start(*target, "--frames", "60", *args, env=env)
            deadline = time.monotonic() + 15
            values = self.x.picture(window, 200, 150).values
            while time.monotonic() < deadline:  # until the 60 frames are drawn and kept
                time.sleep(0.5)
                shown, values = values, self.x.picture(window, 200, 150).values
                if values == shown and len(set(values)) > 20:
                    break
            proc.kill()
            return values

        def share_differing(a, b):
            return sum(1 for p, q in zip(a, b) if p != q) / len(a)

        first, second = picture([], env_window=True), picture([], env_window=True)
        self.assertGreater(share_differing(first, second), 0.03, "two starts under a daemon")
        by_hand = picture([])
        self.assertEqual(by_hand, picture([]), "a run by hand starts as the Windows saver")
        self.assertEqual(by_hand, picture(["--seed", "0"], env_window=True))
        seeded = picture(["--seed", "77"], env_window=True)
        self.assertEqual(seeded, picture(["--seed=77"]))
        self.assertGreater(share_differing(seeded, by_hand), 0.03)

    def test_an_unseen_window_draws_nothing_and_goes_on_where_it_was_when_seen(self):
        window = self.window(320, 200)

        def hide(way):
            if way == "covered":
                return self.x.make_window(320, 200)
            h.procs.run(["xdotool", "windowunmap", "--sync", str(window)], timeout=10,
                       env=self.env())

        def show(way, cover):
            if way == "covered":
                self.x.destroy(cover)
            else:
                h.procs.run(["xdotool", "windowmap", "--sync", str(window)], timeout=10,
                           env=self.env())

        # Unpaced, drawing takes what it can get while seen, and nothing while not.
        proc = self.start("--window-id", hex(window), "--delay", "0")

        def processor_seconds(over):
            before = h.procs.cpu_ticks(proc.pid)
            time.sleep(over)
            return (h.procs.cpu_ticks(proc.pid) - before) / os.sysconf("SC_CLK_TCK")

        self.assertGreater(processor_seconds(0.5), 0.1, "drawing while seen")
        for way in ("covered", "unmapped"):
            with self.subTest(way=way):
                cover = hide(way)
                time.sleep(0.3)  # the frame under way ends
                used = processor_seconds(1.5)
                self.assertLess(used, 0.05, f"{used:.2f} s of processor time while {way}")
                show(way, cover)
                self.assertGreater(processor_seconds(0.5), 0.1, "drawing again once seen")
        proc.kill()

        # Paced, a pause in the middle: the same frames in the end, each drawn once.
        proc = self.start("--window-id", hex(window), "--delay", "20000", "--frames", "150")
        time.sleep(0.5)
        cover = hide("covered")
        time.sleep(1.5)
        show("covered", cover)
        masks = self.x.picture(window, 1, 1).masks
        self.wait_picture(window, 320, 200, self.reference(320, 200, 150, h.ini_bytes(), masks),
                          within=20)
        proc.popen.send_signal(signal.SIGTERM)
        self.assert_exits(proc, within=2, code=0)
        self.assertEqual(self.frame_log()["frames"], ["150"], "no frame drawn twice or lost")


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
                os.kill(self.server.pid, signal.SIGSTOP)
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
                    os.kill(self.server.pid, signal.SIGCONT)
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
