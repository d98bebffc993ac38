"""End-to-end harness for the real Spirelle.scr under Wine, Xvfb and PulseAudio.

Python 3: the standard library and the tooling the Linux program's tests share,
`tests/lib` (importing this module puts `tests/` on the path; `Proc`, `Image`, `Display`
and `REPO` are the library's). Tests are `unittest` modules `tests/e2e/test_*.py`;
`python3 tests/e2e/run.py [-k pattern]` runs them. Importing the harness sets no signal
handler: the runner and the command line below end on SIGTERM through their clean-up.
Settings files come from `lib.settings` (`ini(From=255, Tube_Count=400)` and the like).

Writing a test
--------------
    import unittest
    import harness

    class SaverTest(harness.TestCase):
        def test_key_ends_saver(self):
            scr = self.start_scr("/s", ini=b"[Section]\\r\\n")   # fresh folder, own INI
            window = self.wait_window("Spirelle_Main")           # X window id
            shot = self.session.screenshot()                     # harness.Image
            self.assertEqual(shot.pixel(10, 10), (0, 0, 0))
            self.session.key("space", window=window)
            self.assertEqual(scr.wait(timeout=5), 0)             # exit code, or the test fails

Every test of a `harness.TestCase`:
- gets its own empty folder `self.folder` (`build/e2e/runs/<Class.test>`); `make_folder()`
  puts a copy of Spirelle.scr (and, if given, `Spirelle.ini` written from bytes) into it
  and returns a `Folder` with the Linux and the Windows (`Z:\\...`) paths;
- has a time limit, `timeout` seconds (class attribute, default 120): when it runs out the
  test errors and its clean-up still runs;
- has every process it started (`start_scr`, `start_program`, `Session.wine`) ended by pid
  when it finishes, whether it passed or not.

`TestCase` helpers: `make_folder(ini=None, name=None)`, `start_scr(*args, ini=None,
folder=None, env=None)` (env: more environment variables), `start_program(name, *args)` (any `<name>.exe` of the build folder, e.g.
`title_window`, `acp_probe`), `wait_window(title, timeout=15)`, `wait_output(proc)` (the
first line a program prints), `assert_exits(proc, within=5, code=None)`,
`assert_no_window(title, for_seconds=1)`. A started program is a `Proc`: `pid`, `alive()`,
`wait(timeout)` (exit code; AssertionError when still running), `kill()`, `output()`
(stdout and stderr so far), `cpu_seconds()`.

The session (one per test process, shared by all tests)
-------------------------------------------------------
`harness.session(display=None)` returns the shared `Session`, starting it on first use and
ending it at interpreter exit. A test class that needs other screens sets the class
attribute `display = harness.Display(screens=[(1920, 1080), (1280, 1024)], xinerama=True)`;
the session then ends every Windows process and the wineserver, starts a new display with
that layout and goes on (the next class without `display` gets the default back). Several
screens with xinerama are a nested Xephyr inside one large Xvfb (Xvfb alone would put every
screen at 0,0): the screens stand side by side, left to right, top-aligned, the first is
the primary monitor, and screenshots cover the whole desktop (the prefix has Wine take its
monitors from Xinerama, `UseXRandR=N`). `Display(..., primary=1)` makes the second screen
the primary instead (Wine's `PrimaryMonitor`, set at the first layout of several screens in
a session, with Wine started afresh): Windows then puts its top-left at 0,0 and the first
screen at negative coordinates, and lists the primary first. `monitor_probe.exe` prints
what Windows sees. `Display(screens=[(1920, 1080)], resizable=True)` is one screen whose
resolution a Windows program can change (`display_mode.exe 1280 1024`): a nested Xephyr
that RandR resizes, with Wine taking its monitor from RandR (`UseXRandR=Y` while that
layout is in use; Wine then sends `WM_DISPLAYCHANGE`). A resize through `xrandr` from
outside is not seen by Wine on these servers (Xvfb refuses it; Xephyr's is not told).

A session owns, under `SPIRELLE_E2E_DIR` (default `build/e2e`):
- `prefix/`: a Wine prefix made once (`wineboot -i`, `wineserver -w`) and reused; the stamp
  file `prefix/.spirelle-ready` marks it ready (delete the folder to start afresh). Set up
  in it: font substitutes that map the Japanese system fonts ("ＭＳ Ｐゴシック",
  "ＭＳ ゴシック", "MS UI Gothic", "MS Shell Dlg", ...) to the installed IPA fonts, no
  crash dialog, the PulseAudio driver. A test class that needs a Windows in English sets
  `prefix = harness.ENGLISH` (`prefix-en/`: locale `en_US.UTF-8`, code page 1252, no
  font substitutes) or `harness.ENGLISH_NO_JAPANESE_FONTS` (`prefix-en-nojp/`: the same,
  and fontconfig shows Wine only the font folders without a Japanese font); the session
  then ends the prefix's processes and goes on in that one, made the first time it is used
  (about 15 s each), like a change of `display`. Runs are quiet: `WINEDEBUG=-all` and
  `WINEDLLOVERRIDES=winemenubuilder.exe=d;mscoree=d;mshtml=d`.
- an X display of its own on a free number (`-displayfd`), one 1920x1080x24 Xvfb screen by
  default (`Session.display` is its name);
- a PulseAudio daemon of its own (private runtime folder and socket, `PULSE_SERVER`)
  with one null sink `spirelle_sink`; Wine plays into it, `Session.start_recording()`
  records its monitor;
- a persistent wineserver for the prefix, so a Windows program starts in about 0.2 s.
The folder is locked for the life of the session: a second concurrent run on the same
folder waits (up to `SPIRELLE_E2E_LOCK_WAIT` s, default 900) instead of sharing the
wineserver. Use your own `SPIRELLE_E2E_DIR` to run in parallel with somebody else.

Wine runs under `LANG=LC_ALL=ja_JP.UTF-8` (the English prefixes: `en_US.UTF-8`), which
makes its ANSI code page 932 (`test_startup` proves it with `acp_probe.exe`) and the
user's UI language Japanese. The Windows programs come from
`SPIRELLE_BUILD_DIR` (default `build/win64`; relative paths are taken from the repo root).

Processes and pids
------------------
Programs start as `/usr/lib/wine/wine64 <program> <args>` (Popen, new session). The wine64
loader turns itself into the Windows process: the pid that Popen returns is the pid of
the running `Spirelle.scr` (its /proc cmdline becomes the program's path), it owns the
program's X windows (`_NET_WM_PID`), and its exit status is the Windows exit code (the
low 8 bits of it, as for any Unix process). `Proc.cpu_seconds()` adds user and system time
of that process and of any child it has, from /proc/<pid>/stat. At teardown the session
kills the pids it started, runs `wineserver -k` for its prefix, kills any process left whose
environment names its prefix (Wine's explorer, services, ...), and then Xvfb and
PulseAudio by pid.

Screen, input, sound
--------------------
`Session.find_windows(title)` (exact title; X window ids of shown windows),
`wait_window`, `wait_no_window`, `window_geometry(wid)` -> (x, y, w, h),
`screenshot()` -> `Image` (whole root window; `pixel(x, y)` -> (r, g, b), `crop`,
`count(rgb, tolerance)`, `colours()`, `save(path)`), `key(*keys, window=None)`,
`type_text(text)`, `move_mouse(x, y)`, `click(button=1)`, `xdotool(*args)`.
`start_recording()` -> `Recording`; `rec.stop()`; `rec.levels(slice_seconds=0.25)` ->
list of `Level(start, end, rms, peak)` measured with sox (amplitudes 0..1);
`rec.sound_between(t1, t2, threshold=0.005)`; times are seconds since recording began.
Every wait has a time bound; every external command runs with a timeout.
"""

