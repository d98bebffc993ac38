"""The web page's tests: build/web served by a local server each test starts, Debian's
Chromium headless driven through its DevTools protocol (cdp.py), both ended by their
pids. A browser or a build that is missing is a skip with its reason."""

from __future__ import annotations

import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import time
import urllib.request
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))

from lib import procs, settings  # noqa: E402
from lib.bounded import BoundedTestCase  # noqa: E402
from lib.procs import Proc  # noqa: E402

import cdp  # noqa: E402

WEB_DIR = procs.from_repo(os.environ.get("SPIRELLE_WEB_DIR", "build/web"))
HOST_DIR = procs.from_repo(os.environ.get("SPIRELLE_HOST_DIR", "build/host"))
RUNS_DIR = procs.from_repo(os.environ.get("SPIRELLE_WEB_TESTS_DIR", "build/web-tests"))
CHROMIUM = os.environ.get("SPIRELLE_CHROMIUM", "/usr/bin/chromium")


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def why_not_runnable() -> str | None:
    if not Path(CHROMIUM).exists():
        return f"no browser at {CHROMIUM} (Debian package chromium)"
    if not (WEB_DIR / "spirelle.wasm").exists():
        return f"no web build in {WEB_DIR} (cmake --preset web && cmake --build --preset web)"
    if not (HOST_DIR / "spirelle-tool").exists():
        return f"no spirelle-tool in {HOST_DIR}"
    return None


def start(args: list[str], name: str, folder: Path) -> Proc:
    """A program started with its output in folder/name.log; the caller ends it."""
    out = folder / f"{name}.log"
    with out.open("wb") as log:
        popen = subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    return Proc(popen, name, out)


class Unavailable(Exception):
    """The browser could not be started: a skip, with its reason."""


def serve(folder: Path, procs_out: list[Proc]) -> str:
    """build/web on a local server (appended to procs_out); its address."""
    port = free_port()
    proc = start([sys.executable, "-m", "http.server", str(port), "--bind", "127.0.0.1",
                  "--directory", str(WEB_DIR)], "server", folder)
    procs_out.append(proc)
    base = f"http://127.0.0.1:{port}/"
    deadline = time.monotonic() + 10
    while True:
        try:
            urllib.request.urlopen(base + "index.html", timeout=2).read()
            return base
        except OSError:
            if not proc.alive() or time.monotonic() > deadline:
                raise AssertionError(f"the local server did not answer: {proc.output()}") from None
            time.sleep(0.05)


def open_browser(folder: Path, procs_out: list[Proc]) -> cdp.Session:
    """Headless Chromium with a fresh profile (appended to procs_out); a session on its page."""
    profile = folder / "profile"
    profile.mkdir()
    args = [CHROMIUM, "--headless", "--disable-gpu", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-features=Translate,MediaRouter", "--password-store=basic",
            f"--user-data-dir={profile}", "--remote-debugging-port=0", "about:blank"]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    proc = start(args, "chromium", folder)
    procs_out.append(proc)
    port_file = profile / "DevToolsActivePort"
    deadline = time.monotonic() + 30
    while not (port_file.exists() and port_file.read_text().count("\n") >= 1):
        if not proc.alive():
            raise Unavailable(f"chromium did not start: {proc.output()[-400:]}")
        if time.monotonic() > deadline:
            raise Unavailable("chromium gave no DevTools port within 30 s")
        time.sleep(0.05)
    port = int(port_file.read_text().split("\n")[0])
    targets = json.loads(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=10).read())
    page = next(t for t in targets if t["type"] == "page")
    session = cdp.Session(page["webSocketDebuggerUrl"])
    session.call("Page.enable")
    session.call("Runtime.enable")
    return session


def view(page: cdp.Session, width: int, height: int, ratio: float = 1) -> None:
    """The viewport exactly, in CSS pixels, and the device pixel ratio."""
    page.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
              deviceScaleFactor=ratio, mobile=False)


def load(page: cdp.Session, base: str, query: str = "", ready: bool = True) -> None:
    page.call("Page.navigate", url=base + "index.html" + query)
    if ready:
        page.wait_for("window.spirelle && (window.spirelle.ready || window.spirelle.failed)")
        failed = page.evaluate("window.spirelle.failed")
        if failed:
            raise AssertionError(f"the page failed: {failed}")


class WebTestCase(BoundedTestCase):
    timeout = 120

    @classmethod
    def runs_root(cls) -> Path:
        return RUNS_DIR

    def setUp(self):
        reason = why_not_runnable()
        if reason:
            self.skipTest(reason)
        super().setUp()
        self.base = serve(self.folder, self._procs)
        try:
            self.page = open_browser(self.folder, self._procs)
        except Unavailable as e:
            self.skipTest(str(e))
        self.addCleanup(self.page.close)

    # The page.

    def view(self, width: int, height: int, ratio: float = 1) -> None:
        view(self.page, width, height, ratio)

    def load(self, query: str = "", width: int = 800, height: int = 600, ratio: float = 1,
             ready: bool = True) -> None:
        self.view(width, height, ratio)
        load(self.page, self.base, query, ready)

    def frames(self) -> int:
        return int(self.page.evaluate("window.spirelle.frames"))

    def wait_frames(self, n: int, timeout: float = 60) -> None:
        self.page.wait_for(f"window.spirelle.frames >= {n}", timeout=timeout)

    def canvas_rgb(self) -> tuple[int, int, bytes]:
        """The canvas's pixels as RGB rows."""
        data = self.page.evaluate("""(() => {
            const c = document.getElementById('field');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            const rgb = new Uint8Array(c.width * c.height * 3);
            for (let i = 0, j = 0; i < d.length; i += 4, j += 3) {
                rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2];
            }
            let s = '';
            for (let i = 0; i < rgb.length; i += 0x8000) s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
            return [c.width, c.height, btoa(s)];
        })()""", timeout=60)
        return data[0], data[1], base64.b64decode(data[2])

    def tool(self, *args: str, timeout: float = 120) -> subprocess.CompletedProcess:
        return procs.run([str(HOST_DIR / "spirelle-tool"), *args], timeout=timeout)

    def tool_rgb(self, width: int, height: int, frames: int, ini: Path | None = None) -> bytes:
        from lib.pictures import Image
        out = self.folder / f"tool-{width}x{height}.png"
        extra = ["--ini", str(ini)] if ini else ["--ini", str(self.folder / "none.ini")]
        self.tool("render", *extra, "--size", f"{width}x{height}", "--frames", str(frames), "--out", str(out))
        return Image.from_file(out).data
