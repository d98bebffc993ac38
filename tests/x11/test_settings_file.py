"""The Linux program's settings file in the encodings editors write: UTF-8 (without a
byte-order mark) is read as UTF-8, and a file that holds none of the keys but lines
that look like settings is named in one line on stderr."""

import signal

import x11_harness as h

UTF8 = "[Section]\nﾁｭｰﾌﾞの数=450\n背景色=255\n".encode("utf-8")


class SettingsFile(h.TestCase):
    def run_on_window(self, ini: bytes, frames: int):
        self.write_settings(ini)
        window = self.x.make_window(300, 180)
        self.addCleanup(self.x.destroy, window)
        return window, self.start("--window-id", str(window), "--frames", str(frames))

    def stop(self, proc) -> str:
        proc.popen.send_signal(signal.SIGTERM)
        self.assert_exits(proc, within=2, code=0)
        return proc.output()

    def test_utf8_file_is_read_as_utf8(self):
        window, proc = self.run_on_window(UTF8, 30)
        masks = self.x.picture(window, 1, 1).masks
        expected = self.reference(300, 180, 30, h.ini_bytes(Tube_Count=450, Background=255), masks)
        self.wait_picture(window, 300, 180, expected)
        self.assertEqual(self.stop(proc), "")

    def test_keys_in_a_file_that_is_not_utf8_throughout_are_named_in_one_line(self):
        window, proc = self.run_on_window(UTF8 + b"; \xff\n", 5)
        masks = self.x.picture(window, 1, 1).masks
        self.wait_picture(window, 300, 180, self.reference(300, 180, 5, b"", masks))
        output = self.stop(proc)
        self.assertEqual(output.count("\n"), 1, output)
        self.assertTrue(output.startswith("spirelle: warning: "), output)
        self.assertIn("holds the settings' keys in UTF-8, but is not UTF-8 throughout", output)
