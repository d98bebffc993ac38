"""X servers of the tests' own, each on a free display number (`-displayfd`)."""

from __future__ import annotations

import os
import select
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

from .procs import end, kill_pid


@dataclass(frozen=True)
class Display:
    """A screen layout: one screen per (width, height); with xinerama the screens form one
    desktop side by side (Xephyr lays them out left to right in this order, whatever
    their offsets). `primary` is the index of the screen that Wine makes its primary
    monitor (the Wine harness sets its `PrimaryMonitor`); the others then lie at negative
    coordinates left of it. `shm` False starts the server without MIT-SHM. `resizable`
    (one screen): a nested Xephyr whose screen RandR can make smaller (its sizes up to the
    first), as a change of resolution does."""
    screens: tuple = ((1920, 1080),)
    xinerama: bool = False
    depth: int = 24
    shm: bool = True
    primary: int = 0
    resizable: bool = False

    def __init__(self, screens=((1920, 1080),), xinerama=False, depth=24, shm=True, primary=0,
                 resizable=False):
        object.__setattr__(self, "screens", tuple(tuple(s) for s in screens))
        object.__setattr__(self, "xinerama", xinerama)
        object.__setattr__(self, "depth", depth)
        object.__setattr__(self, "shm", shm)
        object.__setattr__(self, "primary", primary)
        object.__setattr__(self, "resizable", resizable)


def start_x_server(args: list[str], log_path: Path, env=None) -> tuple[subprocess.Popen, str]:
    """Starts an X server with `-displayfd` (it picks a free display number itself) and
    returns it with its display name once it accepts clients."""
    read_fd, write_fd = os.pipe()
    log = open(log_path, "wb")
    popen = subprocess.Popen([args[0], "-displayfd", str(write_fd), *args[1:]],
                             pass_fds=(write_fd,), stdout=log, stderr=log, env=env,
                             stdin=subprocess.DEVNULL, start_new_session=True)
    log.close()
    os.close(write_fd)
    number = b""
    deadline = time.monotonic() + 20
    try:
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_fd], [], [], left)[0]:
                raise RuntimeError(f"{args[0]} did not report its display within 20 s")
            chunk = os.read(read_fd, 16)
            if not chunk:
                raise RuntimeError(f"{args[0]} ended at start; see {log_path}")
            number += chunk
    except BaseException:
        kill_pid(popen.pid)
        raise
    finally:
        os.close(read_fd)
    return popen, ":" + number.decode().strip()


class XServer:
    """One screen or several without xinerama: an Xvfb. Several screens with xinerama:
    Xvfb's own Xinerama puts every screen at 0,0, so a nested Xephyr inside a large Xvfb
    lays them side by side, left to right, top-aligned. `name` is the display to use."""

    def __init__(self, layout: Display, log_path: Path):
        self.layout = layout
        self.servers: list[subprocess.Popen] = []
        log_path.parent.mkdir(parents=True, exist_ok=True)
        common = ["-nolisten", "tcp", "-noreset"]
        if not layout.shm:
            common += ["-extension", "MIT-SHM"]
        nested = (layout.xinerama and len(layout.screens) > 1) or layout.resizable
        try:
            if not nested:
                args = ["Xvfb", *common]
                for index, (width, height) in enumerate(layout.screens):
                    args += ["-screen", str(index), f"{width}x{height}x{layout.depth}"]
                if layout.xinerama:
                    args.append("+xinerama")
                popen, self.name = start_x_server(args, log_path)
                self.servers.append(popen)
                return
            width = sum(w for w, _ in layout.screens)
            height = max(h for _, h in layout.screens)
            host, host_name = start_x_server(
                ["Xvfb", *common, "-screen", "0", f"{width}x{height}x{layout.depth}"], log_path)
            self.servers.append(host)
            args, left = ["Xephyr", *common, "-no-host-grab"], 0
            for w, h in layout.screens:
                args += ["-screen", f"{w}x{h}+{left}+0"]
                left += w
            if layout.resizable:
                args.append("-resizeable")
            else:
                args.append("+xinerama")
            env = dict(os.environ, DISPLAY=host_name)
            popen, self.name = start_x_server(args, log_path.with_suffix(".xephyr.log"), env)
            self.servers.append(popen)
        except BaseException:
            self.stop()
            raise

    @property
    def pid(self) -> int:
        """The server the clients talk to (with a nested Xephyr, that one)."""
        return self.servers[-1].pid

    @property
    def pids(self) -> list[int]:
        return [p.pid for p in self.servers]

    def stop(self) -> None:
        for popen in reversed(self.servers):
            end(popen)
