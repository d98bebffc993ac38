"""The dialog's link in a build that names no home page (SPIRELLE_HOME_URL empty): beside
the ZIP's INSTALL.txt it shows that file's name, and a press on it opens the file with
its associated program (Notepad, under Wine), the dialog staying open."""

import time
import unittest

import harness
from test_dialog import CANCEL_LABEL, START, DialogDriver

LINK = ("C", 180, 6540, 3210, 195)  # lbl_URL; its text starts at its left edge


def prefix_commands(session, needle: str) -> dict[int, list[str]]:
    """The command lines of the prefix's processes that hold `needle`."""
    return harness.prefix_processes(
        session, lambda args: needle.lower() in "\0".join(args).lower())


class DialogLinkTest(DialogDriver):
    def reg(self, *args: str) -> int:
        proc = self.session.wine("reg", *args, cwd=self.folder, log=self.folder / "reg.out")
        self._procs.append(proc)
        return self.assert_exits(proc, within=30)

    def associate_text_files(self) -> None:
        """.txt opens with Notepad, as on Windows (Wine's prefix names Notepad's command
        for text files but maps no extension to it); for this test alone."""
        key = r"HKLM\Software\Classes\.txt"
        if self.reg("query", key) == 0:
            return
        self.reg("add", key, "/ve", "/d", "txtfile", "/f")
        self.addCleanup(self.reg, "delete", key, "/f")

    def test_the_link_opens_the_help_file_beside_the_program(self):
        folder = self.make_folder(ini=START)
        (folder.path / "INSTALL.txt").write_bytes(b"Spirelle\r\n")
        self.associate_text_files()
        folder, proc = self.open_dialog(folder=folder)
        self.click(LINK, dx=12)
        deadline = time.monotonic() + 20
        while not (opened := prefix_commands(self.session, "INSTALL.txt")):
            self.assertLess(time.monotonic(), deadline, "nothing opened INSTALL.txt")
            time.sleep(0.2)
        for pid in opened:
            self.addCleanup(harness.kill_pid, pid)
        self.assertTrue(any("notepad" in " ".join(a).lower() for a in opened.values()),
                        f"INSTALL.txt is opened by {list(opened.values())}")
        self.assertTrue(proc.alive(), "the dialog stays open")
        self.click(CANCEL_LABEL)
        self.assert_exits(proc, within=10, code=0)


if __name__ == "__main__":
    unittest.main()
