"""The preview pane under Wine: a child of the host's window that draws the user's ring
field at the pane's size (any size: 3000 x 2000 too), follows the host's size and pauses
while the host is hidden;
without memory for its bitmap, the still picture at the top-left and black elsewhere;
and the process gone soon after the host's window.

The host is preview_host.exe (tests/e2e/win32). Under Wine a child window painted by
another process reaches neither the X screen nor the host, so the pane's pixels come
from the pane itself: SPIRELLE_PREVIEW_CAPTURE makes it write its first paint as a PPM,
and SPIRELLE_PREVIEW_CAPTURE_EVERY=N again every N frames (renamed over the file).
"""

import contextlib
import os
import signal
import struct
import time
import unittest

import harness
from lib.pictures import palette, rgb
from lib.settings import ini

PICTURE = harness.REPO / "resources" / "art" / "preview.bmp"
BLACK = (0, 0, 0)
PANES = ((152, 112), (228, 168), (304, 224))  # at 100 %, 150 % and 200 %
STILL_W, STILL_H = 152, 112
FROM, TO, BACK, WAVE_LEN = 0x0000FF, 0xFF0000, 0x008000, 200  # red, blue, dark green
SETTINGS = ini(From=FROM, To=TO, Background=BACK, Wave_Len=WAVE_LEN, Tube_Count=200)


def read_bmp(path) -> harness.Image:
    """A 24-bit uncompressed BMP as an Image (rows top to bottom)."""
    blob = path.read_bytes()
    offset, = struct.unpack_from("<I", blob, 10)
    width, height, _planes, bits = struct.unpack_from("<iiHH", blob, 18)
    assert bits == 24, "the picture is 24-bit"
    stride = (width * 3 + 3) & ~3
    rows = []
    for r in range(abs(height)):
        y = abs(height) - 1 - r if height > 0 else r
        row = blob[offset + y * stride: offset + y * stride + width * 3]
        rows.append(b"".join(bytes((row[i + 2], row[i + 1], row[i])) for i in range(0, len(row), 3)))
    return harness.Image(width, abs(height), b"".join(rows))


def parse(output: str) -> dict:
    """preview_host's lines, "key value..." each, by key."""
    return {line.split()[0]: line.split()[1:] for line in output.splitlines() if line.strip()}


@contextlib.contextmanager
def environment(**values):
    """These variables in the environment that programs started meanwhile inherit."""
    saved = {k: os.environ.get(k) for k in values}
    os.environ.update(values)
    try:
        yield
    finally:
        for k, v in saved.items():
            if v is None:
                os.environ.pop(k, None)
            else:
                os.environ[k] = v


def ring_pixels(image: harness.Image, x: int, y: int, width: int, height: int) -> int:
    """The pixels of that part of the picture that are not the background."""
    part = image.crop(x, y, width, height)
    return part.width * part.height - part.colours().get(rgb(BACK), 0)


