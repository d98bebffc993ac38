"""The saver on Wayland under a headless sway: a layer surface on every output whose
picture equals `spirelle-tool render` at that output's size in physical pixels (a scale 2
output too), the output's seed following the first one's (--seed N: the first output N,
the next N + 1); the three monitor layouts (ﾓﾆﾀｰ); and how it ends, by the Windows saver's
rule: a key or a button, a pointer move that changes both coordinates from the first
position seen, never a move along one axis of it."""

import re
import signal
import time

import wayland_harness as h

SETTINGS = dict(From=0x00FFFF, To=0x800080, Background=0x102040, Tube_Count=220)
BACKGROUND = (0x40, 0x20, 0x10)
TWO_OUTPUTS = ["output HEADLESS-1 resolution 640x480 position 0 0",
               "output HEADLESS-2 resolution 400x300 position 640 0 scale 2"]


class Outputs(h.TestCase):
    def test_each_output_equals_render_at_its_size_and_seed(self):
        sway = self.sway(TWO_OUTPUTS)
        ini = h.ini_bytes(**SETTINGS)
        self.write_settings(ini)
        self.start("--seed", "7", "--frames", "40")
        sizes = ((640, 480), (400, 300))
        self.wait_shot("HEADLESS-1", self.reference(640, 480, 40, ini, seed=7, also=sizes[1:]))
        # Scale 2: 200x150 logical, the field in its 400x300 pixels.
        scaled = [o for o in sway.outputs() if o["name"] == "HEADLESS-2"][0]
        self.assertEqual((scaled["rect"]["width"], scaled["scale"]), (200, 2.0))
        self.wait_shot("HEADLESS-2",
                       self.reference(640, 480, 40, ini, seed=7, also=sizes[1:], field=2))

    def test_frames_of_more_circles_than_are_kept_for_redrawing(self):
        # The buffer the compositor held lacks the frames before: with this many
        # circles a frame they are not kept, and it is copied whole instead.
        self.sway(["output HEADLESS-1 resolution 800x600 position 0 0"])
        ini = h.ini_bytes(**dict(SETTINGS, Tube_Count=30000))
        self.write_settings(ini)
        self.start("--seed", "3", "--frames", "8")
        self.wait_shot("HEADLESS-1", self.reference(800, 600, 8, ini, seed=3))

    def test_the_frame_rate_shows_in_the_corner_over_the_kept_picture(self):
        self.sway(["output HEADLESS-1 resolution 640x480 position 0 0"])
        ini = h.ini_bytes(**SETTINGS)
        self.write_settings(ini)
        proc = self.start("--fps", "--seed", "5", "--frames", "90")
        expected = self.reference(640, 480, 90, ini, seed=5)
        # "60.0 fps": 8 glyphs of 5 x 7 dots, 2 pixels a dot, 8 pixels in from the corner.
        label = (8, 480 - 8 - 22, 102, 22)

        def shown():
            shot = self.compositor.shot("HEADLESS-1")
            text = shot.crop(*label).colours()
            around = [(0, 0, 640, label[1]), (label[0] + label[2], label[1], 640 - 110, 30)]
            return set(text) == {(255, 255, 255), (0, 0, 0)} and all(
                shot.crop(*box).data == expected.crop(*box).data for box in around)

        self.wait_for("the frame rate over the picture", shown, within=15)
        self.assertTrue(proc.alive(), proc.output())

    def test_the_frame_rate_shows_on_the_primary_output_when_it_is_not_the_first(self):
        self.sway(["output HEADLESS-1 resolution 320x240 position 0 0",
                   "output HEADLESS-2 resolution 320x240 position 320 0"])
        self.write_settings(h.ini_bytes(**SETTINGS, Monitor_Layout=2))
        self.start("--fps", "--output", "HEADLESS-2")
        label = (8, 240 - 8 - 22, 102, 22)
        self.wait_for("the frame rate on HEADLESS-2", lambda: set(
            self.compositor.shot("HEADLESS-2").crop(*label).colours()) == {(255, 255, 255), (0, 0, 0)})

    def test_the_frame_rate_label_is_sent_only_when_its_text_changes(self):
        # Its first text comes after half a second: till then, and between the
        # changes twice a second, nothing goes to its surface.
        self.sway(["output HEADLESS-1 resolution 320x240 position 0 0"])
        self.write_settings(h.ini_bytes(**SETTINGS))
        proc = self.start("--fps", env=self.env(WAYLAND_DEBUG="1"))
        made = r"get_subsurface\(new id wl_subsurface@\d+, wl_surface@(\d+),"
        label = self.wait_for("the label's subsurface", lambda: re.search(made, proc.output()))
        time.sleep(1.5)  # from the first frame on
        proc.popen.send_signal(signal.SIGTERM)
        self.assert_exits(proc, within=2, code=0)
        commits = proc.output().count(f"wl_surface@{label.group(1)}.commit(")
        self.assertLessEqual(commits, 4, f"{commits} commits of the label in 1.5 s")

    def test_the_three_layouts(self):
        side_by_side = ["output HEADLESS-1 resolution 320x240 position 0 0",
                        "output HEADLESS-2 resolution 320x240 position 320 0"]
        for layout, primary in ((1, None), (2, None), (2, "HEADLESS-2")):
            with self.subTest(layout=layout, primary=primary):
                sway = self.sway(side_by_side)
                ini = h.ini_bytes(**SETTINGS, Monitor_Layout=layout)
                self.write_settings(ini)
                proc = self.start("--seed", "0", "--frames", "30",
                                  *(["--output", primary] if primary else []))
                if layout == 1:
                    whole = self.reference(640, 240, 30, ini)
                    self.wait_shot("HEADLESS-1", whole.crop(0, 0, 320, 240))
                    self.wait_shot("HEADLESS-2", whole.crop(320, 0, 320, 240))
                else:
                    shown = primary or "HEADLESS-1"
                    other = "HEADLESS-1" if shown == "HEADLESS-2" else "HEADLESS-2"
                    self.wait_shot(shown, self.reference(320, 240, 30, ini))
                    plain = h.Image(320, 240, bytes(BACKGROUND) * (320 * 240))
                    self.wait_shot(other, plain)
                proc.kill()
                sway.stop()

    def test_one_field_across_starts_afresh_on_every_output_when_one_gets_a_new_size(self):
        # As a saver started at the new size: the background all over both outputs,
        # and the field from the seed again.
        sway = self.sway(["output HEADLESS-1 resolution 320x240 position 0 0",
                          "output HEADLESS-2 resolution 320x240 position 320 0"])
        ini = h.ini_bytes(**SETTINGS, Monitor_Layout=1)
        self.write_settings(ini)
        proc = self.start("--seed", "0", "--frames", "30")
        self.wait_shot("HEADLESS-2", self.reference(640, 240, 30, ini).crop(320, 0, 320, 240))
        sway.msg("output", "HEADLESS-2", "resolution", "400x300")
        whole = self.reference(720, 300, 30, ini)
        self.wait_shot("HEADLESS-2", whole.crop(320, 0, 400, 300))
        self.wait_shot("HEADLESS-1", whole.crop(0, 0, 320, 240))
        self.assertTrue(proc.alive(), proc.output())