from __future__ import annotations

import atexit
import errno
import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from lib import bounded, runner  # noqa: E402
from lib.pictures import Image  # noqa: E402,F401  (tests take it from here)
from lib.procs import REPO, Proc, from_repo, kill_pid, log, pid_running, run  # noqa: E402,F401
from lib.xserver import Display, XServer  # noqa: E402
from sound import Recording, Pulse  # noqa: E402

WINE = "/usr/lib/wine/wine64" if os.path.exists("/usr/lib/wine/wine64") else (
    shutil.which("wine64") or "wine")
WINESERVER = "/usr/lib/wine/wineserver" if os.path.exists("/usr/lib/wine/wineserver") else (
    shutil.which("wineserver") or "wineserver")

WINE_LOCALE = "ja_JP.UTF-8"
DLL_OVERRIDES = "winemenubuilder.exe=d;mscoree=d;mshtml=d"

# Bump when the prefix set-up below changes: a prefix with an older stamp gets the new
# registry settings (it is not made again).
PREFIX_SETUP_VERSION = "5"


@dataclass(frozen=True)
class Prefix:
    """One of the harness's Wine prefixes: its folder below SPIRELLE_E2E_DIR, the locale
    Wine runs under (its ANSI code page and the user's UI language), whether the Japanese
    font substitutes are set up, and whether Wine sees any font with Japanese glyphs."""
    folder: str = "prefix"
    locale: str = WINE_LOCALE
    substitutes: bool = True
    japanese_fonts: bool = True


