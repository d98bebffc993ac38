"""Harness of the end-to-end tests of the Linux program `spirelle` (no Wine).

Each test class gets an Xvfb of its own (class attributes `depth`, `size`, `shm`), a
connection to it through python3-xlib (`self.x`, a `lib.xlib.Connection`: windows made,
resized, destroyed, read back), and each test a folder `build/x11/runs/<Class.test>` that is the program's HOME, with its
settings in `config/spirelle/Spirelle.ini`. The oracle for pixels is `spirelle-tool
render` of the same settings, size and frames, brought to the window's pixel values.
Every process a test starts is ended by its pid; every wait has a bound.

`SPIRELLE_HOST_DIR` (default build/host) names the build with `spirelle` and
`spirelle-tool`; `SPIRELLE_X11_DIR` (default build/x11) the folder for runs and logs.
"""

from __future__ import annotations

import os
import resource
import subprocess
import sys
import time
import unittest
from array import array
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))

from lib import procs, xlib  # noqa: E402,F401
from lib.bounded import BoundedTestCase  # noqa: E402,F401  (test_xscreensaver_file)
from lib.program_case import ProgramTestCase  # noqa: E402
from lib.pictures import Image, difference  # noqa: E402
from lib.procs import REPO, Proc, from_repo, run  # noqa: E402,F401  (the tests use them)
from lib.settings import ini as ini_bytes  # noqa: E402,F401  (the tests' settings files)
from lib.user_run import User_Run, as_user  # noqa: E402,F401  (runs as nobody)
from lib.xserver import Display, XServer  # noqa: E402


def host_dir() -> Path:
    return from_repo(os.environ.get("SPIRELLE_HOST_DIR", "build/host"))


def x11_dir() -> Path:
    return from_repo(os.environ.get("SPIRELLE_X11_DIR", "build/x11"))


def to_pixel(rgb: tuple[int, int, int], masks: tuple[int, int, int]) -> int:
    """An 8-bit colour as the pixel value of a visual whose masks are 8 bits wide or
    narrower: each component's top bits, shifted into its mask."""
    value = 0
    for component, mask in zip(rgb, masks):
        shift = (mask & -mask).bit_length() - 1
        width = bin(mask).count("1")
        value |= (component >> (8 - width)) << shift
    return value


