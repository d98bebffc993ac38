"""The Linux program under the real xscreensaver daemon: a home whose .xscreensaver lists
`spirelle --root` as its one program; -activate makes the daemon start it on its own
window, which then shows the ring field (the settings from ~/.config/spirelle/), and
-deactivate ends it within two seconds. Values typed wrong in the list (what a typo in
the settings page gives) only warn: the hack keeps running. `spirelle
--add-to-xscreensaver` in a home without the file, or with one, lists it so that the
daemon runs it as the first of its programs, and a second run changes nothing. The
daemon starts no hacks as root, so as root it runs as nobody, with the program and its
settings copied into a run folder of that user's (the checkout may lie where nobody
cannot reach it)."""

import shutil
import subprocess
import time
import unittest
from pathlib import Path

import x11_harness as h

SETTINGS = dict(From=0x00FFFF, To=0x800080, Background=0x102040, Tube_Count=220)


def descendants(pid: int) -> list[int]:
    found, todo = [], [pid]
    while todo:
        children = h.procs.children(todo.pop())
        found += children
        todo += children
    return found


def command_line(pid: int) -> list[str]:
    try:
        return Path(f"/proc/{pid}/cmdline").read_bytes().decode().split("\0")
    except OSError:
        return []


@unittest.skipUnless(shutil.which("xscreensaver") and shutil.which("xscreensaver-command"),
                     "xscreensaver is not installed")
