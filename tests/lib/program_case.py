"""A test of the Linux program under a display server: its settings file, its frame log
and its exit, the same under X11 and Wayland."""

from __future__ import annotations

from pathlib import Path

from .bounded import BoundedTestCase
from .procs import Proc


def read_frame_log(path: Path) -> dict[str, list[str]]:
    """The lines of a frame log (SPIRELLE_FRAME_LOG), each a name and its values."""
    return {k: v for k, *v in (line.split() for line in path.read_text().splitlines())}


class ProgramTestCase(BoundedTestCase):
    """The program's home and configuration folder are the test's folder."""

    def write_settings(self, ini: bytes) -> Path:
        path = self.folder / "config" / "spirelle" / "Spirelle.ini"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(ini)
        return path

    def frame_log(self) -> dict[str, list[str]]:
        return read_frame_log(self.folder / "frames.log")

    def assert_exits(self, proc: Proc, within: float, code: int) -> None:
        try:
            self.assertEqual(proc.wait(within), code, proc.output())
        except AssertionError as error:
            self.fail(str(error))