JAPANESE = Prefix()
# A Windows in English (code page 1252) with no font substitutes: what a user outside
# Japan has, with the system's Japanese fonts still installed.
ENGLISH = Prefix("prefix-en", "en_US.UTF-8", substitutes=False)
# The same without any Japanese font at all.
ENGLISH_NO_JAPANESE_FONTS = Prefix("prefix-en-nojp", "en_US.UTF-8", substitutes=False,
                                   japanese_fonts=False)


def e2e_dir() -> Path:
    return from_repo(os.environ.get("SPIRELLE_E2E_DIR", "build/e2e"))


def build_dir() -> Path:
    return from_repo(os.environ.get("SPIRELLE_BUILD_DIR", "build/win64"))


def windows_path(path: Path | str) -> str:
    """The Windows name of a Linux path: Wine's drive Z: is the Linux root."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")



# ----------------------------------------------------------------------------- session

class Session:
    """Owns the prefix (locked), an Xvfb and a PulseAudio daemon. With own_display or
    own_sound False it uses the caller's DISPLAY or sound server instead (scripts/run)."""

    def __init__(self, display: Display | None = None, own_display: bool = True,
                 own_sound: bool = True, prefix: Prefix | None = None):
        self.own_display, self.own_sound = own_display, own_sound
        self.root = e2e_dir()
        self.kind = prefix or JAPANESE
        self.prefix = self.root / self.kind.folder
        self.layout = display or Display()
        self.xvfb: XServer | None = None
        self.pulse: Pulse | None = None
        # Popen objects, not bare pids: a child not yet reaped keeps its pid, so ending
        # one that is still running can never hit a stranger that reused the number.
        self._started: list[subprocess.Popen] = []
        self._lock_file = None
        self._fonts_listed = False
        self._primary_set: int | None = None  # Wine's PrimaryMonitor, once this session set it
        self._xrandr: bool | None = None  # Wine's UseXRandR as this session last knew it
        self.closed = False

    # -- life

    def start(self) -> "Session":
        self.root.mkdir(parents=True, exist_ok=True)
        self._lock()
        try:
            self._stop_wine()  # a wineserver left by an earlier, killed run
            if self.own_sound:
                self.pulse = Pulse(self.root / "pulse")
                self._own(self.pulse.popen)
            if self.own_display:
                self.xvfb = XServer(self.layout, self.root / "xvfb.log")
                self._started += self.xvfb.servers
            self._ensure_prefix()
            self._start_wineserver()
            self._xrandr_for(self.layout)
            self._primary_for(self.layout)
        except BaseException:
            self.close()
            raise
        return self

    def close(self) -> None:
        if self.closed:
            return
        self.closed = True
        self._stop_wine()
        if self.xvfb:
            self.xvfb.stop()
        if self.pulse:
            self.pulse.stop()
        for popen in self._started:
            if popen.poll() is None:
                kill_pid(popen.pid, grace=0.5)
                popen.poll()
        if self._lock_file:
            self._lock_file.close()
            self._lock_file = None

    def use_display(self, layout: Display | None) -> None:
        """Switches to another screen layout (None: the default one)."""
        layout = layout or Display()
        if not self.own_display or (layout == self.layout and self.xvfb):
            return
        log(f"new display layout {layout.screens} xinerama={layout.xinerama}")
        self._stop_wine()
        if self.xvfb:
            self.xvfb.stop()
        self.layout = layout
        self.xvfb = XServer(layout, self.root / "xvfb.log")
        self._started += self.xvfb.servers
        self._start_wineserver()
        self._xrandr_for(layout)
        self._primary_for(layout)

    def _xrandr_for(self, layout: Display) -> None:
        """Wine's `UseXRandR`: Y on a resizable screen, so that Wine takes its monitor and
        its resolutions from RandR and tells its windows when the resolution changes
        (`ChangeDisplaySettingsExW` resizes the X screen); N otherwise (the prefix's
        setting: monitors from Xinerama). The value a session leaves is read back from the
        prefix's registry at the next session's start."""
        if not self.own_display:
            return
        if self._xrandr is None:
            user_reg = self.prefix / "user.reg"
            text = user_reg.read_text(errors="replace") if user_reg.exists() else ""
            self._xrandr = '"UseXRandR"="Y"' in text
        if self._xrandr == layout.resizable:
            return
        value = "Y" if layout.resizable else "N"
        reg = self.wine("reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "UseXRandR",
                        "/d", value, "/f", cwd=self.root, log=self.root / "reg.out")
        if reg.wait(30) != 0:
            raise RuntimeError(f"setting UseXRandR failed; see {self.root / 'reg.out'}")
        self._stop_wine()
        self._start_wineserver()
        self._xrandr = layout.resizable

    def _primary_for(self, layout: Display) -> None:
        if (self.own_display and layout.xinerama and len(layout.screens) > 1
                and layout.primary != self._primary_set):
            self._set_primary_monitor(layout.primary)

    def _set_primary_monitor(self, index: int) -> None:
        """Wine's `PrimaryMonitor` (the index of the Xinerama screen it makes the primary
        monitor, its top-left 0,0), then a fresh start of Wine, which reads it at its
        start. Written at the first layout of several screens in each session, so that a
        value left in the prefix by an earlier run does not stay."""
        reg = self.wine("reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "PrimaryMonitor",
                        "/d", str(index), "/f", cwd=self.root, log=self.root / "reg.out")
        if reg.wait(30) != 0:
            raise RuntimeError(f"setting PrimaryMonitor failed; see {self.root / 'reg.out'}")
        self._stop_wine()
        self._start_wineserver()
        self._primary_set = index

    def use_prefix(self, kind: Prefix | None) -> None:
        """Switches to another of the harness's prefixes (None: the Japanese one), making
        it first when it is not there yet."""
        kind = kind or JAPANESE
        if kind == self.kind:
            return
        log(f"prefix {kind.folder} ({kind.locale})")
        self._stop_wine()
        self._primary_set = None  # each prefix keeps its own
        self.kind, self.prefix = kind, self.root / kind.folder
        self._ensure_prefix()
        self._start_wineserver()

    def _start_wineserver(self) -> None:
        # -p keeps it running between programs; it detaches, so no pipes may be held.
        run([WINESERVER, "-p"], timeout=30, env=self.env, capture=False)

    def _lock(self) -> None:
        self._lock_file = open(self.root / "session.lock", "w")
        wait = float(os.environ.get("SPIRELLE_E2E_LOCK_WAIT", "900"))
        deadline, told = time.monotonic() + wait, False
        while True:
            try:
                fcntl.flock(self._lock_file, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return
            except OSError as error:
                if error.errno not in (errno.EAGAIN, errno.EACCES):
                    raise
            if not told:
                log(f"waiting for another e2e session in {self.root} "
                     "(set SPIRELLE_E2E_DIR to use a folder of your own)")
                told = True
            if time.monotonic() > deadline:
                raise RuntimeError(f"{self.root} stayed locked for {wait:g} s")
            time.sleep(1)

    def _own(self, popen: subprocess.Popen) -> None:
        self._started.append(popen)

    def _stop_wine(self) -> None:
        """Ends every Windows process of our prefix and its wineserver."""
        helpers = self._helper_pids()
        for popen in self._started:
            if popen.poll() is None and popen.pid not in helpers and self._is_ours(popen.pid):
                kill_pid(popen.pid, grace=0.5)
                popen.poll()
        if self.prefix.exists():
            run([WINESERVER, "-k"], timeout=30, env=self.env, check=False)
        deadline = time.monotonic() + 10
        while True:
            left = [pid for pid in self._prefix_processes() if pid not in helpers]
            if not left:
                break
            if time.monotonic() > deadline:
                for pid in left:
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                break
            time.sleep(0.1)

    def _helper_pids(self) -> set[int]:
        """X servers and the sound daemon: they outlive a change of wineserver."""
        pids = set(self.xvfb.pids) if self.xvfb else set()
        return pids | ({self.pulse.popen.pid} if self.pulse else set())

    def _is_ours(self, pid: int) -> bool:
        try:
            environ = Path(f"/proc/{pid}/environ").read_bytes()
        except OSError:
            return False
        return f"WINEPREFIX={self.prefix}".encode() in environ.split(b"\0")

    def _prefix_processes(self) -> list[int]:
        """Live processes (wineserver, explorer, services, programs) of our prefix."""
        me = os.getpid()
        return [int(e) for e in os.listdir("/proc")
                if e.isdigit() and int(e) != me and pid_running(int(e)) and self._is_ours(int(e))]

    @property
    def display(self) -> str:
        return self.xvfb.name if self.xvfb else os.environ.get("DISPLAY", "")

    @property
    def env(self) -> dict[str, str]:
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("WINE", "LC_")) and k != "LANGUAGE"
               and not (self.own_sound and k.startswith("PULSE_"))
               and not (self.own_display and k == "DISPLAY")}
        env.update(WINEPREFIX=str(self.prefix), WINEARCH="win64", WINEDEBUG="-all",
                   WINEDLLOVERRIDES=DLL_OVERRIDES, WINELOADER=WINE,
                   LANG=self.kind.locale, LC_ALL=self.kind.locale)
        if not self.kind.japanese_fonts:
            env["FONTCONFIG_FILE"] = str(self._fonts_without_japanese())
        if self.xvfb:
            env["DISPLAY"] = self.xvfb.name
        if self.pulse:
            env.update(PULSE_SERVER=self.pulse.server, PULSE_RUNTIME_PATH=str(self.pulse.runtime))
        return env

    # -- prefix

    def _ensure_prefix(self) -> None:
        stamp = self.prefix / ".spirelle-ready"
        if stamp.exists() and stamp.read_text().strip() == PREFIX_SETUP_VERSION:
            return
        if self.kind.locale != WINE_LOCALE and not _have_locale(self.kind.locale):
            raise RuntimeError(f"the locale {self.kind.locale} is missing "
                               "(scripts/test generates it: ensure_locale in scripts/lib.sh)")
        began = time.monotonic()
        if not stamp.exists():
            if self.prefix.exists():
                shutil.rmtree(self.prefix)  # an interrupted creation
            # Made afresh, not copied: a prefix lists in its registry the fonts Wine
            # found when it was made, and Wine loads those again from there.
            log(f"creating the Wine prefix {self.prefix} (once; about half a minute)")
            # wineboot has failed now and then while many prefixes were made at once
            # (exit 53): a second try on a clean folder has always made it.
            for attempt in (1, 2):
                try:
                    run([WINE, "wineboot", "-i"], timeout=600, env=self.env, capture=False)
                    break
                except subprocess.CalledProcessError as error:
                    if attempt == 2:
                        raise
                    log(f"wineboot exited with {error.returncode}; making the prefix again")
                    run([WINESERVER, "-k"], timeout=60, env=self.env, check=False)
                    run([WINESERVER, "-w"], timeout=300, env=self.env, check=False)
                    shutil.rmtree(self.prefix, ignore_errors=True)
            run([WINESERVER, "-w"], timeout=300, env=self.env, check=False)
        reg = self.root / f"{self.kind.folder}-setup.reg"
        reg.write_bytes(_prefix_registry(self.kind.substitutes).encode("utf-16"))
        run([WINE, "regedit", "/S", str(reg)], timeout=120, env=self.env)
        run([WINESERVER, "-w"], timeout=300, env=self.env, check=False)
        stamp.write_text(PREFIX_SETUP_VERSION + "\n")
        log(f"prefix ready in {time.monotonic() - began:.1f} s")

    def _fonts_without_japanese(self) -> Path:
        """A fontconfig file that shows Wine the system's font folders except those that
        hold a font with Japanese glyphs. (Wine reads whole folders, so fonts cannot be
        left out one by one.)"""
        path = self.root / "fonts-without-japanese.conf"
        if not self._fonts_listed:  # once a session: the system's fonts may have changed
            self._fonts_listed = True
            def folders(pattern: str) -> set[str]:
                listed = run(["fc-list", pattern, "file"], timeout=30).stdout.decode()
                return {os.path.dirname(line.split(":")[0]) for line in listed.splitlines() if line}
            keep = sorted(folders(":") - folders(":lang=ja"))
            dirs = "".join(f"  <dir>{d}</dir>\n" for d in keep)
            path.write_text('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                            f"<fontconfig>\n{dirs}"
                            '  <cachedir prefix="xdg">fontconfig</cachedir>\n'
                            '  <include ignore_missing="yes">/etc/fonts/conf.d</include>\n'
                            "</fontconfig>\n")
        return path

    # -- programs

    def wine(self, program: Path | str, *args: str, cwd: Path | str | None = None,
             log: Path | str | None = None, env: dict[str, str] | None = None) -> Proc:
        """Starts a Windows program; stdout and stderr go to `log` (default: a file beside
        the program); `env` adds to the session's environment."""
        program = Path(program)
        log_path = Path(log) if log else program.with_name(program.name + ".out")
        out = open(log_path, "ab")
        popen = subprocess.Popen([WINE, str(program), *args], env={**self.env, **(env or {})},
                                 cwd=str(cwd or program.parent), stdout=out,
                                 stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                 start_new_session=True)
        out.close()
        self._own(popen)
        return Proc(popen, program.name, log_path)

    # -- windows and input

    def xdotool(self, *args: str, timeout: float = 10, check: bool = True) -> str:
        result = run(["xdotool", *args], timeout=timeout, env=self.env, check=check)
        return result.stdout.decode("utf-8", "replace")

    def find_windows(self, title: str) -> list[int]:
        """X windows whose title is exactly `title` (xdotool matches by regular expression
        and ignores case, so each hit is checked)."""
        pattern = "^" + re.sub(r"([][.^$*+?(){}|\\])", r"\\\1", title) + "$"
        found = []
        for line in self.xdotool("search", "--name", pattern, check=False).split():
            name = self.xdotool("getwindowname", line, check=False).rstrip("\n")
            if name == title:
                found.append(int(line))
        return found

    def wait_window(self, title: str, timeout: float = 15) -> int:
        deadline = time.monotonic() + timeout
        while True:
            found = self.find_windows(title)
            if found:
                return found[0]
            if time.monotonic() > deadline:
                raise AssertionError(f"no window titled {title!r} within {timeout:g} s")
            time.sleep(0.1)

    def wait_no_window(self, title: str, timeout: float = 10) -> None:
        deadline = time.monotonic() + timeout
        while self.find_windows(title):
            if time.monotonic() > deadline:
                raise AssertionError(f"window {title!r} still there after {timeout:g} s")
            time.sleep(0.1)

    def window_geometry(self, window: int) -> tuple[int, int, int, int]:
        text = self.xdotool("getwindowgeometry", "--shell", str(window))
        values = dict(line.split("=", 1) for line in text.split() if "=" in line)
        return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))

    def key(self, *keys: str, window: int | None = None) -> None:
        """Presses and releases each key (xdotool names: "space", "Escape", "Left", "a"),
        after giving `window` the input focus when one is given."""
        if window is not None:
            self.xdotool("windowfocus", str(window), check=False)
        self.xdotool("key", "--delay", "30", *keys)

    def type_text(self, text: str) -> None:
        """Types `text`; one that holds characters beyond ASCII is pasted through the
        clipboard instead. For a character the keyboard map lacks, xdotool remaps a key
        for each stroke and maps it back at once, and a Wine that reads the map late takes
        the stroke with the old map and loses the character."""
        if all(ord(c) < 0x7F for c in text):
            self.xdotool("type", "--delay", "30", text)
            return
        # xclip stays in the background to serve the selection until another program owns
        # it; the session's X server ends it at the latest.
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet"],
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, env=self.env)
        self._started.append(owner)
        owner.stdin.write(text.encode("utf-8"))
        owner.stdin.close()
        time.sleep(0.5)
        self.xdotool("key", "ctrl+v")
        time.sleep(0.5)
        kill_pid(owner.pid)

    def move_mouse(self, x: int, y: int) -> None:
        self.xdotool("mousemove", str(x), str(y))

    def click(self, button: int = 1) -> None:
        self.xdotool("click", str(button))

    def screenshot(self) -> Image:
        result = run(["import", "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"],
                      timeout=60, env=self.env)
        return Image.from_ppm(result.stdout)

    # -- sound

    def start_recording(self, name: str = "recording") -> Recording:
        if not self.pulse:
            raise RuntimeError("this session has no sound server of its own")
        folder = self.root / "recordings"
        folder.mkdir(parents=True, exist_ok=True)
        return Recording(self, folder / f"{name}-{time.monotonic_ns()}.raw")


