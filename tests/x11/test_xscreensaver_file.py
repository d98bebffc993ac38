"""`spirelle --add-to-xscreensaver` takes ~/.xscreensaver as it is: a FIFO, a link to a
device, a folder or a file larger than 1 MB in its place gets one line naming the path
and status 1, and nothing is written; a file whose mode refuses writes is left as it was,
with a line; a link is followed (a dangling one gets its target made, with its folders),
and stays a link. Each case ends within a second and costs no more than a few MB beyond
the program's own memory. No X display is needed."""

from __future__ import annotations

import os
import stat
import subprocess
import time
from pathlib import Path

import x11_harness as h

LISTED = "\t\t\t\tspirelle --root --no-settings-file\t\t    \\n"
OTHER_LINES = "mode: one\nselected: 0\n"


class AddToXscreensaverFile(h.BoundedTestCase):
    timeout = 60

    @classmethod
    def runs_root(cls) -> Path:
        return h.x11_dir()

    def setUp(self):
        super().setUp()
        if not (h.host_dir() / "spirelle").exists():
            self.skipTest(f"{h.host_dir() / 'spirelle'} is not built")

    def add(self, home: Path) -> tuple[int, str, float, int]:
        """Runs --add-to-xscreensaver in `home`: its status, its output, its seconds and
        its peak resident memory in kB. It is ended by its pid after two seconds."""
        home.mkdir(exist_ok=True)
        out = self.folder / "add.out"
        with open(out, "wb") as log:
            began = time.monotonic()
            popen = subprocess.Popen([str(h.host_dir() / "spirelle"), "--add-to-xscreensaver"],
                                     env={"HOME": str(home), "PATH": "/usr/bin:/bin"},
                                     stdout=log, stderr=log, stdin=subprocess.DEVNULL,
                                     start_new_session=True)
            while True:
                pid, status, usage = os.wait4(popen.pid, os.WNOHANG)
                if pid:
                    popen.returncode = os.waitstatus_to_exitcode(status)
                    break
                if time.monotonic() - began > 2:
                    h.procs.end(popen)
                    self.fail(f"--add-to-xscreensaver still runs after 2 s: {out.read_text()}")
                time.sleep(0.01)
        return popen.returncode, out.read_text(), time.monotonic() - began, usage.ru_maxrss

    def test_each_kind_of_file_in_its_place_gets_its_outcome_within_a_second(self):
        _, _, _, own = self.add(self.folder / "baseline")  # no file: the program's own memory
        cases = [
            # name, how the home is made, status, a part of the line, a check afterwards
            ("FIFO", lambda p: os.mkfifo(p), 1, "is not a regular file",
             lambda p: self.assertTrue(stat.S_ISFIFO(os.lstat(p).st_mode))),
            ("link to /dev/zero", lambda p: p.symlink_to("/dev/zero"), 1,
             "(a link to /dev/zero) is not a regular file",
             lambda p: self.assertEqual(os.readlink(p), "/dev/zero")),
            ("file of 2 MB", lambda p: os.truncate(p.touch() or p, 2 << 20), 1,
             "is larger than 1 MB", lambda p: self.assertEqual(p.stat().st_size, 2 << 20)),
            ("read-only file", lambda p: (p.write_text(OTHER_LINES), p.chmod(0o444)), 1,
             "may not be written (its mode 0444",
             lambda p: (self.assertEqual(p.read_text(), OTHER_LINES),
                        self.assertEqual(stat.S_IMODE(p.stat().st_mode), 0o444))),
            ("folder", lambda p: p.mkdir(), 1, "is a folder, not a file",
             lambda p: self.assertEqual(list(p.iterdir()), [])),
            ("dangling link", lambda p: p.symlink_to("dotfiles/x11/xscreensaver"), 0, "added",
             lambda p: (self.assertEqual(os.readlink(p), "dotfiles/x11/xscreensaver"),
                        self.assertIn(LISTED, (p.parent / "dotfiles/x11/xscreensaver")
                                      .read_text()))),
            ("link to a file",
             lambda p: ((p.parent / "mine").write_text(OTHER_LINES), p.symlink_to("mine")), 0,
             "added",
             lambda p: (self.assertEqual(os.readlink(p), "mine"),
                        self.assertTrue((p.parent / "mine").read_text()
                                        .startswith(OTHER_LINES)),
                        self.assertIn(LISTED, (p.parent / "mine").read_text()))),
        ]
        for name, make, status, line, check in cases:
            with self.subTest(case=name):
                home = self.folder / name.replace(" ", "-").replace("/", "")
                home.mkdir()
                path = home / ".xscreensaver"
                make(path)
                code, output, seconds, memory = self.add(home)
                self.assertEqual(code, status, output)
                self.assertEqual(output.count("\n"), 1, output)
                self.assertIn(str(path), output)
                self.assertIn(line, output)
                self.assertLess(seconds, 1.0, output)
                self.assertLess(memory - own, 4096, f"{memory} kB, the program's own {own} kB")
                check(path)
                self.assertEqual([p.name for p in home.iterdir() if ".xscreensaver." in p.name],
                                 [], "no temporary file is left")


if __name__ == "__main__":
    import unittest
    unittest.main()
