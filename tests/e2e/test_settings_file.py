"""Spirelle.ini as its editors and the disk treat it: Notepad's UTF-8 file (no
byte-order mark) read by /s; a music file whose name code page 932 cannot hold saved
whole by the dialog (the file becomes UTF-8 with its mark) and played by /s; a save that
waits for another process's save of the same file, and one held past the wait, said as busy
with the dialog left open; a music file that is missing, said and kept; each way a save goes
to the per-user copy, said once; and a save on a full disk that fails whole, the dialog
saying so and the file byte for byte as before."""

import os
import shutil
import subprocess
import time
import unittest

import harness
import test_dialog as dialog
from lib import settings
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
        release = folder.ini.parent / "release-hold"
        holder = self.start_program("save_lock_holder", harness.windows_path(folder.ini), "60000",
                                    harness.windows_path(release))
        self.assertEqual(self.wait_output(holder), "held")
        self.click(dialog.OK_LABEL)
        time.sleep(1.0)
        self.assertTrue(proc.alive(), "the dialog's save did not wait for the other one")
        release.touch()
        self.assert_exits(holder, within=10, code=0)
        self.assert_exits(proc, within=10, code=0)
        # The other save came first; the dialog's keys went in after it.
        self.assertEqual(folder.ini.read_bytes(), dialog.after_ok().replace(
            b"\xcc\xda\xb0\xd1\xda\xb0\xc4=30\r\n", b"\xcc\xda\xb0\xd1\xda\xb0\xc4=30\r\nholder=1\r\n"))

    def wait_message(self, proc, window, what):
        """The texts of the one message box over the dialog, and its window, once it shows."""
        deadline = time.monotonic() + 15
        while len(self.session.find_windows(dialog.TITLE)) < 2:
            self.assertLess(time.monotonic(), deadline, f"no message that {what}")
            self.assertTrue(proc.alive(), f"the dialog ended without a message that {what}")
            time.sleep(0.2)
        time.sleep(0.3)
        lines = self.wait_output(self.start_program("message_texts", dialog.TITLE)).splitlines()
        self.assertEqual(len(lines), 1, f"one message box: {lines}")
        box = [wid for wid in self.session.find_windows(dialog.TITLE) if wid != window]
        return lines[0].split("\t", 1)[1], box[0]

    def test_a_save_held_past_the_wait_is_said_as_busy_and_the_next_press_saves(self):
        folder, proc = self.open_dialog(ini=dialog.START, env={"SPIRELLE_SAVE_WAIT": "1000"})
        # The holder lets go only once the busy message has been seen.
        release = folder.ini.parent / "release-hold"
        holder = self.start_program("save_lock_holder", harness.windows_path(folder.ini), "60000",
                                    harness.windows_path(release))
        self.assertEqual(self.wait_output(holder), "held")
        self.click(dialog.TUBE_BAR, dx=4)  # the ring count one step down: 249
        self.click(dialog.OK_LABEL)
        message, box = self.wait_message(proc, self.window, "another save is in progress")
        self.assertEqual(message, "設定を保存できませんでした。ほかの設定の保存が進行中です。"
                         "しばらくしてから、もう一度「設定」を押してください。")
        self.assertNotIn("Spirelle.ini", message)
        self.assertTrue(holder.alive(), "the other save let go before the message")
        release.touch()
        self.session.key("Return", window=box)
        deadline = time.monotonic() + 10
        while len(self.session.find_windows(dialog.TITLE)) > 1:
            self.assertLess(time.monotonic(), deadline, "the message stays")
            time.sleep(0.2)
        self.assertTrue(proc.alive(), "the dialog closed after a busy save")
        self.assert_exits(holder, within=15, code=0)
        self.press_ok(proc)
        self.assertEqual(folder.ini.read_bytes(), dialog.after_ok(tubes="249").replace(
            b"\xcc\xda\xb0\xd1\xda\xb0\xc4=30\r\n", b"\xcc\xda\xb0\xd1\xda\xb0\xc4=30\r\nholder=1\r\n"))

    def test_a_missing_music_file_is_said_and_kept(self):
        folder = self.make_folder()
        gone = folder.windows + r"\stick\曲.mp3"
        folder.ini.write_bytes(dialog.cp932(f"[Section]\nBGM区分=2\nBGMﾌｧｲﾙ={gone}\nﾁｭｰﾌﾞの数=250\n"))
        check = folder.path / "text-check.txt"
        _, proc = self.open_dialog(folder=folder,
                                   env={"SPIRELLE_TEXT_CHECK": harness.windows_path(check)})
        shown = [line.split("\t", 2)[2] for line in check.read_text(encoding="utf-8").splitlines()
                 if line.startswith("shown\tfile_label\t")]
        self.assertEqual(shown, ["音楽ﾌｧｲﾙが見つかりません。戻るまで鳴りません:\\n" + gone])
        fx, fy, fw, fh = self.rect(dialog.FNAME)
        ink = self.session.screenshot().crop(fx, fy, fw, fh).count((0, 0, 0), tolerance=90)
        self.assertGreater(ink, 50, "the line is drawn in the file label")
        self.click(dialog.TUBE_BAR, dx=4)  # another change
        self.press_ok(proc)
        saved = folder.ini.read_bytes()
        for line in ("BGM区分=2", f"BGMﾌｧｲﾙ={gone}", "ﾁｭｰﾌﾞの数=249"):
            self.assertIn(dialog.cp932(line + "\n"), saved)

    def per_user_copy(self):
        """The per-user Spirelle.ini of the prefix's user (Linux path, Windows path), with
        a per-user folder of the user's own put aside until the test's end."""
        users = self.session.prefix / "drive_c" / "users"
        roaming = next(p for p in users.iterdir() if (p / "AppData" / "Roaming").is_dir()
                       and p.name != "Public") / "AppData" / "Roaming"
        folder, aside = roaming / "Spirelle", roaming / "Spirelle.aside-per-user"
        if folder.exists():
            folder.rename(aside)

        def put_back():
            shutil.rmtree(folder, ignore_errors=True)
            if aside.exists():
                aside.rename(folder)
        self.addCleanup(put_back)
        windows = f"C:\\users\\{roaming.parent.parent.name}\\AppData\\Roaming\\Spirelle\\Spirelle.ini"
        return folder / "Spirelle.ini", windows

    def read_only_folder(self):
        """A folder that the dialog cannot write, holding Spirelle.scr: a read-only tmpfs
        as root (who writes anywhere else), a folder of mode 0555 otherwise."""
        folder = self.make_folder(name="read-only")
        if os.geteuid() != 0:
            folder.path.chmod(0o555)
            self.addCleanup(folder.path.chmod, 0o755)
            return folder
        mount = self.folder / "ro-disk"
        mount.mkdir()
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16m", "tmpfs", str(mount)],
                                 capture_output=True, timeout=10)
        if mounted.returncode != 0:
            self.skipTest(f"cannot mount a tmpfs: {mounted.stderr.decode().strip()}")
        self.addCleanup(subprocess.run, ["umount", "-l", str(mount)], timeout=10)
        shutil.copy2(folder.scr, mount / "Spirelle.scr")
        subprocess.run(["mount", "-o", "remount,ro", str(mount)], check=True, timeout=10)
        return harness.Folder(mount, harness.windows_path(mount), mount / "Spirelle.scr",
                              mount / "Spirelle.ini")

    def test_a_save_that_goes_to_the_per_user_copy_says_so_once(self):
        per_user, per_user_windows = self.per_user_copy()

        def in_place(kind):
            folder = self.make_folder(name=kind)
            if kind == "folder":
                folder.ini.mkdir()
            elif kind == "large":
                with open(folder.ini, "wb") as f:
                    f.write(dialog.START)
                    f.truncate(70 << 20)  # sparse: 70 MB that take no room
            elif kind == "read-only":
                folder.ini.write_bytes(dialog.START)
                folder.ini.chmod(0o444)
            return folder

        # The reason, the folder, and the ring count the dialog starts from: the copy
        # starts from the file beside the program where it can be read.
        cases = (("フォルダーに書き込めません", self.read_only_folder, 300),
                 ("同じ名前のフォルダーがあります", lambda: in_place("folder"), 300),
                 ("64 MB より大きいファイルです", lambda: in_place("large"), 300),
                 ("読み取り専用です", lambda: in_place("read-only"), 250))
        for reason, make, tubes_read in cases:
            with self.subTest(reason):
                shutil.rmtree(per_user.parent, ignore_errors=True)
                folder = make()
                before = folder.ini.stat().st_size if folder.ini.is_file() else None
                _, proc = self.open_dialog(folder=folder)
                self.click(dialog.TUBE_BAR, dx=4)
                self.click(dialog.OK_LABEL)
                message, box = self.wait_message(proc, self.window, "the copy took the save")
                beside = folder.windows + r"\Spirelle.ini"
                self.assertEqual(message, "設定は利用者ごとのファイルに保存しました:\\n" + per_user_windows +
                                 "\\n次のファイルが使えないためです。" + reason + ":\\n" + beside +
                                 "\\nこれからは利用者ごとのファイルが先に読まれます。")
                self.session.key("Return", window=box)
                self.assert_exits(proc, within=10, code=0)
                tubes = settings.text("ﾁｭｰﾌﾞの数=")
                self.assertIn(tubes + b"%d\r\n" % (tubes_read - 1), per_user.read_bytes())
                if before is not None:
                    self.assertEqual(folder.ini.stat().st_size, before, "the file beside stays")

                # The next open reads the copy (one step further down), and its save says
                # nothing.
                _, proc = self.open_dialog(folder=folder)
                self.click(dialog.TUBE_BAR, dx=4)
                self.press_ok(proc)
                self.assertIn(tubes + b"%d\r\n" % (tubes_read - 2), per_user.read_bytes())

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
        # It names the one file it tried: a full disk sends nothing to the per-user copy.
        time.sleep(0.3)
        told = self.wait_output(self.start_program("message_texts", dialog.TITLE))
        self.assertTrue(told.endswith(r"\n" + folder.windows + r"\Spirelle.ini"), told)
        self.assertNotIn("AppData", told)
        self.session.key("Return", window=message[0])
        self.assert_exits(proc, within=10, code=0)
        self.assertEqual(folder.ini.read_bytes(), before, "the file is byte for byte as before")
        self.assertEqual(sorted(p.name for p in folder.path.iterdir()),
                         ["Spirelle.ini", "Spirelle.scr"], "no temporary file is left")


if __name__ == "__main__":
    unittest.main()