class UnderXscreensaver(h.TestCase):
    timeout = 90

    def setUp(self):
        super().setUp()
        self.run_folder = h.User_Run.make(self, self.folder)
        self.home = self.run_folder.folder
        self.hack = self.run_folder.copy(h.host_dir() / "spirelle")
        settings = self.home / ".config" / "spirelle" / "Spirelle.ini"
        settings.parent.mkdir(parents=True)
        settings.write_bytes(h.ini_bytes(**SETTINGS))
        self.write_list(f"programs: {self.hack} --root \\n\n")
        self.as_user = h.as_user()
        self.run_folder.check_runs(self, self.hack, settings)
        # The hack's folder on the PATH, as /usr/libexec/xscreensaver is for the daemon.
        self.user_env = {"PATH": f"{self.home}:/usr/bin:/bin", "DISPLAY": self.server.name,
                         "HOME": str(self.home)}

    def write_list(self, programs: str) -> None:
        (self.home / ".xscreensaver").write_text(
            "mode: one\nselected: 0\n" + programs +
            "lock: False\nsplash: False\nfade: False\nunfade: False\n"
            "timeout: 0:30:00\ncycle: 0:00:00\ndpmsEnabled: False\n")
        self.run_folder.own()

    def command(self, *args: str) -> subprocess.CompletedProcess:
        return h.procs.run([*self.as_user, "xscreensaver-command", *args], timeout=10,
                          env=self.user_env, check=False)

    def start_daemon(self) -> h.Proc:
        out = self.folder / "xscreensaver.out"
        with open(out, "wb") as log:
            popen = subprocess.Popen([*self.as_user, "xscreensaver", "--no-splash"],
                                     env=self.user_env, stdout=log, stderr=log,
                                     stdin=subprocess.DEVNULL, cwd=self.home,
                                     start_new_session=True)
        daemon = h.Proc(popen, "xscreensaver", out)
        self.addCleanup(self.end_all, daemon)
        deadline = time.monotonic() + 15
        while self.command("-time").returncode != 0:
            if time.monotonic() > deadline or not daemon.alive():
                self.fail(f"the daemon did not come up: {daemon.output()}")
            time.sleep(0.2)
        return daemon

    def end_all(self, daemon: h.Proc) -> None:
        for pid in reversed(descendants(daemon.pid)):
            h.procs.kill_pid(pid, grace=1)
        daemon.kill()

    def wait_hack(self, daemon: h.Proc, command=None) -> int:
        command = command or [str(self.hack), "--root"]
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            for pid in descendants(daemon.pid):
                if command_line(pid)[:len(command)] == command and h.procs.pid_running(pid):
                    return pid
            time.sleep(0.1)
        self.fail(f"the daemon started no {' '.join(command)}: {daemon.output()}")

    def daemons_window(self, hack: int) -> int:
        environ = Path(f"/proc/{hack}/environ").read_bytes().split(b"\0")
        named = [v.split(b"=", 1)[1] for v in environ if v.startswith(b"XSCREENSAVER_WINDOW=")]
        self.assertEqual(len(named), 1, "the daemon names its window")
        return int(named[0], 0)

    def wait_field(self, window: int, background: int, at_least: int = 20) -> None:
        width, height = self.size
        deadline = time.monotonic() + 10
        while True:
            colours = self.x.picture(window, width, height).colours()
            if background in colours and len(colours) > at_least:
                return
            if time.monotonic() > deadline:
                self.fail(f"the daemon's window shows {len(colours)} colours, not the field")
            time.sleep(0.2)

    def add_to_xscreensaver(self) -> subprocess.CompletedProcess:
        return h.procs.run([*self.as_user, str(self.hack), "--add-to-xscreensaver"], timeout=10,
                          env=self.user_env)

    def test_a_typo_in_the_list_warns_and_the_hack_keeps_running(self):
        self.write_list(f"programs: {self.hack} --root --bg notacolour --tubes 900 \\n\n")
        daemon = self.start_daemon()
        self.assertEqual(self.command("-activate").returncode, 0)
        hack = self.wait_hack(daemon)
        window = self.daemons_window(hack)
        masks = self.x.picture(window, 1, 1).masks
        self.wait_field(window, h.to_pixel((0, 0, 0), masks))  # the default background
        time.sleep(2)
        self.assertTrue(h.procs.pid_running(hack), "the hack still runs")
        self.assertEqual(self.wait_hack(daemon), hack, "and was not started again")
        output = daemon.output()
        self.assertIn("spirelle: warning: unknown colour 'notacolour'; using the default, black",
                      output)
        self.assertIn("spirelle: warning: --tubes must be a whole number from 200 to 500, not "
                      "'900'; using 500", output)
        self.assertNotIn("crashed", output)

    def test_add_to_xscreensaver_lists_it_first_and_a_second_run_changes_nothing(self):
        command = [str(self.hack), "--root", "--no-settings-file"]
        for start in ("no file", "a file of its own"):
            with self.subTest(start=start):
                if start == "no file":
                    (self.home / ".xscreensaver").unlink()
                else:
                    self.write_list("programs: \\\n  -  maze --root \\n\\\n\n")
                before = ((self.home / ".xscreensaver").read_text()
                          if start != "no file" else "")
                added = self.add_to_xscreensaver()
                self.assertIn("added", added.stdout.decode())
                text = (self.home / ".xscreensaver").read_text()
                for line in before.splitlines():
                    if not line.startswith("programs:"):
                        self.assertIn(line, text.splitlines(), "every line is kept")
                self.assertIn("nothing changed", self.add_to_xscreensaver().stdout.decode())
                self.assertEqual((self.home / ".xscreensaver").read_text(), text)

                # The daemon looks in its own folder first, where a package may have put
                # another spirelle: the line names this build's copy for the run.
                self.assertEqual(text.count("\t\tspirelle --root --no-settings-file\t"), 1)
                (self.home / ".xscreensaver").write_text(
                    text.replace("\t\tspirelle --root", f"\t\t{self.hack} --root"))
                self.run_folder.own()
                daemon = self.start_daemon()
                self.assertEqual(self.command("-select", "1").returncode, 0)
                hack = self.wait_hack(daemon, command)
                window = self.daemons_window(hack)
                masks = self.x.picture(window, 1, 1).masks
                self.wait_field(window, h.to_pixel((0, 0, 0), masks))
                self.end_all(daemon)


    def test_activate_draws_the_ring_field_on_the_daemons_window_and_deactivate_ends_it(self):
        daemon = self.start_daemon()
        self.assertEqual(self.command("-activate").returncode, 0)
        hack = self.wait_hack(daemon)
        window = self.daemons_window(hack)

        self.assert_shows_the_field(window, SETTINGS, "the daemon's window")

        self.assertEqual(self.command("-deactivate").returncode, 0)
        began = time.monotonic()
        while h.procs.pid_running(hack):
            if time.monotonic() - began > 2:
                self.fail("spirelle still runs two seconds after -deactivate")
            time.sleep(0.02)


if __name__ == "__main__":
    unittest.main()
