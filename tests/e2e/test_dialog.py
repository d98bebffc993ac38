"""The settings dialog of the real Spirelle.scr (/c): its skinned window, OK writing the
ten keys and then the monitor layout, Cancel and the close box writing nothing, the music
options enabling the file button, the monitor options showing and writing the layout, a
bar moved by the keyboard, the colour chooser left with Escape, a second /c ending at
once and a second start bringing the dialog to the front, and a change of the dialog's scale
(WM_DPICHANGED) followed.

Controls are found from the dialog's layout in twips: at the prefix's 96 dots per inch
one pixel is 15 twips; the client area holds the picture box Pic_C (461 x 469 pixels)
and the window's frame is what is left of the window's outer size."""

import os
import time
import unittest

import harness
from lib import settings

TITLE = "Spirelleの設定"
COLOUR_CHOOSER = "色"  # Wine's Japanese title of the colour chooser
FILE_CHOOSER = "ﾌｧｲﾙを開く"
CLIENT = (461, 469)
TWIPS = 15
BORDER = 2
# Inner corners of the picture boxes in client pixels: Pic_C, Pic_E, Pic_D.
INNER = {"C": (BORDER, BORDER),
         "E": (BORDER + 180 // TWIPS + BORDER, BORDER + 180 // TWIPS + BORDER),
         "D": (BORDER + 180 // TWIPS + BORDER, BORDER + 3660 // TWIPS + BORDER)}

# Places (container, left, top, width, height in twips).
OK_LABEL = ("C", 3720, 6060, 1395, 255)
CANCEL_LABEL = ("C", 5280, 6060, 1395, 255)
FROM_LABEL = ("E", 1800, 240, 975, 255)
FROM_FACE = ("E", 1800, 180, 975, 330)
SWATCH = [("E", 2820, 180, 435, 315), ("E", 4500, 180, 435, 315), ("E", 2820, 2700, 435, 315)]
GRADIENT = ("E", 1800, 660, 4455, 315)
TUBE_BAR = ("E", 1800, 1680, 1875, 255)
HEADING_LABEL = ("E", 180, 240, 1395, 255)  # "色の範囲"
NONE_LABEL = ("D", 480, 960, 345, 195)
NONE_MARKER = ("D", 240, 960, 195, 195)
FILE_OPTION_LABEL = ("D", 480, 1260, 900, 195)
FILE_BUTTON_LABEL = ("D", 480, 1620, 975, 255)
FNAME = ("D", 1560, 1560, 4695, 375)
# The monitor options: every monitor, across them all, the primary alone.
MONITOR_MARKERS = [("D", 3540, 660 + 300 * i, 195, 195) for i in range(3)]
MONITOR_LABELS = [("D", 3780, 660 + 300 * i, 2475, 195) for i in range(3)]
CREDIT_LABEL = ("C", 180, 6000, 2535, 195)


cp932 = settings.text


# A start file with values the dialog rewrites: a bar value it refuses (100), a twirl
# of 2.7 (3), a rounded-down track (5.9), a blank before a value, two keys missing, and
# a key the dialog does not know.
START = cp932("[Section]\n色の範囲(F)=255\n色の範囲(T)= 65280\n背景色=16711680\n色の波長=100\n"
              "ﾁｭｰﾌﾞの数=250\n渦巻き度=2.7\nBGM区分=1\nBGMﾘﾋﾟｰﾄ=5.9\nﾌﾚｰﾑﾚｰﾄ=30\n")


def after_ok(tubes="250", kind="1", monitors="0"):
    """START as OK rewrites it: keys in their lines, missing ones at the section's end,
    the monitor layout last."""
    return cp932("[Section]\n色の範囲(F)=255\n色の範囲(T)=65280\n背景色=16711680\n色の波長=255\n"
                 f"ﾁｭｰﾌﾞの数={tubes}\n渦巻き度=3\nBGM区分={kind}\nBGMﾘﾋﾟｰﾄ=5\nﾌﾚｰﾑﾚｰﾄ=30\n"
                 f"渦巻きｵｰﾄ=1\nBGMﾌｧｲﾙ=\nﾓﾆﾀｰ={monitors}\n")


class DialogDriver(harness.TestCase):
    """Opens the dialog and finds its controls on the screen."""

    def open_dialog(self, ini=START, title=TITLE, env=None, folder=None):
        folder = folder or self.make_folder(ini=ini)
        if os.access(folder.path, os.W_OK):
            proc = self.start_scr("/c", folder=folder, env=env)
        else:  # a folder that cannot be written takes no output either
            proc = self.session.wine(folder.scr, "/c", cwd=self.folder, env=env,
                                     log=self.folder / f"scr-{len(self._procs)}.out")
            self._procs.append(proc)
        window = self.wait_window(title, timeout=30)
        time.sleep(1.0)  # first paint
        x, y, w, h = self.session.window_geometry(window)
        side = (w - CLIENT[0]) // 2
        self.client = (x + side, y + h - CLIENT[1] - side)
        self.outer = (x, y, w, h)
        self.window = window
        return folder, proc

    def rect(self, place):
        """Screen rectangle (x, y, w, h) of a place."""
        box, left, top, width, height = place
        ix, iy = INNER[box]
        return (self.client[0] + ix + left // TWIPS, self.client[1] + iy + top // TWIPS,
                width // TWIPS, height // TWIPS)

    def click(self, place, dx=None):
        x, y, w, h = self.rect(place)
        self.session.move_mouse(x + (w // 2 if dx is None else dx), y + h // 2)
        self.session.click()
        time.sleep(0.3)

    def pixel(self, shot, place, dx, dy):
        x, y, _, _ = self.rect(place)
        return shot.pixel(x + dx, y + dy)

    def press_ok(self, proc):
        self.click(OK_LABEL)
        self.assert_exits(proc, within=10, code=0)


class DialogTest(DialogDriver):
    def test_dialog_shows_its_skin_colours_and_texts(self):
        folder, proc = self.open_dialog()
        shot = self.session.screenshot()
        x, y, w, h = self.outer
        shot.crop(x, y, w, h).save(harness.e2e_dir() / "dialog.png")

        # Brushed texture between the picture boxes: a light, nearly neutral grey.
        r, g, b = shot.pixel(self.client[0] + 7, self.client[1] + 120)
        self.assertTrue(150 <= min(r, g, b) and max(r, g, b) - min(r, g, b) < 20, (r, g, b))
        # A released button face is blue.
        r, g, b = self.pixel(shot, FROM_FACE, 3, 11)
        self.assertGreater(b, r + 30, "From... face")
        # Option markers: "音楽CD" (kind 1) selected, "無し" empty.
        cx, cy = 6, 6
        marker_none = self.pixel(shot, NONE_MARKER, cx, cy)
        marker_cd = self.pixel(shot, ("D", 240, 660, 195, 195), cx, cy)
        self.assertGreater(marker_cd[0], marker_cd[1] + 80, f"CD marker {marker_cd} shows the red dot")
        self.assertLess(abs(marker_none[0] - marker_none[1]), 60, f"none marker {marker_none} is empty")
        # Swatches in the file's colours, the gradient from From (red) to To (green).
        self.assertEqual(self.pixel(shot, SWATCH[0], 14, 10), (255, 0, 0))
        self.assertEqual(self.pixel(shot, SWATCH[1], 14, 10), (0, 255, 0))
        self.assertEqual(self.pixel(shot, SWATCH[2], 14, 10), (0, 0, 255))
        gx, gy, gw, _ = self.rect(GRADIENT)
        self.assertEqual(shot.pixel(gx + BORDER, gy + 10), (255, 0, 0))
        self.assertEqual(shot.pixel(gx + gw - BORDER - 1, gy + 10), (1, 254, 0))
        # Japanese heading text is drawn on its plate.
        hx, hy, hw, hh = self.rect(HEADING_LABEL)
        self.assertGreater(shot.crop(hx, hy, hw, hh).count((0, 0, 0), tolerance=90), 15, "heading text")

        self.click(CANCEL_LABEL)
        self.assert_exits(proc, within=10, code=0)

    def test_ok_writes_the_ten_keys(self):
        folder, proc = self.open_dialog()
        self.press_ok(proc)
        self.assertEqual(folder.ini.read_bytes(), after_ok())

    def marked_monitor_options(self):
        """The indices of the monitor options whose marker shows the red dot."""
        shot = self.session.screenshot()
        marked = []
        for i, place in enumerate(MONITOR_MARKERS):
            r, g, _ = self.pixel(shot, place, 6, 6)
            if r > g + 80:
                marked.append(i)
        return marked

    def test_monitor_options_show_the_file_and_ok_writes_the_chosen_one(self):
        # A file with the key shows it; a file without it shows every monitor.
        for stored, shown in (("2", [2]), ("1", [1]), (None, [0])):
            with self.subTest(stored=stored):
                start = START if stored is None else START + cp932(f"ﾓﾆﾀｰ={stored}\n")
                _folder, proc = self.open_dialog(ini=start)
                self.assertEqual(self.marked_monitor_options(), shown)
                self.click(CANCEL_LABEL)
                self.assert_exits(proc, within=10, code=0)
        # Chosen by its label, and by its marker.
        for index, place in ((1, MONITOR_LABELS[1]), (2, MONITOR_MARKERS[2])):
            with self.subTest(chosen=index):
                folder, proc = self.open_dialog()
                self.click(place)
                self.assertEqual(self.marked_monitor_options(), [index])
                self.press_ok(proc)
                self.assertEqual(folder.ini.read_bytes(), after_ok(monitors=str(index)))

    def test_cancel_and_close_box_write_nothing(self):
        for how in ("cancel", "close box"):
            with self.subTest(how):
                folder, proc = self.open_dialog()
                # Changes that OK would save.
                self.click(FILE_OPTION_LABEL)
                self.click(TUBE_BAR, dx=4)
                if how == "cancel":
                    self.click(CANCEL_LABEL)
                else:
                    x, y, w, _ = self.outer
                    self.session.move_mouse(x + w - 4 - 9, y + 4 + 9)
                    self.session.click()
                self.assert_exits(proc, within=10, code=0)
                self.assertEqual(folder.ini.read_bytes(), START)

    def test_file_option_enables_the_file_button_and_none_disables_it(self):
        folder, proc = self.open_dialog()
        self.click(FILE_BUTTON_LABEL)
        self.assert_no_window(FILE_CHOOSER, for_seconds=1.5)

        self.click(FILE_OPTION_LABEL)
        self.click(FILE_BUTTON_LABEL)
        chooser = self.wait_window(FILE_CHOOSER, timeout=15)
        time.sleep(0.5)
        self.session.key("Escape", window=chooser)
        self.session.wait_no_window(FILE_CHOOSER, timeout=10)

        self.click(NONE_LABEL)
        self.click(FILE_BUTTON_LABEL)
        self.assert_no_window(FILE_CHOOSER, for_seconds=1.5)
        self.press_ok(proc)
        self.assertEqual(folder.ini.read_bytes(), after_ok(kind="0"))

    def test_bar_moved_by_the_keyboard_is_saved(self):
        folder, proc = self.open_dialog()
        # The left arrow: one step down, and the bar takes the keyboard.
        self.click(TUBE_BAR, dx=4)
        self.session.key("Right", "Right", "Right")
        time.sleep(0.3)
        self.press_ok(proc)
        self.assertEqual(folder.ini.read_bytes(), after_ok(tubes="252"))

    def test_escape_in_the_colour_chooser_changes_nothing(self):
        folder, proc = self.open_dialog()
        self.click(FROM_LABEL)
        chooser = self.wait_window(COLOUR_CHOOSER, timeout=15)
        time.sleep(0.5)
        self.session.key("Escape", window=chooser)
        # Wine takes a while to withdraw a window when no window manager runs.
        self.session.wait_no_window(COLOUR_CHOOSER, timeout=10)
        time.sleep(0.3)
        shot = self.session.screenshot()
        self.assertEqual(self.pixel(shot, SWATCH[0], 14, 10), (255, 0, 0))
        self.press_ok(proc)
        self.assertEqual(folder.ini.read_bytes(), after_ok())

    def test_long_path_and_a_larger_window_stay_inside_their_places(self):
        folder = self.make_folder()
        music = folder.path / "music_folder_with_a_long_name" / ("a_long_song_name_" * 4 + ".mp3")
        music.parent.mkdir()
        music.write_bytes(b"x")
        folder.ini.write_bytes(cp932(f"[Section]\nBGM区分=2\nBGMﾌｧｲﾙ={harness.windows_path(music)}\n"))
        proc = self.start_scr("/c", folder=folder)
        self.window = self.wait_window(TITLE, timeout=30)
        time.sleep(1.0)
        x, y, w, h = self.outer = self.session.window_geometry(self.window)
        side = (w - CLIENT[0]) // 2
        self.client = (x + side, y + h - CLIENT[1] - side)

        # The path fills its label and stops at the label's border: no ink on the
        # texture below it, nor under Pic_D above the credit label.
        fx, fy, fw, fh = self.rect(FNAME)
        shot = self.session.screenshot()
        self.assertGreater(shot.crop(fx, fy, fw, fh).count((0, 0, 0), tolerance=90), 50, "path shown")
        below = shot.crop(fx + 4, fy + fh + 1, fw - 8, self.rect(CREDIT_LABEL)[1] - fy - fh - 2)
        self.assertEqual(below.count((0, 0, 0), tolerance=90), 0, "path beyond its label")

        # Made larger, the window shows one light colour beyond the dialog's content.
        self.session.xdotool("windowsize", str(self.window), str(w + 60), str(h + 40))
        time.sleep(1.0)
        shot = self.session.screenshot()
        beyond = shot.crop(self.client[0] + CLIENT[0] + 2, self.client[1] + 10, 50, CLIENT[1] - 20)
        colours = beyond.colours()
        self.assertEqual(len(colours), 1, f"beyond the content: {sorted(colours)[:5]}")
        self.assertGreater(min(next(iter(colours))), 150, f"beyond the content: {colours}")

        self.click(CANCEL_LABEL)
        self.assert_exits(proc, within=10, code=0)

    def probe(self, *args):
        """window_probe's line."""
        return self.wait_output(self.start_program("window_probe", *args))

    def wait_probe(self, want, *args, timeout=30):
        """window_probe's line once it is `want`; fails with the last line after timeout."""
        deadline = time.monotonic() + timeout
        while (line := self.probe(*args)) != want and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertEqual(line, want)

    def test_a_second_start_brings_the_open_dialog_to_the_front(self):
        folder, proc = self.open_dialog()
        for round_, args in enumerate((["/c"], ["/s"], [])):
            with self.subTest(args=args):
                # Another window in front, then the dialog minimised once.
                other = self.start_program("title_window", f"other {round_}")
                self.wait_window(f"other {round_}")
                self.assertEqual(self.probe("--front", f"other {round_}"), "front 1")
                self.wait_probe(f"foreground other {round_}", "--foreground")
                if round_ == 1:
                    self.assertEqual(self.probe("--minimize", TITLE), "minimized 1")
                second = self.start_scr(*args, folder=folder)
                self.assert_exits(second, within=10, code=0)
                self.wait_probe(f"foreground {TITLE}", "--foreground")
                self.assertTrue(self.probe("--state", TITLE).startswith("state 0 "), "restored")
                other.kill()
        self.assertEqual(len(self.session.find_windows(TITLE)), 1)
        self.click(CANCEL_LABEL)
        self.assert_exits(proc, within=10, code=0)
        self.assertEqual(folder.ini.read_bytes(), START)

    def test_the_dialog_follows_a_change_of_its_monitors_scale(self):
        folder = self.make_folder()
        check = folder.path / "text-check.txt"
        _, proc = self.open_dialog(folder=folder,
                                   env={"SPIRELLE_TEXT_CHECK": harness.windows_path(check)})
        self.assertEqual(self.probe("--state", TITLE), f"state 0 {CLIENT[0]} {CLIENT[1]}")
        # 150 %: the client area holds Pic_C at 10 twips a pixel, the skin drawn anew.
        self.assertEqual(self.probe("--dpi", "144", TITLE), "posted 1")
        self.wait_probe("state 0 692 704", "--state", TITLE)
        time.sleep(0.5)
        x, y, w, h = self.session.window_geometry(self.window)
        side = (w - 692) // 2
        client = (x + side, y + h - 704 - side)
        shot = self.session.screenshot()
        r, g, b = shot.pixel(client[0] + BORDER + 3720 // 10 + 5, client[1] + BORDER + 6000 // 10 + 16)
        self.assertGreater(b, r + 30, "the OK face at its place at 150 %")
        lines = [line.split("\t") for line in check.read_text(encoding="utf-8").splitlines()]
        scaled = [f[1:] for f in lines if f[0] == "scaled"]
        self.assertEqual(len(scaled), 1, scaled)
        dpi, cw, ch, ok_w, ok_room, ok_h = map(int, scaled[0])
        self.assertEqual((dpi, cw, ch), (144, 692, 704))
        # The OK caption (text key 16) in the font of 150 %, as the check measured it there.
        fit = next(f for f in lines if f[0] == "fit" and f[1] == "144" and f[2] == "16")
        self.assertEqual((ok_w, ok_room, ok_h), (int(fit[3]), int(fit[4]), int(fit[5])))
        self.assertLessEqual(ok_w, ok_room)
        # And back to 100 %: the layout of the other tests, where Cancel is found.
        self.assertEqual(self.probe("--dpi", "96", TITLE), "posted 1")
        self.wait_probe(f"state 0 {CLIENT[0]} {CLIENT[1]}", "--state", TITLE)
        time.sleep(0.5)
        x, y, w, h = self.outer = self.session.window_geometry(self.window)
        side = (w - CLIENT[0]) // 2
        self.client = (x + side, y + h - CLIENT[1] - side)
        self.click(CANCEL_LABEL)
        self.assert_exits(proc, within=10, code=0)

    def test_second_configure_ends_at_once_while_the_dialog_is_open(self):
        folder, proc = self.open_dialog()
        second = self.start_scr("/c", folder=folder)
        self.assert_exits(second, within=10, code=0)
        self.assertEqual(len(self.session.find_windows(TITLE)), 1)
        self.click(CANCEL_LABEL)
        self.assert_exits(proc, within=10, code=0)
        self.assertEqual(folder.ini.read_bytes(), START)


if __name__ == "__main__":
    unittest.main()
