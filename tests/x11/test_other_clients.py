"""The Linux program under two more real clients, as an unprivileged user on Xvfb:
mate-screensaver (under dbus-run-session; theme screensavers-spirelle, mode single, from
the installed desktop entry) runs it on its window at --activate, and --deactivate ends
it; xsecurelock (XSECURELOCK_SAVER naming the program) runs it on its saver window while
it locks, and it ends with the locker. Each is skipped, saying why, where the client is
not installed. mate-screensaver runs only programs that lie in its own folders, among
them /usr/libexec/xscreensaver: its test needs the package installed, and
tests/checks/packages.sh runs it while it is."""

import os
import shutil
import signal
import subprocess
import time
import unittest
from pathlib import Path

import x11_harness as h

SETTINGS = dict(From=0x00FFFF, To=0x800080, Background=0x102040, Tube_Count=220)


class Client(h.TestCase):
    """A home of its own with a copy of the program and its settings file, in a run
    folder owned by nobody when the tests run as root (h.User_Run: the checkout may lie
    where nobody cannot reach it); every process that runs with that home is ended by
    its id afterwards (the clients start helpers that leave their parents)."""
    timeout = 90

    def setUp(self):
        super().setUp()
        self.run_folder = h.User_Run.make(self, self.folder)
        self.home = self.run_folder.folder
        self.program = self.run_folder.copy(h.host_dir() / "spirelle")
        self.settings = self.home / ".config" / "spirelle" / "Spirelle.ini"
        self.settings.parent.mkdir(parents=True)
        self.settings.write_bytes(h.ini_bytes(**SETTINGS))
        self.as_user = h.as_user()
        self.addCleanup(self.end_home_processes)
        # No session bus unless a test starts one, no accessibility bus either.
        self.user_env = {"PATH": f"{self.home}:/usr/bin:/bin", "DISPLAY": self.server.name,
                         "HOME": str(self.home), "XDG_CONFIG_HOME": str(self.home / ".config"),
                         "NO_AT_BRIDGE": "1", "GTK_A11Y": "none", "GIO_USE_VFS": "local",
                         "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.home}/no-bus"}

    def own_home(self):
        self.run_folder.own()
        self.run_folder.check_runs(self, self.program, self.settings)

    def home_processes(self) -> list[int]:
        marker = f"HOME={self.home}".encode()
        found = []
        for entry in os.listdir("/proc"):
            if entry.isdigit() and int(entry) != os.getpid():
                try:
                    if marker in Path(f"/proc/{entry}/environ").read_bytes().split(b"\0"):
                        found.append(int(entry))
                except OSError:
                    pass
        return found

    def end_home_processes(self):
        for pid in self.home_processes():
            h.procs.kill_pid(pid, grace=1)

    def start_user(self, args, name, env=None) -> h.Proc:
        out = self.folder / f"{name}.out"
        with open(out, "wb") as log:
            popen = subprocess.Popen([*self.as_user, *args], env=env or self.user_env,
                                     stdout=log, stderr=log, stdin=subprocess.DEVNULL,
                                     cwd=self.home, start_new_session=True)
        proc = h.Proc(popen, name, out)
        self._procs.append(proc)
        return proc

    def wait_spirelle(self, within=15) -> int:
        program = str(self.program)
        deadline = time.monotonic() + within
        while time.monotonic() < deadline:
            for pid in self.home_processes():
                try:
                    if os.readlink(f"/proc/{pid}/exe") == program and h.procs.pid_running(pid):
                        return pid
                except OSError:
                    pass
            time.sleep(0.1)
        self.fail("the client started no spirelle")

    def its_window(self, pid: int) -> int:
        environ = Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
        named = [v.split(b"=", 1)[1] for v in environ if v.startswith(b"XSCREENSAVER_WINDOW=")]
        self.assertEqual(len(named), 1, "the client names its window")
        return int(named[0], 0)

    def assert_ends(self, pid: int, within: float):
        deadline = time.monotonic() + within
        while h.procs.pid_running(pid):
            if time.monotonic() > deadline:
                self.fail(f"spirelle still runs {within:g} s later")
            time.sleep(0.05)


INSTALLED = Path("/usr/libexec/xscreensaver/spirelle")
INSTALLED_ENTRY = Path("/usr/share/applications/screensavers/spirelle.desktop")


@unittest.skipUnless(shutil.which("mate-screensaver") and shutil.which("dbus-run-session"),
                     "mate-screensaver (or dbus-run-session) is not installed")
@unittest.skipUnless(INSTALLED.exists() and INSTALLED_ENTRY.exists(),
                     "mate-screensaver runs only programs in its own folders: the package is "
                     "not installed (tests/checks/packages.sh runs this test as root while it is)")
class UnderMateScreensaver(Client):
    def setUp(self):
        super().setUp()
        self.program = INSTALLED  # what the package's entry names
        keyfile = self.home / ".config" / "glib-2.0" / "settings" / "keyfile"
        keyfile.parent.mkdir(parents=True)
        keyfile.write_text("[org/mate/screensaver]\nmode='single'\n"
                           "themes=['screensavers-spirelle']\nlock-enabled=false\n"
                           "idle-activation-enabled=false\n")
        self.own_home()
        self.user_env.update(XDG_DATA_DIRS="/usr/share", XDG_CURRENT_DESKTOP="MATE",
                             GSETTINGS_BACKEND="keyfile")
        del self.user_env["DBUS_SESSION_BUS_ADDRESS"]

    def command(self, *args: str) -> subprocess.CompletedProcess:
        env = dict(self.user_env, DBUS_SESSION_BUS_ADDRESS=self.bus)
        return h.procs.run([*self.as_user, "mate-screensaver-command", *args], timeout=10,
                          env=env, check=False)

    def test_activate_runs_it_on_its_window_and_deactivate_ends_it(self):
        bus_file = self.home / "bus"
        self.start_user(["dbus-run-session", "--", "sh", "-c",
                         f'echo "$DBUS_SESSION_BUS_ADDRESS" > {bus_file}; '
                         "exec mate-screensaver --no-daemon"], "mate-screensaver")
        deadline = time.monotonic() + 15
        while True:
            self.bus = bus_file.read_text().strip() if bus_file.exists() else ""
            if self.bus and self.command("--query").returncode == 0:
                break
            if time.monotonic() > deadline:
                self.fail("mate-screensaver did not come up")
            time.sleep(0.2)
        self.assertEqual(self.command("--activate").returncode, 0)
        hack = self.wait_spirelle()
        self.assert_shows_the_field(self.its_window(hack), SETTINGS)
        self.assertEqual(self.command("--deactivate").returncode, 0)
        self.assert_ends(hack, within=3)


@unittest.skipUnless(shutil.which("xsecurelock"), "xsecurelock is not installed")
class UnderXsecurelock(Client):
    def test_it_draws_on_the_saver_window_and_ends_with_the_locker(self):
        self.own_home()
        env = dict(self.user_env, XSECURELOCK_SAVER=str(self.program))
        locker = self.start_user(["xsecurelock"], "xsecurelock", env=env)
        hack = self.wait_spirelle()
        self.assert_shows_the_field(self.its_window(hack), SETTINGS)
        locker.popen.send_signal(signal.SIGTERM)
        self.assert_ends(hack, within=3)


if __name__ == "__main__":
    unittest.main()
