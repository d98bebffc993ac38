"""The pictures inside the built Spirelle.scr, as Windows loads them.

resource_probe.exe opens Spirelle.scr as a data file and loads each picture by
its id with LoadImage, as the front end does. Each bitmap must have its size,
24 bits, and exactly the pixels of the committed file under resources/art, so
an id bound to the wrong file or a file Windows decodes differently is caught.
"""

import re
import struct
import unittest

import harness

ART = harness.REPO / "resources" / "art"
IDS = harness.REPO / "resources" / "resource_ids.h"

# id name: (file, width, height)
BITMAPS = {
    "IDB_TEXTURE": ("texture.bmp", 470, 20),
    "IDB_HEADING_PLATE": ("heading_plate.bmp", 95, 22),
    "IDB_BUTTON_OFF": ("button_off.bmp", 95, 22),
    "IDB_BUTTON_ON": ("button_on.bmp", 95, 22),
    "IDB_OPTION_ON": ("option_on.bmp", 13, 13),
    "IDB_OPTION_OFF": ("option_off.bmp", 13, 13),
    "IDB_PREVIEW": ("preview.bmp", 152, 112),
}
ICON_SIZES = [16, 24, 32, 48, 256]


def resource_ids():
    return {name: int(value) for name, value in
            re.findall(r"#define (ID\w+) (\d+)", IDS.read_text(encoding="utf-8"))}


def fnv1a(data: bytes) -> int:
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def bmp_rows(path):
    """The pixel array of a BMP file (bottom-up rows as stored)."""
    blob = path.read_bytes()
    offset = struct.unpack_from("<I", blob, 10)[0]
    return blob[offset:]


class ResourcesTest(harness.TestCase):
    lines = None

    def probe(self):
        if ResourcesTest.lines is None:
            folder = self.make_folder()
            proc = self.start_program("resource_probe", folder.scr_windows)
            self.assert_exits(proc, within=30, code=0)
            # Version values may hold blanks: they are the rest of their line.
            ResourcesTest.lines = [line.split(maxsplit=1) if line.startswith("version ") else line.split()
                                   for line in proc.output().splitlines() if line.strip()]
        return ResourcesTest.lines

    def test_every_bitmap_is_the_committed_picture(self):
        ids = resource_ids()
        found = {int(f[1]): f[2:] for f in self.probe() if f[0] == "bitmap"}
        for name, (file, width, height) in BITMAPS.items():
            with self.subTest(bitmap=name):
                self.assertIn(ids[name], found, f"{name} is not in Spirelle.scr")
                w, h, bits, digest = found[ids[name]]
                self.assertEqual((int(w), int(h), int(bits)), (width, height, 24))
                self.assertEqual(int(digest, 16), fnv1a(bmp_rows(ART / file)), f"{name} pixels differ from {file}")

    def test_icon_has_every_size_windows_asks_for(self):
        icon = resource_ids()["IDI_SPIRELLE"]
        lines = self.probe()
        entries = sorted((int(f[2]), int(f[3]), int(f[4])) for f in lines if f[0] == "icon-entry" and int(f[1]) == icon)
        self.assertEqual(entries, [(s, s, 32) for s in ICON_SIZES])
        loaded = {int(f[2]): (int(f[3]), int(f[4])) for f in lines if f[0] == "icon" and int(f[1]) == icon}
        self.assertEqual(loaded, {s: (s, s) for s in ICON_SIZES})

    def test_hand_pointer_points_from_its_hot_spot(self):
        cursor = resource_ids()["IDC_HAND_POINTER"]
        found = [f[2:] for f in self.probe() if f[0] == "cursor" and int(f[1]) == cursor]
        self.assertEqual([list(map(int, f)) for f in found], [[32, 32, 12, 1]])
    def test_version_resource_names_the_product(self):
        version = re.search(r'#define SPIRELLE_VERSION_TEXT "([^"]+)"', IDS.read_text(encoding="utf-8")).group(1)
        strings = dict(f[1].split("=", 1) for f in self.probe() if f[0] == "version")
        self.assertEqual(strings, {"ProductName": "Spirelle", "ProductVersion": version,
                                   "FileDescription": "Spirelle screen saver", "FileVersion": version})


if __name__ == "__main__":
    unittest.main()
