"""Spirelle.ini as its editors and the disk treat it: Notepad's UTF-8 file (no
byte-order mark) read by /s; a music file whose name code page 932 cannot hold saved
whole by the dialog (the file becomes UTF-8 with its mark) and played by /s; a save that
waits for another process's save of the same file; and a save on a full disk that fails
whole, the dialog saying so and the file byte for byte as before."""

import os
import shutil
import subprocess
import time
import unittest

import harness
import test_dialog as dialog
from test_sound import THRESHOLD, fixtures

SAVER_TITLE = "Spirelle_Main"
BOM = b"\xef\xbb\xbf"
# What Notepad saves: UTF-8 without a byte-order mark, CR LF line ends. The frame rate
# is the key that only an editor sets; unpaced, the frames come at once.
NOTEPAD_TEXT = "[Section]\r\nﾁｭｰﾌﾞの数=450\r\n背景色=255\r\nﾌﾚｰﾑﾚｰﾄ=0\r\n"
FRAMES = 30


class SettingsFileTest(harness.TestCase):
    # The dialog's helpers, without its tests.
    open_dialog = dialog.DialogTest.open_dialog
    rect = dialog.DialogTest.rect
    click = dialog.DialogTest.click
    press_ok = dialog.DialogTest.press_ok

    def screen_after_frames(self, ini: bytes):
        """The screen once /s has drawn FRAMES frames with this settings file."""
        folder = self.make_folder(ini=ini, name=f"frames-{len(self._procs)}")
        log = folder.path / "frames.log"
        scr = self.start_scr("/s", folder=folder,
                             env=dict(SPIRELLE_FRAMES=str(FRAMES),
                                      SPIRELLE_FRAME_LOG=harness.windows_path(log)))
        window = self.wait_window(SAVER_TITLE, timeout=20)
        self.wait_frame_log(scr, log, "the saver")
        shot = self.session.screenshot()
        self.session.key("space", window=window)
        self.assert_exits(scr, within=10, code=0)
        return shot

    def test_notepads_utf8_file_is_read_by_the_saver(self):
        notepad = self.screen_after_frames(NOTEPAD_TEXT.encode("utf-8"))
        self.assertEqual(notepad.pixel(0, 0), (255, 0, 0), "the background colour 255 (red)")
        same_in_cp932 = self.screen_after_frames(NOTEPAD_TEXT.encode("cp932"))
        self.assertTrue(notepad.data == same_in_cp932.data,
                        "the same screen as the same settings in code page 932 (450 rings)")
        defaults = self.screen_after_frames(b"[Section]\r\n\xcc\xda\xb0\xd1\xda\xb0\xc4=0\r\n"
                                            b"\x94\x77\x8c\x69\x90\x46=255\r\n")
        self.assertFalse(notepad.data == defaults.data, "300 rings draw another screen")

    def test_a_music_name_beyond_code_page_932_is_saved_whole_and_played(self):
        _, mp3 = fixtures()
        folder, proc = self.open_dialog(ini=dialog.START)
        shutil.copy2(mp3, folder.path / "Café Müller.mp3")
        self.click(dialog.FILE_OPTION_LABEL)
        self.click(dialog.FILE_BUTTON_LABEL)
        chooser = self.wait_window(dialog.FILE_CHOOSER, timeout=15)
        time.sleep(0.5)
        self.session.xdotool("windowfocus", str(chooser), check=False)
        self.session.type_text(harness.windows_path(folder.path / "Café Müller.mp3"))
        self.session.key("Return")
        self.session.wait_no_window(dialog.FILE_CHOOSER, timeout=10)
        time.sleep(0.5)
        self.press_ok(proc)

        saved = folder.ini.read_bytes()
        path = harness.windows_path(folder.path / "Café Müller.mp3")
        self.assertTrue(saved.startswith(BOM + b"[Section]\r\n"), saved)
        self.assertIn(("BGMﾌｧｲﾙ=" + path + "\r\n").encode("utf-8"), saved)
        self.assertIn("BGM区分=2\r\n".encode("utf-8"), saved)
        self.assertIn("ﾌﾚｰﾑﾚｰﾄ=30\r\n".encode("utf-8"), saved, "the hand-set key is kept")

        rec = self.session.start_recording("cafe")
        scr = self.start_scr("/s", folder=folder)
        window = self.wait_window(SAVER_TITLE, timeout=20)
        shown = time.monotonic() - rec.began
        time.sleep(3)
        keyed = time.monotonic() - rec.began
        self.session.key("space", window=window)
        self.assert_exits(scr, within=10, code=0)
        rec.stop()
        self.assertTrue(rec.sound_between(shown, keyed, THRESHOLD), "the music was not heard")

    def test_a_save_waits_for_another_save_of_the_same_file(self):
        folder, proc = self.open_dialog(ini=dialog.START)
        holder = self.start_program("save_lock_holder", harness.windows_path(folder.ini), "3000")
        self.assertEqual(self.wait_output(holder), "held")
        self.click(dialog.OK_LABEL)
        time.sleep(1.0)
        self.assertTrue(proc.alive(), "the dialog's save did not wait for the other one")
        self.assert_exits(holder, within=10, code=0)
        self.assert_exits(proc, within=10, code=0)
        # The other save came first; the dialog's keys went in after it.
        self.assertEqual(folder.ini.read_bytes(), dialog.after_ok().replace(
            b"\xcc\xda\xb0\xd1\xda\xb0\xc4=30\r\n", b"\xcc\xda\xb0\xd1\xda\xb0\xc4=30\r\nholder=1\r\n"))

    def small_full_disk(self):
        """A tmpfs holding a copy of Spirelle.scr and a Spirelle.ini of 4096 bytes (the
        dialog's START, padded with a comment), with one free page left: room for a new
        file of the old size, not for a larger one."""
        if os.geteuid() != 0:
            self.skipTest("mounting a tmpfs needs root")
        mount = self.folder / "disk"
        mount.mkdir()
        page = os.sysconf("SC_PAGE_SIZE")
        scr = harness.build_dir() / "Spirelle.scr"
        pages = -(-scr.stat().st_size // page) + 4096 // page + 1
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={pages * page}",
                                  "tmpfs", str(mount)], capture_output=True, timeout=10)
        if mounted.returncode != 0:
            self.skipTest(f"cannot mount a tmpfs: {mounted.stderr.decode().strip()}")
        self.addCleanup(subprocess.run, ["umount", "-l", str(mount)], timeout=10)
        shutil.copy2(scr, mount / "Spirelle.scr")
        padding = 4096 - len(dialog.START) - len(b";\r\n")
        ini = dialog.START + b";" + b"x" * padding + b"\r\n"
        (mount / "Spirelle.ini").write_bytes(ini)
        free = os.statvfs(mount).f_bavail
        if free != 1:
            self.skipTest(f"the tmpfs has {free} free pages, not one")
        return harness.Folder(mount, harness.windows_path(mount), mount / "Spirelle.scr",
                              mount / "Spirelle.ini")

    def test_a_save_that_does_not_fit_on_the_disk_fails_whole(self):
        folder = self.small_full_disk()
        before = folder.ini.read_bytes()
        # Its output goes elsewhere: the disk has no room for it.
        proc = self.session.wine(folder.scr, "/c", cwd=self.folder, log=self.folder / "scr.out")
        self._procs.append(proc)
        window = self.wait_window(dialog.TITLE, timeout=30)
        time.sleep(1.0)
        x, y, w, h = self.session.window_geometry(window)
        side = (w - dialog.CLIENT[0]) // 2
        self.client = (x + side, y + h - dialog.CLIENT[1] - side)
        self.click(dialog.TUBE_BAR, dx=4)  # the ring count one step down
        self.click(dialog.OK_LABEL)
        # The message: a second window of the dialog's title, ended with Return.
        deadline = time.monotonic() + 15
        while len(self.session.find_windows(dialog.TITLE)) < 2 and proc.alive():
            self.assertLess(time.monotonic(), deadline, "no message that the save failed")
            time.sleep(0.2)
        self.assertTrue(proc.alive(), "the dialog ended without a message")
        message = [wid for wid in self.session.find_windows(dialog.TITLE) if wid != window]
        self.session.key("Return", window=message[0])
        self.assert_exits(proc, within=10, code=0)
        self.assertEqual(folder.ini.read_bytes(), before, "the file is byte for byte as before")
        self.assertEqual(sorted(p.name for p in folder.path.iterdir()),
                         ["Spirelle.ini", "Spirelle.scr"], "no temporary file is left")


if __name__ == "__main__":
    unittest.main()
