"""The Linux program under the real xscreensaver daemon: a home whose .xscreensaver lists
`spirelle --root` as its one program; -activate makes the daemon start it on its own
window, which then shows the ring field (the settings from ~/.config/spirelle/), and
-deactivate ends it within two seconds. The daemon starts no hacks as root, so as root
it runs as nobody."""

import os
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
        children = h.e2e._children(todo.pop())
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
        self.home = self.folder / "home"
        self.hack = self.home / "spirelle"
        (self.home / ".config" / "spirelle").mkdir(parents=True)
        shutil.copy2(h.host_dir() / "spirelle", self.hack)
        (self.home / ".config" / "spirelle" / "Spirelle.ini").write_bytes(h.ini_bytes(**SETTINGS))
        (self.home / ".xscreensaver").write_text(
            "mode: one\nselected: 0\n"
            f"programs: {self.hack} --root \\n\n"
            "lock: False\nsplash: False\nfade: False\nunfade: False\n"
            "timeout: 0:30:00\ncycle: 0:00:00\ndpmsEnabled: False\n")
        self.as_user = []
        if os.geteuid() == 0:
            self.as_user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
            for path in [self.home, *self.home.rglob("*")]:
                os.chown(path, 65534, 65534)
        self.user_env = {"PATH": "/usr/bin:/bin", "DISPLAY": self.server.name,
                         "HOME": str(self.home)}

    def command(self, *args: str) -> subprocess.CompletedProcess:
        return h.e2e._run([*self.as_user, "xscreensaver-command", *args], timeout=10,
                          env=self.user_env, check=False)

    def start_daemon(self) -> h.e2e.Proc:
        out = self.folder / "xscreensaver.out"
        with open(out, "wb") as log:
            popen = subprocess.Popen([*self.as_user, "xscreensaver", "--no-splash"],
                                     env=self.user_env, stdout=log, stderr=log,
                                     stdin=subprocess.DEVNULL, cwd=self.home,
                                     start_new_session=True)
        daemon = h.e2e.Proc(popen, "xscreensaver", out)
        self.addCleanup(self.end_all, daemon)
        deadline = time.monotonic() + 15
        while self.command("-time").returncode != 0:
            if time.monotonic() > deadline or not daemon.alive():
                self.fail(f"the daemon did not come up: {daemon.output()}")
            time.sleep(0.2)
        return daemon

    def end_all(self, daemon: h.e2e.Proc) -> None:
        for pid in reversed(descendants(daemon.pid)):
            h.e2e._kill_pid(pid, grace=1)
        daemon.kill()

    def wait_hack(self, daemon: h.e2e.Proc) -> int:
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            for pid in descendants(daemon.pid):
                if command_line(pid)[:2] == [str(self.hack), "--root"] and h.e2e._pid_running(pid):
                    return pid
            time.sleep(0.1)
        self.fail(f"the daemon started no spirelle: {daemon.output()}")

    def test_activate_draws_the_ring_field_on_the_daemons_window_and_deactivate_ends_it(self):
        daemon = self.start_daemon()
        self.assertEqual(self.command("-activate").returncode, 0)
        hack = self.wait_hack(daemon)
        environ = Path(f"/proc/{hack}/environ").read_bytes().split(b"\0")
        named = [v.split(b"=", 1)[1] for v in environ if v.startswith(b"XSCREENSAVER_WINDOW=")]
        self.assertEqual(len(named), 1, "the daemon names its window")
        window = int(named[0], 0)

        width, height = self.size
        masks = self.x.picture(window, 1, 1).masks
        allowed = self.palette(width, height, 3000, h.ini_bytes(**SETTINGS), masks)
        background = h.to_pixel((0x40, 0x20, 0x10), masks)
        deadline = time.monotonic() + 10
        while True:
            colours = self.x.picture(window, width, height).colours()
            self.assertLessEqual(colours, allowed | {background})
            if background in colours and len(colours) > 20:
                break
            if time.monotonic() > deadline:
                self.fail(f"the daemon's window shows {len(colours)} colours, not the field")
            time.sleep(0.2)

        self.assertEqual(self.command("-deactivate").returncode, 0)
        began = time.monotonic()
        while h.e2e._pid_running(hack):
            if time.monotonic() - began > 2:
                self.fail("spirelle still runs two seconds after -deactivate")
            time.sleep(0.02)


if __name__ == "__main__":
    unittest.main()
