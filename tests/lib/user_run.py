"""A run folder for a program that a test starts as an unprivileged user.

Daemons such as xscreensaver start no programs as root, so the tests run them as
`nobody` when they run as root. A checkout may lie in a folder that nobody cannot
enter (root's home, a home folder of mode 0700): the test then copies what that user
needs into a folder of its own under the system's temporary folder, owned by the user,
and removes it afterwards. A test that runs as an ordinary user runs as itself, in a
folder below its own."""

from __future__ import annotations

import grp
import os
import pwd
import shutil
import stat
import subprocess
import tempfile
import unittest
from pathlib import Path

USER, GROUP = "nobody", "nogroup"


def drops_to_user() -> bool:
    return os.geteuid() == 0


def as_user() -> list[str]:
    """The prefix that runs a command as the unprivileged user (empty when not root)."""
    if not drops_to_user():
        return []
    return ["setpriv", f"--reuid={USER}", f"--regid={GROUP}", "--clear-groups"]


def others_can_enter(folder: Path) -> bool:
    """Whether a user with no rights of owner or group can reach paths inside `folder`
    (every folder on the way lets others search it)."""
    for path in [folder, *folder.parents]:
        try:
            if not path.stat().st_mode & stat.S_IXOTH:
                return False
        except OSError:
            return False
    return True


def _base() -> Path | None:
    for candidate in (tempfile.gettempdir(), "/tmp", "/var/tmp", "/dev/shm"):
        path = Path(candidate)
        if path.is_dir() and others_can_enter(path):
            return path
    return None


class User_Run:
    """A folder the user owns and can reach, for the program, its settings and its files.
    `make(test, beside)` makes it (below `beside` when no user change is needed) and
    registers its removal with the test; `copy` brings a file in; `own` gives everything
    in it to the user; `check_runs` skips the test, saying why, when the user cannot
    run a program there."""

    def __init__(self, folder: Path):
        self.folder = folder

    @classmethod
    def make(cls, test: unittest.TestCase, beside: Path) -> "User_Run":
        if not drops_to_user():
            folder = beside / "home"
            folder.mkdir(parents=True)
            return cls(folder)
        base = _base()
        if base is None:
            test.skipTest(f"no temporary folder that {USER} can reach (tried $TMPDIR, /tmp, "
                          "/var/tmp, /dev/shm)")
        folder = Path(tempfile.mkdtemp(prefix="spirelle-run-", dir=base)).resolve()
        test.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        folder.chmod(0o755)
        return cls(folder)

    def copy(self, source: Path, name: str | None = None) -> Path:
        target = self.folder / (name or source.name)
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source, target)
        return target

    def own(self) -> None:
        """Gives the folder and all in it to the user (nothing to do when not root)."""
        if drops_to_user():
            uid, gid = _ids()
            for path in [self.folder, *self.folder.rglob("*")]:
                os.chown(path, uid, gid, follow_symlinks=False)

    def check_runs(self, test: unittest.TestCase, program: Path, *readable: Path) -> None:
        """Skips the test when the user cannot run `program` or read the `readable` files
        (a temporary folder mounted noexec, say): the test would fail for the folder,
        not for the program."""
        for path, mode in [(program, "-x"), *((p, "-r") for p in readable)]:
            probe = subprocess.run([*as_user(), "test", mode, str(path)], timeout=10,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if probe.returncode != 0:
                what = "run" if mode == "-x" else "read"
                test.skipTest(f"{USER} cannot {what} {path} in its run folder (mounted "
                              "noexec, or not reachable)")


def _ids() -> tuple[int, int]:
    return pwd.getpwnam(USER).pw_uid, grp.getgrnam(GROUP).gr_gid