def _prefix_registry(use_substitutes: bool = True) -> str:
    """Registry settings of the test prefix (regedit, version 5 format)."""
    gothic = "IPAGothic" if _have_font("IPAGothic") else "IPAPGothic"
    pgothic = "IPAPGothic" if _have_font("IPAPGothic") else gothic
    mincho = "IPAMincho" if _have_font("IPAMincho") else gothic
    pmincho = "IPAPMincho" if _have_font("IPAPMincho") else mincho
    substitutes = {
        "ＭＳ Ｐゴシック": pgothic, "MS PGothic": pgothic, "MS UI Gothic": pgothic,
        "ＭＳ ゴシック": gothic, "MS Gothic": gothic,
        "ＭＳ 明朝": mincho, "MS Mincho": mincho, "ＭＳ Ｐ明朝": pmincho, "MS PMincho": pmincho,
        "MS Shell Dlg": pgothic, "MS Shell Dlg 2": pgothic, "MS Sans Serif": pgothic,
        "Tahoma": pgothic, "メイリオ": pgothic, "Meiryo": pgothic, "Meiryo UI": pgothic,
    }

    def quoted(text: str) -> str:
        return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'
    lines = ["Windows Registry Editor Version 5.00", ""]
    if use_substitutes:
        lines += [r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]"]
        lines += [f"{quoted(k)}={quoted(v)}" for k, v in substitutes.items()] + [""]
    lines += [r"[HKEY_CURRENT_USER\Software\Wine\WineDbg]", '"ShowCrashDialog"=dword:00000000',
              "", r"[HKEY_CURRENT_USER\Software\Wine\Drivers]", '"Audio"="pulse"', "",
              # Monitors from Xinerama: that is what lays out a multi-screen display.
              r"[HKEY_CURRENT_USER\Software\Wine\X11 Driver]", '"Decorated"="N"',
              '"UseXRandR"="N"', ""]
    return "\r\n".join(lines) + "\r\n"


