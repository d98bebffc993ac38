"""The saver on several monitors under Wine: each of the three monitor layouts (ﾓﾆﾀｰ),
checked against `spirelle-tool render` of the same settings, size and frames.

Two monitors of different sizes with the primary on the left, and three with the primary
in the middle (the left one at negative coordinates). Each run stops drawing after a
number of frames (SPIRELLE_FRAMES, which writes the frame log then), so that the picture
on every monitor can be compared pixel for pixel with the tool's."""

import os
import subprocess
import unittest
from pathlib import Path

import harness
from lib.pictures import Image
from lib.procs import REPO
from lib.settings import ini
from test_pacing import read_log
from test_saver import TITLE, palette, rgb

FROM, TO, BACK = 0x30C0FF, 0xFF2010, 0x004000  # orange to blue over dark green
FRAMES = 120


def settings(**more) -> bytes:
    # Unpaced, so that the frames take a moment; the top speed sends rings past the
    # primary's edge, so a field that spilt over would show on its neighbour.
    return ini(From=FROM, To=TO, Background=BACK, Wave_Len=500, Tube_Count=500, Frame_Rate=0,
               **more)


def tool() -> Path:
    host = Path(os.environ.get("SPIRELLE_HOST_DIR", REPO / "build" / "host"))
    return (host if host.is_absolute() else REPO / host) / "spirelle-tool"