class PreviewPaneTest(harness.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.picture = read_bmp(PICTURE)
        cls.allowed = palette(FROM, TO, WAVE_LEN) | {rgb(BACK)}

    def start_host(self, width, height, *steps, keep=800, every=0, settings=SETTINGS, **env):
        """preview_host with a pane of that size in a folder of these settings, the pane's
        captures going to the returned path."""
        folder = self.make_folder(ini=settings)
        out = self.folder / f"pane-{width}x{height}-{len(self._procs)}.ppm"
        with environment(SPIRELLE_PREVIEW_CAPTURE=harness.windows_path(out),
                         SPIRELLE_PREVIEW_CAPTURE_EVERY=str(every), **env):
            host = self.start_program("preview_host", str(width), str(height),
                                      folder.scr_windows, str(keep), *steps)
        return host, out

    def captures(self, host, path, until, timeout=20):
        """The pane's captures as they are written, (seconds since the first, image) each,
        until `until(list)` holds or the host has ended."""
        seen, last = [], None
        t0 = None
        deadline = time.monotonic() + timeout
        while not until(seen) and time.monotonic() < deadline:
            try:
                stat = path.stat()
                key = (stat.st_ino, stat.st_mtime_ns)
                if key != last:
                    last = key
                    now = time.monotonic()
                    t0 = now if t0 is None else t0
                    seen.append((now - t0, harness.Image.from_ppm(path.read_bytes())))
            except FileNotFoundError:
                pass
            if not host.alive():
                break
            time.sleep(0.02)
        return seen

    def assert_ended_soon(self, host):
        self.assert_exits(host, within=30, code=0)
        lines = parse(host.output())
        self.assertIn("ended", lines, "the saver outlived its host by five seconds")
        self.assertLess(int(lines["ended"][0]), 2000, "milliseconds from the host's end")
        self.assertEqual(lines["ended"][2], "0", "exit code")
        return lines

    def assert_field(self, image, width, height):
        """A picture of the pane's size in the settings' colours, rings near every edge."""
        self.assertEqual((image.width, image.height), (width, height))
        colours = image.colours()
        strays = {c: n for c, n in colours.items() if c not in self.allowed}
        self.assertEqual(strays, {}, "colours that are neither background nor palette")
        self.assertGreater(colours.get(rgb(BACK), 0), 0, "no background")
        strip = 12
        for name, part in (("left", (0, 0, strip, height)), ("top", (0, 0, width, strip)),
                           ("right", (width - strip, 0, strip, height)),
                           ("bottom", (0, height - strip, width, strip))):
            self.assertGreater(ring_pixels(image, *part), 0, f"no rings near the {name} edge")
        # Beyond the still picture's area in the larger panes.
        if width > STILL_W:
            self.assertGreater(ring_pixels(image, STILL_W, 0, width - STILL_W, height), 0)
        if height > STILL_H:
            self.assertGreater(ring_pixels(image, 0, STILL_H, width, height - STILL_H), 0)

    def test_the_pane_draws_the_users_moving_field_at_its_size(self):
        for width, height in PANES:
            with self.subTest(size=(width, height)):
                host, out = self.start_host(width, height, keep=3000, every=15)
                shots = self.captures(host, out, lambda s: len(s) >= 4)
                lines = self.assert_ended_soon(host)
                self.assertEqual(lines["child"][6:8], [str(width), str(height)])
                self.assertGreaterEqual(len(shots), 4, "fewer than four captures")
                (_, before), (_, after) = shots[-2], shots[-1]
                self.assertNotEqual(before.data, after.data, "the field does not move")
                for _, image in shots[-2:]:
                    self.assert_field(image, width, height)

    def test_a_pane_resized_while_it_runs_draws_at_its_new_size(self):
        host, out = self.start_host(152, 112, "--resize", "900", "304", "224", keep=3500,
                                    every=10)
        grown = lambda s: [i for _, i in s if (i.width, i.height) == (304, 224)]  # noqa: E731
        shots = self.captures(host, out, lambda s: len(grown(s)) >= 4)
        self.assert_ended_soon(host)
        self.assertIn((152, 112), [(i.width, i.height) for _, i in shots], "no capture before")
        new = grown(shots)
        self.assertGreaterEqual(len(new), 4, "the pane did not follow its host")
        self.assertNotEqual(new[-2].data, new[-1].data)
        self.assert_field(new[-1], 304, 224)

    def test_nothing_is_drawn_while_the_host_is_hidden_or_minimised(self):
        for option, off, on in (("--hide", "hidden", "shown"),
                                ("--minimize", "minimized", "restored")):
            with self.subTest(option):
                host, out = self.start_host(152, 112, option, "700", "2200", keep=3200, every=3)
                stamps = []  # seconds on the test's clock of each capture

                def until(shots):
                    while len(stamps) < len(shots):
                        stamps.append(time.monotonic())
                    return False

                self.captures(host, out, until)
                self.assert_ended_soon(host)
                # The host's lines cannot be timed from here: the captures tell. While
                # drawing, one comes every tenth of a second; hidden, none for 1.5 s.
                gaps = [b - a for a, b in zip(stamps, stamps[1:])]
                self.assertGreater(max(gaps), 1.0, f"no pause in the captures: {gaps}")
                self.assertGreater(len(stamps), 10, "the pane drew too little before and after")
                pause = gaps.index(max(gaps))
                self.assertGreater(len(stamps) - pause - 1, 3, "nothing drawn after the host came back")
                lines = parse(host.output())
                self.assertIn(off, lines)
                self.assertIn(on, lines)

    def test_without_memory_for_its_bitmap_the_pane_shows_the_still_picture(self):
        pw, ph = self.picture.width, self.picture.height
        for width, height in ((pw, ph), (260, 190), (100, 70)):
            with self.subTest(size=(width, height)):
                host, out = self.start_host(width, height, SPIRELLE_NO_MEMORY="raster")
                lines = self.assert_ended_soon(host)
                child = lines.get("child")
                self.assertIsNotNone(child, f"no pane: {lines}")
                self.assertEqual(child[1:5], ["parent_ok", "1", "child_style", "1"])
                self.assertEqual(child[6:8], [str(width), str(height)], "the pane is the host's size")
                self.assertTrue(out.exists(), "the pane wrote no capture")
                image = harness.Image.from_ppm(out.read_bytes())
                self.assertEqual((image.width, image.height), (width, height))
                # Unscaled at (0, 0), cut where the pane ends; black elsewhere.
                shown_w, shown_h = min(width, pw), min(height, ph)
                self.assertEqual(image.crop(0, 0, shown_w, shown_h).data,
                                 self.picture.crop(0, 0, shown_w, shown_h).data)
                if width > pw:
                    self.assertEqual(image.crop(pw, 0, width - pw, height).colours(),
                                     {BLACK: (width - pw) * height})
                if height > ph:
                    self.assertEqual(image.crop(0, ph, width, height - ph).colours(),
                                     {BLACK: width * (height - ph)})

    def test_a_host_of_3000_by_2000_gets_a_pane_with_rings(self):
        # 45000 twips wide at 96 dpi, beyond 16 bits: a settings page on a 4K screen.
        width, height = 3000, 2000
        host, out = self.start_host(width, height, keep=9000, every=45)
        shots = self.captures(host, out, lambda s: len(s) >= 5, timeout=40)
        lines = self.assert_ended_soon(host)
        self.assertIn("child", lines, f"no pane: {lines}")
        self.assertEqual(lines["child"][6:8], [str(width), str(height)], "the pane is the host's size")
        self.assertGreaterEqual(len(shots), 5, "fewer than five captures")
        (_, before), (_, after) = shots[-2], shots[-1]
        self.assertNotEqual(before.data, after.data, "the field does not move")
        self.assertEqual((after.width, after.height), (width, height))
        strays = {c: n for c, n in after.colours().items() if c not in self.allowed}
        self.assertEqual(strays, {}, "colours that are neither background nor palette")
        # Rings in the middle and beyond 2184 pixels, where the old limit stopped.
        self.assertGreater(ring_pixels(after, width // 2 - 200, height // 2 - 200, 400, 400), 0)
        self.assertGreater(ring_pixels(after, 2184, 0, width - 2184, height), 0)

    def test_a_handle_that_names_no_window_ends_at_once(self):
        dead = self.start_program("title_window", "--dead-handle")
        handle = self.wait_output(dead)
        for text in (handle, "0", "junk"):
            with self.subTest(handle=text):
                scr = self.start_scr("/p", text)
                self.assert_exits(scr, within=3, code=0)


class PreviewHostGoneTest(harness.TestCase):
    """The pane ends with its host however the host goes, and a window that cannot hold
    a pane gets none."""

    def start_host(self):
        host = self.start_program("preview_host", "160", "120", "--host-only")
        lines = {}
        deadline = time.monotonic() + 15
        while "desktop" not in lines:
            self.assertLess(time.monotonic(), deadline, "preview_host printed no handles")
            self.assertTrue(host.alive(), f"preview_host ended: {host.output()!r}")
            time.sleep(0.05)
            lines = parse(host.output())
        return host, lines

    def test_the_pane_ends_within_a_second_of_its_host_process_killed(self):
        host, lines = self.start_host()
        scr = self.start_scr("/p", lines["host"][0])
        deadline = time.monotonic() + 15
        while "child" not in parse(host.output()):
            self.assertLess(time.monotonic(), deadline, "no pane appeared in the host")
            self.assertTrue(scr.alive(), "the saver ended before its pane appeared")
            time.sleep(0.05)
        os.kill(host.pid, signal.SIGKILL)
        host.popen.wait(timeout=5)
        # A second, with room for a busy machine; without the watch it runs on for good.
        self.assert_exits(scr, within=2.5, code=0)

    def test_the_desktop_window_gets_no_pane(self):
        _host, lines = self.start_host()
        scr = self.start_scr("/p", lines["desktop"][0])
        self.assert_exits(scr, within=3, code=0)


if __name__ == "__main__":
    unittest.main()
