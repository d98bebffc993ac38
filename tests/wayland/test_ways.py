"""The other ways on Wayland, and the outputs as they come: the live background sits
under a normal window; a window of its own that sway shows on no output (a workspace
not shown) gets no frame callbacks, costs nothing and goes on from its frame once shown;
an output plugged in while the saver runs gets its rings; an output whose surface is
covered whole (no frame callbacks there) holds up the others' frames no more; swayidle with a 1 s timeout
starts the saver; under weston (no layer shell) a window of its own works, and the saver
and the background say in one line what is missing, with status 1."""

import signal
import time

import wayland_harness as h

SETTINGS = dict(From=0x00FFFF, To=0x800080, Background=0x102040, Tube_Count=220)
ONE_OUTPUT = ["output HEADLESS-1 resolution 640x480 position 0 0"]


class Ways(h.TestCase):
    def test_the_background_sits_under_a_normal_window(self):
        self.sway(ONE_OUTPUT, extra='default_floating_border none\n'
                  'for_window [app_id="spirelle"] floating enable, resize set 200 150, '
                  'move position 0 0\n')
        ini = h.ini_bytes(**SETTINGS)
        self.write_settings(ini)
        self.start("--seed", "0", "--frames", "30", "--background")
        field = self.reference(640, 480, 30, ini)
        self.wait_shot("HEADLESS-1", field)
        # A window (spirelle's own, in red with no frame drawn) over the top-left corner.
        self.start("--window", "--frames", "0", "--bg", "#FF0000")
        red = bytes((0xFF, 0, 0)) * (200 * 150)
        self.wait_for("the window over the background",
                      lambda: self.compositor.shot("HEADLESS-1").crop(0, 0, 200, 150).data == red)
        shown = self.compositor.shot("HEADLESS-1")
        self.assertEqual(shown.crop(200, 0, 440, 480).data, field.crop(200, 0, 440, 480).data)
        self.assertEqual(shown.crop(0, 150, 200, 330).data, field.crop(0, 150, 200, 330).data)

    def test_an_output_whose_surface_is_not_shown_holds_up_no_other(self):
        # A window made full screen on the first output covers the background there:
        # sway sends that surface no frame callbacks, and the second output goes on.
        self.sway(["output HEADLESS-1 resolution 320x240 position 0 0",
                   "output HEADLESS-2 resolution 320x240 position 320 0"],
                  extra='for_window [app_id="spirelle"] fullscreen enable\n')
        self.write_settings(h.ini_bytes(**SETTINGS))
        self.start("--background")
        self.wait_rings("HEADLESS-2")
        self.compositor.msg("focus", "output", "HEADLESS-1")
        self.start("--window", "--frames", "0", "--bg", "#FF0000")
        self.wait_for("the window full screen",
                      lambda: self.compositor.shot("HEADLESS-1").pixel(10, 10) == (255, 0, 0))
        time.sleep(0.5)
        before = self.compositor.shot("HEADLESS-2").data
        self.wait_for("the second output's rings going on",
                      lambda: self.compositor.shot("HEADLESS-2").data != before, within=5)

    def test_a_window_on_a_workspace_not_shown_costs_nothing_and_goes_on(self):
        self.sway(ONE_OUTPUT)
        ini = h.ini_bytes(**SETTINGS)
        self.write_settings(ini)
        proc = self.start("--window", "--frames", "240")
        self.wait_rings("HEADLESS-1")
        self.compositor.msg("workspace", "2")
        time.sleep(0.3)  # the frame under way ends
        used = self.processor_seconds(proc, 1.5)
        self.assertLess(used, 0.05, f"{used:.2f} s of processor time while not shown")
        self.compositor.msg("workspace", "1")
        # Shown again, it goes on from the frame it stopped at, to the same picture.
        self.wait_shot("HEADLESS-1", self.reference(640, 480, 240, ini))
        proc.popen.send_signal(signal.SIGTERM)
        self.assert_exits(proc, within=1, code=0)
        self.assertEqual(proc.output(), "")

    def test_an_output_plugged_in_gets_rings(self):
        self.sway(ONE_OUTPUT + ["output HEADLESS-2 resolution 320x240 position 640 0"], count=1)
        self.write_settings(h.ini_bytes(**SETTINGS))
        proc = self.start("--seed", "3")
        self.wait_rings("HEADLESS-1")
        self.compositor.msg("create_output")
        self.wait_for("the new output", lambda: len(self.compositor.outputs()) == 2)
        self.wait_rings("HEADLESS-2")
        self.assertTrue(proc.alive(), proc.output())

    def test_an_output_unplugged_loses_its_field_and_the_others_go_on(self):
        # A field each, the last output or the first unplugged (the second's field
        # takes the first's place in the run); one field across both.
        for layout, gone, left in ((0, "WL-2", "WL-1"), (0, "WL-1", "WL-2"), (1, "WL-2", "WL-1")):
            with self.subTest(layout=layout, gone=gone):
                outer = self.sway(["output HEADLESS-1 resolution 1280x480 position 0 0"])
                inner = self.sway([], count=2, inside=outer)
                self.write_settings(h.ini_bytes(**SETTINGS, Monitor_Layout=layout))
                proc = self.start("--seed", "3")
                for output in ("WL-1", "WL-2"):
                    self.wait_rings(output)
                outer.msg(f'[title="wlroots - {gone}"]', "kill")
                self.wait_for("the output unplugged",
                              lambda: [o["name"] for o in inner.outputs()] == [left])
                before = inner.shot(left)
                self.wait_for("frames after the unplug",
                              lambda: inner.shot(left).data != before.data)
                self.assertTrue(proc.alive(), proc.output())
                proc.popen.send_signal(signal.SIGTERM)
                self.assert_exits(proc, within=1, code=0)
                self.assertEqual(proc.output(), "")
                inner.stop()
                outer.stop()

    def test_swayidle_starts_the_saver_after_a_second(self):
        self.sway(ONE_OUTPUT)
        self.write_settings(h.ini_bytes(**SETTINGS))
        program = str(h.host_dir() / "spirelle")
        idle = self.start("-w", "timeout", "1", f"{program} --seed 0", program="swayidle")
        saver = self.wait_for("the saver started by swayidle", lambda: [
            pid for pid in self.descendants(idle.pid)
            if h.Path(f"/proc/{pid}/exe").resolve() == h.Path(program).resolve()], within=15)
        self.addCleanup(lambda: [h.procs.kill_pid(pid) for pid in saver])
        self.wait_rings("HEADLESS-1")


class UnderWeston(h.TestCase):
    def test_a_window_works_and_the_layer_ways_say_what_is_missing(self):
        self.weston()
        proc = self.start("--window", "--frames", "50")
        time.sleep(3)  # 50 frames at 60 a second, and the window's start
        proc.popen.send_signal(signal.SIGTERM)
        self.assert_exits(proc, within=1, code=0)
        self.assertEqual(proc.output(), "")
        self.assertEqual(self.frame_log()["frames"], ["50"])
        for way in ([], ["--background"]):
            with self.subTest(way=way):
                proc = self.start(*way)
                self.assert_exits(proc, within=5, code=1)
                lines = proc.output().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("no layer shell (zwlr_layer_shell_v1)", lines[0])
                self.assertIn("spirelle --window works there", lines[0])