def _have_locale(name: str) -> bool:
    listed = run(["locale", "-a"], timeout=30, check=False).stdout.decode().lower().split()
    return name.lower().replace("utf-8", "utf8") in listed


def _have_font(family: str) -> bool:
    try:
        result = run(["fc-list", f":family={family}", "family"], timeout=30, check=False)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return bool(result.stdout.strip())


def prefix_processes(session: "Session", wanted) -> dict[int, list[str]]:
    """The command lines of the session's prefix's processes for which `wanted(args)`
    holds, by pid."""
    marker = f"WINEPREFIX={session.prefix}".encode()
    found = {}
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            if marker not in Path(f"/proc/{entry}/environ").read_bytes().split(b"\0"):
                continue
            args = Path(f"/proc/{entry}/cmdline").read_bytes().decode("utf-8", "replace")
        except OSError:
            continue
        args = args.rstrip("\0").split("\0")
        if wanted(args):
            found[int(entry)] = args
    return found


_SESSION: Session | None = None


def session(display: Display | None = None, prefix: Prefix | None = None) -> Session:
    """The session shared by all tests of this process, on the given screen layout and
    prefix (None: the default ones)."""
    global _SESSION
    if _SESSION is None or _SESSION.closed:
        _SESSION = Session(display, prefix=prefix).start()
        atexit.register(_SESSION.close)
    else:
        _SESSION.use_prefix(prefix)
        _SESSION.use_display(display)
    return _SESSION