class TestCase(ProgramTestCase):
    """An Xvfb per class, a folder and a time limit per test, processes ended by pid."""
    depth = 24
    size = (640, 480)
    shm = True
    timeout = 60

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for tool in ("spirelle", "spirelle-tool"):
            if not (host_dir() / tool).exists():
                raise unittest.SkipTest(f"{host_dir() / tool} is not built")
        cls.server = XServer(Display([cls.size], depth=cls.depth, shm=cls.shm),
                             x11_dir() / "servers" / f"xvfb-{cls.depth}.log")
        cls.x = xlib.Connection(cls.server.name)

    @classmethod
    def tearDownClass(cls):
        cls.x.close()
        cls.server.stop()
        super().tearDownClass()

    @classmethod
    def runs_root(cls) -> Path:
        return x11_dir()

    # -- the program

    def env(self, **extra: str) -> dict[str, str]:
        env = {k: v for k, v in os.environ.items()
               if k not in ("XSCREENSAVER_WINDOW", "XDG_CONFIG_HOME", "SPIRELLE_PUSH",
                            "SPIRELLE_WARM_FRAMES", "WAYLAND_DISPLAY")}
        env.update(DISPLAY=self.server.name, HOME=str(self.folder),
                   XDG_CONFIG_HOME=str(self.folder / "config"),
                   SPIRELLE_FRAME_LOG=str(self.folder / "frames.log"))
        env.update(extra)
        return env

    def start(self, *args: str, env: dict[str, str] | None = None,
              address_space: int | None = None) -> Proc:
        """Starts spirelle; `address_space` limits its memory, in bytes (ulimit -v)."""
        out = self.folder / f"spirelle-{len(self._procs)}.out"
        limit = None
        if address_space:
            def limit():
                resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
        with open(out, "wb") as log:
            popen = subprocess.Popen([str(host_dir() / "spirelle"), *args], stdout=log,
                                     stderr=log, stdin=subprocess.DEVNULL,
                                     env=env or self.env(), start_new_session=True,
                                     preexec_fn=limit)
        proc = Proc(popen, "spirelle", out)
        self._procs.append(proc)
        return proc

    # -- the oracle

    def reference(self, width: int, height: int, frames: int, ini: bytes,
                  masks: tuple[int, int, int]) -> array:
        """What the window must hold: render's picture as the window's pixel values."""
        return self.reference_in(width, height, frames, ini,
                                 lambda rgb: to_pixel(rgb, masks),
                                 "H" if max(masks) <= 0xFFFF else "I")

    def reference_in(self, width: int, height: int, frames: int, ini: bytes,
                     convert, code: str = "I") -> array:
        """Render's picture with each colour (r, g, b) turned into a value by `convert`."""
        ini_path = self.folder / f"reference-{width}x{height}.ini"
        ini_path.write_bytes(ini)
        png = self.folder / f"reference-{width}x{height}-{frames}.png"
        run([str(host_dir() / "spirelle-tool"), "render", "--ini", str(ini_path),
             "--size", f"{width}x{height}", "--frames", str(frames), "--out", str(png)],
            timeout=60)
        rgb = Image.from_file(png).data
        cache: dict[bytes, int] = {}
        values = array(code)
        for i in range(0, len(rgb), 3):
            key = rgb[i:i + 3]
            value = cache.get(key)
            if value is None:
                value = cache[key] = convert(tuple(key))
            values.append(value)
        return values

    def palette(self, width: int, height: int, frames: int, ini: bytes,
                masks: tuple[int, int, int]) -> set[int]:
        """Every ring colour of the first `frames` frames (from trace), as pixel values."""
        ini_path = self.folder / "palette.ini"
        ini_path.write_bytes(ini)
        text = run([str(host_dir() / "spirelle-tool"), "trace", "--ini", str(ini_path),
                    "--size", f"{width}x{height}", "--frames", str(frames)],
                   timeout=120).stdout.decode()
        colours = {int(line.rsplit(" ", 1)[1]) for line in text.splitlines()}
        return {to_pixel((c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), masks) for c in colours}

    def assert_shows_the_field(self, window: int, settings: dict, whose: str = "its window",
                               within: float = 10) -> None:
        """Waits until the window shows the ring field of these settings (`settings` as
        ini_bytes takes them, the background among them) at the test's size: the
        background and more than 20 colours, every one of them the background or a
        ring colour of the first 3000 frames."""
        width, height = self.size
        masks = self.x.picture(window, 1, 1).masks
        allowed = self.palette(width, height, 3000, ini_bytes(**settings), masks)
        bgr = settings["Background"]
        background = to_pixel((bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF), masks)
        deadline = time.monotonic() + within
        while True:
            colours = self.x.picture(window, width, height).colours()
            self.assertLessEqual(colours, allowed | {background})
            if background in colours and len(colours) > 20:
                return
            if time.monotonic() > deadline:
                self.fail(f"{whose} shows {len(colours)} colours, not the field")
            time.sleep(0.2)

    def wait_picture(self, window: int, width: int, height: int, expected: array,
                     within: float = 15, convert=None) -> xlib.Picture:
        """Waits until the window holds exactly `expected` (its pixel values, or what
        `convert` makes of the picture); fails naming the pixels that differ."""
        deadline = time.monotonic() + within
        while True:
            shown = self.x.picture(window, width, height)
            if convert:
                shown.values = convert(shown.values)
            if shown.values == expected:
                return shown
            if time.monotonic() > deadline:
                self.fail(difference(shown.values, expected, width))
            time.sleep(0.2)