class Ending(h.TestCase):
    def start_saver(self):
        self.sway(["output HEADLESS-1 resolution 480x360 position 0 0"])
        self.write_settings(h.ini_bytes(**SETTINGS))
        self.pointer()
        proc = self.start()
        self.wait_rings("HEADLESS-1")
        return proc

    def move(self, dx: int, dy: int) -> None:
        self.compositor.msg("seat", "-", "cursor", "move", str(dx), str(dy))
        time.sleep(0.3)

    def test_a_move_on_both_axes_ends_it_and_one_along_an_axis_does_not(self):
        proc = self.start_saver()
        # The surface came under the pointer: that first position (the pointer's enter)
        # only anchors, and stays the one every later move is held to.
        self.assertTrue(proc.alive(), proc.output())
        for dx, dy in ((12, 0), (-24, 0), (12, 0), (0, 9), (0, -18)):
            self.move(dx, dy)
            self.assertTrue(proc.alive(), f"a move along one axis ({dx}, {dy}) ended it")
        self.move(5, 5)
        self.assert_exits(proc, within=2, code=0)
        self.assertEqual(proc.output(), "")

    def test_a_key_or_a_button_ends_it(self):
        for how in ("key", "button"):
            with self.subTest(how=how):
                proc = self.start_saver()
                if how == "key":
                    # A keyboard new to the seat first: the key waits until the
                    # saver has had time to take it up.
                    h.run(["wtype", "-s", "500", "x"], timeout=10, env=self.env())
                else:
                    self.compositor.msg("seat", "-", "cursor", "press", "button1")
                self.assert_exits(proc, within=2, code=0)
                self.compositor.stop()

    def test_a_signal_ends_it_within_a_second_even_while_the_compositor_is_stopped(self):
        for stop, frozen in ((signal.SIGTERM, False), (signal.SIGINT, False),
                             (signal.SIGTERM, True)):
            with self.subTest(signal=stop.name, frozen=frozen):
                proc = self.start_saver()
                if frozen:
                    self.compositor.proc.popen.send_signal(signal.SIGSTOP)
                    self.addCleanup(self.compositor.proc.popen.send_signal, signal.SIGCONT)
                began = time.monotonic()
                proc.popen.send_signal(stop)
                self.assert_exits(proc, within=1, code=0)
                self.assertLess(time.monotonic() - began, 1)
                if frozen:
                    self.compositor.proc.popen.send_signal(signal.SIGCONT)
                self.compositor.stop()