def close_session() -> None:
    if _SESSION is not None:
        _SESSION.close()


def _command_line(argv: list[str]) -> int:
    """`harness.py prefix`: make the test prefix ready. `harness.py run [switch...]`:
    run the build's Spirelle.scr (default switch /s) in that prefix on the caller's
    DISPLAY and sound server, and wait for it. Without a DISPLAY it runs on a display of
    its own for a few seconds, saves a screenshot and ends the program."""
    if not argv or argv[0] not in ("prefix", "run"):
        print(_command_line.__doc__, file=sys.stderr)
        return 2
    runner.end_on_sigterm()
    if argv[0] == "prefix":
        Session(own_display=False, own_sound=False).start().close()
        return 0
    scr = build_dir() / "Spirelle.scr"
    if not scr.exists():
        print(f"{scr} is not built", file=sys.stderr)
        return 1
    switches = argv[1:] or ["/s"]
    headless = not os.environ.get("DISPLAY")
    local = Session(own_display=headless, own_sound=headless).start()
    try:
        proc = local.wine(scr, *switches, log=local.root / "run.out")
        log(f"{scr.name} {' '.join(switches)} runs as pid {proc.pid}")
        if headless:
            return _show_headless(local, proc)
        code = proc.popen.wait()
        log(f"{scr.name} ended with exit code {code}")
        return code
    except KeyboardInterrupt:
        return 130
    finally:
        local.close()


