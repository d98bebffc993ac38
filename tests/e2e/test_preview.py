"""The preview pane under Wine: a child of the host's window, the picture at the
top-left and black elsewhere, and the process gone soon after the host's window.

The host is preview_host.exe (tests/e2e/win32). Under Wine a child window painted by
another process reaches neither the X screen nor the host, so the pane's pixels come
from the pane itself: SPIRELLE_PREVIEW_CAPTURE makes it write its first paint as a PPM.
"""

import os
import signal
import struct
import time
import unittest

import harness

PICTURE = harness.REPO / "resources" / "art" / "preview.bmp"
BLACK = (0, 0, 0)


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


class PreviewPaneTest(harness.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.picture = read_bmp(PICTURE)

    def run_host(self, width, height, capture=True):
        folder = self.make_folder()  # no Spirelle.ini: the preview reads none
        out = self.folder / f"pane-{width}x{height}.ppm"
        saved = os.environ.get("SPIRELLE_PREVIEW_CAPTURE")
        os.environ["SPIRELLE_PREVIEW_CAPTURE"] = harness.windows_path(out) if capture else ""
        try:
            host = self.start_program("preview_host", str(width), str(height), folder.scr_windows, "800")
        finally:
            if saved is None:
                os.environ.pop("SPIRELLE_PREVIEW_CAPTURE")
            else:
                os.environ["SPIRELLE_PREVIEW_CAPTURE"] = saved
        self.assert_exits(host, within=30, code=0)
        lines = parse(host.output())
        image = harness.Image.from_ppm(out.read_bytes()) if out.exists() else None
        return lines, image

    def assert_ended_soon(self, lines):
        self.assertIn("ended", lines, "the saver outlived its host by five seconds")
        self.assertLess(int(lines["ended"][0]), 2000, "milliseconds from the host's end")
        self.assertEqual(lines["ended"][2], "0", "exit code")

    def test_pane_is_the_hosts_child_with_the_picture_at_the_top_left(self):
        pw, ph = self.picture.width, self.picture.height
        for width, height in ((pw, ph), (260, 190), (100, 70)):
            with self.subTest(size=(width, height)):
                lines, image = self.run_host(width, height)
                child = lines.get("child")
                self.assertIsNotNone(child, f"no pane: {lines}")
                self.assertEqual(child[1:5], ["parent_ok", "1", "child_style", "1"])
                self.assertEqual(child[6:8], [str(width), str(height)], "the pane is the host's size")
                self.assertIsNotNone(image, "the pane wrote no capture")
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
                self.assert_ended_soon(lines)

    def test_a_host_beyond_sixteen_bit_twips_gets_no_pane(self):
        lines, _ = self.run_host(2200, 100, capture=False)  # 33000 twips at 96 dpi
        self.assertIn("no_child", lines)
        self.assert_ended_soon(lines)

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
