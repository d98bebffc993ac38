"""The Linux program's settings file in the encodings editors write: UTF-8 (without a
byte-order mark) is read as UTF-8, and a file that holds none of the keys but lines
that look like settings is named in one line on stderr. A value read otherwise than it
is written gets one line that says how it reads, and a file that cannot be read one
line with its reason; the picture is what the file's rules give (the defaults for a
file that cannot be read), and the run goes on."""

import os
import shutil
import signal
import subprocess
import tempfile
from pathlib import Path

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

    def test_each_value_read_otherwise_and_each_file_that_cannot_be_read_gets_one_line(self):
        colour_form = ("; a colour is the decimal number the Windows dialog writes, blue * "
                       "65536 + green * 256 + red (255 for red), not #RRGGBB")

        def text(line: str):
            return lambda path: path.write_bytes(f"[Section]\n{line}\n".encode())

        def sparse(path: Path):
            with open(path, "wb") as f:
                f.truncate(100 << 20)

        cases = [
            # the case, how the file is made, its line after the path, whether its
            # values are the file's (else the defaults)
            ("wavelength abc", text("色の波長=abc"),
             ": 色の波長=abc is no number, so it reads as 0; the dialog's range is 160 to 500",
             True),
            ("colour 25S", text("色の範囲(F)=25S"),
             ": 色の範囲(F)=25S is no number, so it reads as 0 (#000000)" + colour_form, True),
            ("colour #ff0000", text("色の範囲(F)=#ff0000"),
             ": 色の範囲(F)=#ff0000 is no number, so it reads as 0 (#000000)" + colour_form, True),
            ("900 rings", text("ﾁｭｰﾌﾞの数=900"),
             ": ﾁｭｰﾌﾞの数=900 lies outside the dialog's range 200 to 500; it is used as 900",
             True),
            ("a folder", lambda path: path.mkdir(), " (a folder); the defaults follow", False),
            ("a FIFO", lambda path: os.mkfifo(path),
             " (not a regular file); the defaults follow", False),
            ("100 MB", sparse, " (larger than 64 MB); the defaults follow", False),
        ]
        for name, make, line, own_values in cases:
            with self.subTest(case=name):
                path = self.folder / "config" / "spirelle" / "Spirelle.ini"
                if path.is_dir():
                    path.rmdir()
                elif path.exists():
                    path.unlink()
                path.parent.mkdir(parents=True, exist_ok=True)
                make(path)
                ini = path.read_bytes() if own_values else b""
                expected = ("spirelle: warning: " + str(path) + line if own_values
                            else "spirelle: warning: cannot read " + str(path) + line)
                self.assert_line_and_picture(self.start, ini, expected)

    def test_a_file_of_mode_000_gets_its_reason_and_the_defaults(self):
        # Root reads any file: the program runs as nobody then, from a folder of its
        # own that nobody can reach.
        as_user = []
        folder = Path(tempfile.mkdtemp(prefix="spirelle-mode000-"))
        self.addCleanup(shutil.rmtree, folder, True)
        folder.chmod(0o755)
        program = folder / "spirelle"
        shutil.copy2(h.host_dir() / "spirelle", program)
        path = folder / "config" / "spirelle" / "Spirelle.ini"
        path.parent.mkdir(parents=True)
        path.write_bytes("[Section]\nﾁｭｰﾌﾞの数=450\n".encode())
        path.chmod(0)
        if os.geteuid() == 0:
            if not shutil.which("setpriv"):
                self.skipTest("root reads a file of mode 000, and setpriv is not there to "
                              "run the program as nobody")
            as_user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
            for p in (folder, *folder.rglob("*")):
                os.chown(p, 65534, 65534, follow_symlinks=False)
            if h.run([*as_user, str(program), "--version"], timeout=10,
                     check=False).returncode != 0:
                self.skipTest(f"nobody cannot run {program}")

        def start(*args: str) -> h.Proc:
            out = self.folder / f"spirelle-{len(self._procs)}.out"
            env = self.env(HOME=str(folder), XDG_CONFIG_HOME=str(folder / "config"))
            env.pop("SPIRELLE_FRAME_LOG")
            with open(out, "wb") as log:
                popen = subprocess.Popen([*as_user, str(program), *args], stdout=log,
                                         stderr=log, stdin=subprocess.DEVNULL, env=env,
                                         start_new_session=True)
            proc = h.Proc(popen, "spirelle", out)
            self._procs.append(proc)
            return proc

        self.assert_line_and_picture(
            start, b"", f"spirelle: warning: cannot read {path} (permission denied); the "
                        "defaults follow")

    def assert_line_and_picture(self, start, ini: bytes, line: str) -> None:
        """Runs the program on a window of its own making (as a daemon does) for 5 frames:
        its one line is `line`, and the window shows what render draws from `ini`."""
        window = self.x.make_window(300, 180)
        self.addCleanup(self.x.destroy, window)
        proc = start("--window-id", str(window), "--frames", "5")
        masks = self.x.picture(window, 1, 1).masks
        self.wait_picture(window, 300, 180, self.reference(300, 180, 5, ini, masks))
        self.assertTrue(proc.alive(), "the run goes on")
        self.assertEqual(self.stop(proc), line + "\n")
