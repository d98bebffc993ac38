"""Harness of the end-to-end tests of `spirelle` on Wayland.

Each test gets a folder `build/wayland/runs/<Class.test>` (the program's HOME, its settings in
`config/spirelle/Spirelle.ini`) and a compositor of its own in it: sway, headless with the
pixman renderer and the outputs its config lays out, or weston, headless. Both refuse to run
as root, so as root they run as nobody, with a runtime folder that nobody owns; the clients
(spirelle, grim, swaymsg, wtype, swayidle) run as the test and reach it there. Screenshots
come from grim; the oracle for pixels is `spirelle-tool render` of the same settings, size,
frames and seed. Every process is ended by its pid; every wait has a bound.
"""

from __future__ import annotations

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))

from lib import procs  # noqa: E402,F401
from lib.program_case import ProgramTestCase  # noqa: E402
from lib.pictures import Image  # noqa: E402
from lib.procs import Proc, from_repo, run  # noqa: E402,F401
from lib.settings import ini as ini_bytes  # noqa: E402,F401

NOBODY = 65534


def host_dir() -> Path:
    return from_repo(os.environ.get("SPIRELLE_HOST_DIR", "build/host"))


def wayland_dir() -> Path:
    return from_repo(os.environ.get("SPIRELLE_WAYLAND_DIR", "build/wayland"))


def as_user() -> list[str]:
    if os.geteuid() != 0:
        return []
    return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


class Compositor:
    """A compositor started for one test, its socket in a runtime folder of its own."""

    def __init__(self, folder: Path, command: list[str], env: dict[str, str], name: str):
        # A socket's path holds at most 108 bytes: the runtime folder is a short one.
        self.runtime = Path(tempfile.mkdtemp(prefix="spirelle-wl-"))
        if os.geteuid() == 0:
            os.chown(self.runtime, NOBODY, NOBODY)
        self.log = folder / f"{name}.log"
        base = {"PATH": "/usr/bin:/bin", "HOME": str(folder), "XDG_RUNTIME_DIR": str(self.runtime)}
        with open(self.log, "wb") as out:
            popen = subprocess.Popen([*as_user(), *command], env={**base, **env}, stdout=out,
                                     stderr=out, stdin=subprocess.DEVNULL, cwd=folder,
                                     start_new_session=True)
        self.proc = Proc(popen, name, self.log)
        deadline = time.monotonic() + 15
        self.socket = None
        while time.monotonic() < deadline and self.proc.alive():
            sockets = [p.name for p in self.runtime.glob("wayland-*") if not p.name.endswith(".lock")]
            if sockets and self.ready():
                self.socket = sockets[0]
                return
            time.sleep(0.1)
        raise unittest.SkipTest(f"{name} did not start: {self.proc.output()[-600:]}")

    def ready(self) -> bool:
        return True

    def env(self) -> dict[str, str]:
        return {"XDG_RUNTIME_DIR": str(self.runtime), "WAYLAND_DISPLAY": self.socket or ""}

    def stop(self) -> None:
        self.proc.kill()
        shutil.rmtree(self.runtime, ignore_errors=True)


class Sway(Compositor):
    """sway 1.7 headless: `outputs` of its config (`output HEADLESS-1 resolution ...` lines),
    `count` outputs made at the start (more come with create_output).

    Or, `inside` another sway, a nested one whose `count` outputs (WL-1, WL-2, ...) are
    windows of that one: closing such a window unplugs the output, which sway 1.7 cannot do
    to a headless output."""

    def __init__(self, folder: Path, outputs: list[str], count: int, extra: str = "",
                 inside: "Sway | None" = None):
        if not shutil.which("sway"):
            raise unittest.SkipTest("sway is not installed")
        name = "sway-inner" if inside else "sway"
        config = folder / f"{name}.config"
        config.write_text("\n".join(outputs) + "\n" + extra +
                          "\ndefault_border none\nfocus_follows_mouse no\n")
        config.chmod(0o644)
        backend = {"WLR_BACKENDS": "headless", "WLR_HEADLESS_OUTPUTS": str(count)}
        if inside:
            backend = {"WLR_BACKENDS": "wayland", "WLR_WL_OUTPUTS": str(count),
                       "WAYLAND_DISPLAY": str(inside.runtime / inside.socket)}
        super().__init__(folder, ["sway", "-c", str(config)],
                         {**backend, "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"},
                         name)

    def ready(self) -> bool:
        return bool(list(self.runtime.glob("sway-ipc.*.sock")))

    def env(self) -> dict[str, str]:
        sockets = list(self.runtime.glob("sway-ipc.*.sock"))
        return {**super().env(), "SWAYSOCK": str(sockets[0]) if sockets else ""}

    def msg(self, *args: str, kind: str | None = None):
        command = ["swaymsg", *(["-t", kind] if kind else []), "-r", "--", *args]
        out = run(command, timeout=10, env={**os.environ, **self.env()}, check=False)
        return json.loads(out.stdout or b"null")

    def outputs(self) -> list[dict]:
        return self.msg(kind="get_outputs")

    def shot(self, output: str) -> Image:
        """The output's picture in its physical pixels."""
        path = self.log.parent / f"shot-{output}.png"
        run(["grim", "-o", output, str(path)], timeout=20, env={**os.environ, **self.env()})
        return Image.from_file(path)


class Weston(Compositor):
    """weston headless: a compositor without a layer shell."""

    def __init__(self, folder: Path, width: int = 640, height: int = 480):
        if not shutil.which("weston"):
            raise unittest.SkipTest("weston is not installed")
        super().__init__(folder, ["weston", "--backend=headless-backend.so", "--no-config",
                                  f"--width={width}", f"--height={height}", "--idle-time=0",
                                  "--use-pixman"], {}, "weston")