def _show_headless(local: "Session", proc: "Proc", seconds: float = 4) -> int:
    """No display to show it on: let it run, keep a screenshot of it, then end it."""
    time.sleep(seconds)
    if not proc.alive():
        log(f"it ended by itself with exit code {proc.popen.returncode}")
        return proc.popen.returncode or 0
    shot = REPO / "build" / "run-screenshot.png"
    local.screenshot().save(shot)
    log(f"no DISPLAY: it ran on a display of its own; screenshot after {seconds:g} s: {shot}")
    proc.kill()
    return 0


# ----------------------------------------------------------------------------- tests

@dataclass
class Folder:
    path: Path                      # the Linux folder
    windows: str                    # its Windows name, Z:\...
    scr: Path                       # the copy of Spirelle.scr in it
    ini: Path                       # where Spirelle.ini is (or would be)

    @property
    def scr_windows(self) -> str:
        return windows_path(self.scr)


class TestCase(bounded.BoundedTestCase):
    """Base class of the end-to-end tests: shared session, own folder, time limit, and
    every process started by the test ended afterwards."""
    display: Display | None = None
    prefix: Prefix | None = None

    @classmethod
    def runs_root(cls) -> Path:
        return e2e_dir()

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.session = session(cls.display, cls.prefix)

    def make_folder(self, ini: bytes | None = None, name: str | None = None) -> Folder:
        """A folder with a fresh copy of Spirelle.scr and, when `ini` is given, a
        Spirelle.ini holding exactly those bytes."""
        scr = build_dir() / "Spirelle.scr"
        if not scr.exists():
            self.fail(f"{scr} is not built (cmake --build --preset win64)")
        path = self.folder / name if name else self.folder
        path.mkdir(parents=True, exist_ok=True)
        shutil.copy2(scr, path / "Spirelle.scr")
        if ini is not None:
            (path / "Spirelle.ini").write_bytes(ini)
        return Folder(path, windows_path(path), path / "Spirelle.scr", path / "Spirelle.ini")

    def start_scr(self, *args: str, ini: bytes | None = None, folder: Folder | None = None,
                  env: dict[str, str] | None = None) -> Proc:
        """Starts the folder's Spirelle.scr (a new folder when none is given) with `args`
        and, when given, more environment variables."""
        folder = folder or self.make_folder(ini=ini)
        proc = self.session.wine(folder.scr, *args, cwd=folder.path, env=env)
        self._procs.append(proc)
        return proc

    def start_program(self, name: str, *args: str) -> Proc:
        """Starts `<name>.exe` from the build folder (an e2e helper program)."""
        program = build_dir() / f"{name}.exe"
        if not program.exists():
            self.fail(f"{program} is not built (cmake --build --preset win64)")
        proc = self.session.wine(program, *args, cwd=self.folder,
                                 log=self.folder / f"{name}-{len(self._procs)}.out")
        self._procs.append(proc)
        return proc

    def wait_window(self, title: str, timeout: float = 15) -> int:
        return self.session.wait_window(title, timeout)

    def wait_frame_log(self, scr: Proc, log: Path, what: str, timeout: float = 60) -> None:
        """Waits until the saver has written its frame log at its frame limit (SPIRELLE_FRAMES),
        and a moment more for its last copy to reach the X server."""
        deadline = time.monotonic() + timeout
        while not log.exists():
            self.assertTrue(scr.alive(), f"{what}: the saver ended before its frames")
            self.assertLess(time.monotonic(), deadline, f"{what}: the frames take too long")
            time.sleep(0.2)
        time.sleep(0.3)

    def wait_output(self, proc: Proc, timeout: float = 15) -> str:
        """Waits for the first full line the program writes and returns it."""
        deadline = time.monotonic() + timeout
        while True:
            text = proc.output()
            if "\n" in text:
                return text.split("\n", 1)[0].strip()
            if time.monotonic() > deadline:
                self.fail(f"{proc.name} wrote no line within {timeout:g} s")
            if not proc.alive() and "\n" not in proc.output():
                self.fail(f"{proc.name} ended without writing a line: {text!r}")
            time.sleep(0.05)

    def assert_exits(self, proc: Proc, within: float = 5, code: int | None = None) -> int:
        try:
            result = proc.wait(within)
        except AssertionError as error:
            self.fail(str(error))
        if code is not None:
            self.assertEqual(result, code, f"{proc.name} exit code")
        return result

    def assert_no_window(self, title: str, for_seconds: float = 1) -> None:
        deadline = time.monotonic() + for_seconds
        while True:
            if self.session.find_windows(title):
                self.fail(f"a window titled {title!r} appeared")
            if time.monotonic() > deadline:
                return
            time.sleep(0.1)


if __name__ == "__main__":
    sys.exit(_command_line(sys.argv[1:]))