class Monitors(harness.TestCase):
    timeout = 300

    def shot_after(self, name, ini_bytes, way="raster", refused=None):
        """The desktop once the saver has drawn FRAMES frames, and its frame log; with
        `refused`, that drawing way's memory is refused (SPIRELLE_NO_MEMORY) and `way`
        is the one it must fall back to."""
        log = self.folder / f"{name}.log"
        env = dict(SPIRELLE_DRAW=refused or way, SPIRELLE_FRAMES=str(FRAMES),
                   SPIRELLE_FRAME_LOG=harness.windows_path(log))
        if refused:
            env["SPIRELLE_NO_MEMORY"] = refused
        scr = self.start_scr("/s", ini=ini_bytes, env=env)
        window = self.wait_window(TITLE)
        geometry = self.session.window_geometry(window)
        self.wait_frame_log(scr, log, name)
        shot = self.session.screenshot()
        self.session.key("space", window=window)
        self.assert_exits(scr, within=5, code=0)
        values = read_log(log)
        self.assertEqual(values["way"], [way])
        self.assertEqual(tuple(map(int, values["window"][2:])), geometry[2:],
                         "the window covers the virtual screen")
        return shot, values

    def render(self, width, height, ini_bytes, also=()) -> Image:
        """The tool's picture of a field of that size; `also` (width, height) are the
        further fields drawn after it in each frame, as the saver draws its other
        monitors after the primary."""
        name = f"render-{width}x{height}" + "".join(f"-{w}x{h}" for w, h in also)
        path = self.folder / f"{name}.ini"
        path.write_bytes(ini_bytes)
        png = self.folder / f"{name}.png"
        more = [a for w, h in also for a in ("--also", f"{w}x{h}")]
        subprocess.run([str(tool()), "render", "--ini", str(path), "--size", f"{width}x{height}",
                        *more, "--frames", str(FRAMES), "--out", str(png)], check=True,
                       timeout=120)
        return Image.from_file(png)

    def assert_same(self, got: Image, want: Image, what):
        if got.data != want.data:
            got.save(self.folder / f"{what}-saver.png")
            want.save(self.folder / f"{what}-tool.png")
            differ = sum(1 for i in range(0, len(got.data), 3)
                         if got.data[i:i + 3] != want.data[i:i + 3])
            self.fail(f"{what}: {differ} pixels differ from spirelle-tool render")

    def assert_rings(self, part: Image, what):
        """Rings of the saver's palette over the background, and nothing else."""
        allowed = palette(FROM, TO, 500) | {rgb(BACK)}
        colours = part.colours()
        strays = {c: n for c, n in colours.items() if c not in allowed}
        self.assertEqual(strays, {}, f"{what}: colours that are neither background nor palette")
        rings = part.width * part.height - colours.get(rgb(BACK), 0)
        self.assertGreater(rings, part.width * part.height // 20, f"{what}: rings are drawn")

    def monitor_fields(self, values):
        """The fields of the frame log, (x, y, width, height) in the window, in order."""
        count = int(values["fields"][0])
        return [tuple(map(int, values[f"field_{i + 1}"])) for i in range(count)]


class TwoMonitorsTest(Monitors):
    """1920x1080 primary on the left, 1280x1024 on its right."""
    display = harness.Display(screens=[(1920, 1080), (1280, 1024)], xinerama=True)
    PRIMARY, OTHER = (0, 0, 1920, 1080), (1920, 0, 1280, 1024)

    def test_every_monitor_gets_a_field_of_its_own_whichever_way_it_is_drawn(self):
        # The second monitor's field draws after the primary's, from the one generator.
        primary = self.render(1920, 1080, settings(), also=[(1280, 1024)])
        # The last: the rasteriser's memory refused, the whole window falls back to the
        # bitmap way, every field with it.
        for way, refused in (("raster", None), ("bitmap", None), ("gdi", None),
                             ("bitmap", "raster")):
            with self.subTest(way=way, refused=refused):
                shot, values = self.shot_after(f"each-{way}-{refused}", settings(), way,
                                               refused)
                self.assertEqual(values["monitors"], ["2"])
                self.assertEqual(values["window"], ["0", "0", "3200", "1080"])
                self.assertEqual(values["layout"], ["each"])
                self.assertEqual(values["field"], ["0", "0", "1920", "1080"])
                self.assertEqual(self.monitor_fields(values), [self.PRIMARY, self.OTHER])
                # The primary's picture is the tool's, so the other field spilt nothing
                # onto it; the other monitor shows rings of its own.
                self.assert_same(shot.crop(*self.PRIMARY), primary, f"primary-{way}")
                self.assert_rings(shot.crop(*self.OTHER), f"second monitor, {way}")

    def test_the_primary_alone_leaves_the_other_monitor_in_the_background(self):
        # Today's picture: rings at the top speed reach well past the primary's right edge,
        # and the second monitor must show the background alone.
        primary = self.render(1920, 1080, settings())
        for way in ("raster", "bitmap", "gdi"):
            with self.subTest(way=way):
                shot, values = self.shot_after(f"primary-{way}", settings(Monitor_Layout=2), way)
                self.assertEqual(values["layout"], ["primary"])
                self.assertEqual(self.monitor_fields(values), [self.PRIMARY])
                self.assert_same(shot.crop(*self.PRIMARY), primary, f"primary-alone-{way}")
                self.assertEqual(shot.crop(*self.OTHER).colours(), {rgb(BACK): 1280 * 1024},
                                 "the second monitor shows the background only")


class ThreeMonitorsTest(Monitors):
    """1280x1024, the 1920x1080 primary, 1600x900: the left one at negative coordinates."""
    display = harness.Display(screens=[(1280, 1024), (1920, 1080), (1600, 900)], xinerama=True,
                              primary=1)
    # Places on the desktop (the screenshot) and in the window alike: the window's
    # top-left is the desktop's.
    LEFT, PRIMARY, RIGHT = (0, 0, 1280, 1024), (1280, 0, 1920, 1080), (3200, 0, 1600, 900)

    def test_every_monitor_gets_a_field_and_the_primary_draws_first(self):
        shot, values = self.shot_after("each", settings())
        self.assertEqual(values["monitors"], ["3"])
        self.assertEqual(values["window"], ["-1280", "0", "4800", "1080"])
        self.assertEqual(values["field"], ["1280", "0", "1920", "1080"])
        # Windows lists the primary first, then the others.
        fields = self.monitor_fields(values)
        self.assertEqual(fields[0], self.PRIMARY)
        self.assertEqual(sorted(fields[1:]), [self.LEFT, self.RIGHT])
        others = [(w, h) for _x, _y, w, h in fields[1:]]
        self.assert_same(shot.crop(*self.PRIMARY), self.render(1920, 1080, settings(), others),
                         "primary")
        self.assert_rings(shot.crop(*self.LEFT), "left monitor")
        self.assert_rings(shot.crop(*self.RIGHT), "right monitor")

    def test_one_field_across_the_desktop(self):
        shot, values = self.shot_after("across", settings(Monitor_Layout=1))
        self.assertEqual(values["layout"], ["across"])
        self.assertEqual(self.monitor_fields(values), [(0, 0, 4800, 1080)])
        across = self.render(4800, 1080, settings())
        for name, place in (("left", self.LEFT), ("primary", self.PRIMARY),
                            ("right", self.RIGHT)):
            self.assert_same(shot.crop(*place), across.crop(*place), f"across-{name}")


if __name__ == "__main__":
    unittest.main()