class TestCase(ProgramTestCase):
    timeout = 60

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for tool in ("spirelle", "spirelle-tool", "pointer_device"):
            if not (host_dir() / tool).exists():
                raise unittest.SkipTest(f"{host_dir() / tool} is not built")

    @classmethod
    def runs_root(cls) -> Path:
        return wayland_dir()

    def setUp(self):
        super().setUp()
        if os.geteuid() == 0:
            # nobody must reach the compositor's config and runtime folder
            for path in [self.folder, *self.folder.parents]:
                path.chmod(path.stat().st_mode | 0o011)
                if path == wayland_dir():
                    break

    def sway(self, outputs: list[str], count: int | None = None, extra: str = "",
             inside: Sway | None = None) -> Sway:
        """The test's compositor (the one its programs reach), stopped at its end."""
        sway = Sway(self.folder, outputs, count if count is not None else len(outputs), extra,
                    inside)
        self.addCleanup(sway.stop)
        self.compositor = sway
        return sway

    def weston(self) -> Weston:
        weston = Weston(self.folder)
        self.addCleanup(weston.stop)
        self.compositor = weston
        return weston

    def env(self, **extra: str) -> dict[str, str]:
        env = {k: v for k, v in os.environ.items()
               if k not in ("XSCREENSAVER_WINDOW", "XDG_CONFIG_HOME", "DISPLAY", "WAYLAND_DISPLAY",
                            "SPIRELLE_WARM_FRAMES", "SPIRELLE_WAYLAND_FAULT")}
        env.update(HOME=str(self.folder), XDG_CONFIG_HOME=str(self.folder / "config"),
                   SPIRELLE_FRAME_LOG=str(self.folder / "frames.log"), **self.compositor.env())
        env.update(extra)
        return env

    def start(self, *args: str, env: dict[str, str] | None = None, program: str = "spirelle",
              address_space: int | None = None) -> Proc:
        out = self.folder / f"{program}-{len(self._procs)}.out"
        limit = None
        if address_space:
            import resource

            def limit():
                resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
        command = [str(host_dir() / program)] if "/" not in program and (host_dir() / program).exists() \
            else [program]
        with open(out, "wb") as log:
            popen = subprocess.Popen([*command, *args], stdout=log, stderr=log,
                                     stdin=subprocess.DEVNULL, env=env or self.env(),
                                     start_new_session=True, preexec_fn=limit)
        proc = Proc(popen, program, out)
        self._procs.append(proc)
        return proc

    def pointer(self) -> Proc:
        """A pointer device on the seat until the test ends (a headless sway has none)."""
        proc = self.start(program="pointer_device")
        deadline = time.monotonic() + 10
        while "ready" not in proc.output():
            if time.monotonic() > deadline or not proc.alive():
                self.fail(f"no pointer device: {proc.output()}")
            time.sleep(0.05)
        return proc

    def reference(self, width: int, height: int, frames: int, ini: bytes, seed: int = 0,
                  also: tuple[tuple[int, int], ...] = (), field: int = 1) -> Image:
        """render's picture of one field: the first (`width` x `height`), or with `also`
        the further fields drawn after it from the one generator, field 2, 3, ..."""
        ini_path = self.folder / "reference.ini"
        ini_path.write_bytes(ini)
        png = self.folder / f"reference-{width}x{height}-{frames}-{seed}-{field}.png"
        extra = [arg for w, h in also for arg in ("--also", f"{w}x{h}")]
        run([str(host_dir() / "spirelle-tool"), "render", "--ini", str(ini_path), "--size",
             f"{width}x{height}", *extra, "--field", str(field), "--frames", str(frames),
             "--seed", str(seed), "--out", str(png)], timeout=60)
        return Image.from_file(png)

    def wait_shot(self, output: str, expected: Image, within: float = 15) -> None:
        """Waits until the output shows exactly `expected`; fails saying how many pixels differ."""
        deadline = time.monotonic() + within
        while True:
            shown = self.compositor.shot(output)
            if (shown.width, shown.height) == (expected.width, expected.height) and \
                    shown.data == expected.data:
                return
            if time.monotonic() > deadline:
                if (shown.width, shown.height) != (expected.width, expected.height):
                    self.fail(f"{output} is {shown.width}x{shown.height}, "
                              f"not {expected.width}x{expected.height}")
                differ = sum(1 for i in range(0, len(shown.data), 3)
                             if shown.data[i:i + 3] != expected.data[i:i + 3])
                self.fail(f"{output}: {differ} pixels differ from the reference")
            time.sleep(0.3)

    def wait_rings(self, output: str, within: float = 10, at_least: int = 20) -> Image:
        deadline = time.monotonic() + within
        while True:
            shown = self.compositor.shot(output)
            if len(shown.colours()) > at_least:
                return shown
            if time.monotonic() > deadline:
                self.fail(f"{output} shows {len(shown.colours())} colours, not the rings")
            time.sleep(0.2)

    def processor_seconds(self, proc: Proc, span: float) -> float:
        before = procs.cpu_ticks(proc.pid)
        time.sleep(span)
        return (procs.cpu_ticks(proc.pid) - before) / os.sysconf("SC_CLK_TCK")

    def descendants(self, pid: int) -> list[int]:
        found, todo = [], [pid]
        while todo:
            children = procs.children(todo.pop())
            found += children
            todo += children
        return found

    def wait_for(self, what: str, test, within: float = 10):
        deadline = time.monotonic() + within
        while True:
            value = test()
            if value:
                return value
            if time.monotonic() > deadline:
                self.fail(f"no {what} within {within:g} s")
            time.sleep(0.1)
