"""The rasteriser's outlines against GDI's own Ellipse, pixel for pixel.

ellipse_oracle.exe draws every box of the table below with Ellipse (one-pixel solid DC
pen, null brush, copy mode, into a 32-bit DIB section the size of the picture, as the
saver's bitmap way does) and with Spirelle's rasteriser, and prints where they differ.
They must agree on every pixel, except where DEPARTURE says why ours differs on purpose.

Where Wine's drawing departs from Ellipse's documented behaviour, ours keeps the
documented behaviour:
- A narrow, tall box (at least 3 wide and at least 1.75 times as high: 3 x 8, 4 x 7,
  5 x 32, 6 x 20, 13 x 288, ...): Wine stops the outline where its left and right arcs meet, short of the
  box's top and bottom rows (a 3 x 63 box loses 9 rows at each end), so the box is no
  longer the figure's bounding rectangle. Ours runs the middle column (two for an even
  width) on to the top and bottom rows, as Wine itself does for boxes 1 and 2 wide.
What Wine keeps, and ours with it: nothing of the outline falls on the box's right column
or bottom row or outside the box; a 1 x 1 box draws nothing; a box 1 or 2 pixels wide or
high is a line or a pair of lines as long as the box.
"""

import unittest

import harness

# The picture for the boxes that lie inside it, and the small one that clips.
BIG = (320, 320)
SMALL = (64, 48)


def _cases():
    cases = []

    def add(picture, left, top, width, height):
        cases.append((f"b{len(cases)}", picture, (left, top, left + width, top + height)))

    # Every size up to 40 x 40: odd and even, one pixel wide or high, empty.
    for w in range(0, 41):
        for h in range(0, 41):
            add(BIG, 7, 5, w, h)
    # Larger boxes up to 300: near-squares as the saver's circles give, and flat or tall ones.
    for size in range(41, 301, 3):
        add(BIG, 9, 11, size, size)
        add(BIG, 3, 2, size, size + 1)
        add(BIG, 4, 6, size + 1, size)
    for long_side in (60, 123, 200, 299, 300):
        for short_side in (3, 4, 5, 6, 8, 13, 40):
            add(BIG, 2, 2, long_side, short_side)
            add(BIG, 2, 2, short_side, long_side)
    # Clipped at each edge and corner of the picture, and larger than the picture.
    sw, sh = SMALL
    for w, h in ((2, 2), (3, 3), (5, 9), (9, 9), (10, 10), (21, 20), (40, 41), (5, 60), (100, 100)):
        for left in (-w // 2, -w + 1, sw - w // 2, sw - 1, (sw - w) // 2):
            for top in (-h // 2, -h + 1, sh - h // 2, sh - 1, (sh - h) // 2):
                add(SMALL, left, top, w, h)
    add(SMALL, -20, -20, sw + 40, sh + 40)
    add(SMALL, -1, -1, sw + 2, sh + 2)
    add(SMALL, 0, 0, sw, sh)
    return cases


CASES = _cases()


def parse_runs(text):
    """'y:x0-x1,x2/y:...' as a set of (x, y)."""
    pixels = set()
    if text == "-":
        return pixels
    for row in text.split("/"):
        y, runs = row.split(":")
        for run in runs.split(","):
            first, _, last = run.partition("-")
            for x in range(int(first), int(last or first) + 1):
                pixels.add((x, int(y)))
    return pixels


def tip_departure(box, gdi, ours):
    """Why ours differs, when the difference is the one DEPARTURE describes: ours has
    every pixel of GDI's, and its others lie in the middle column(s) of the box beyond
    the rows GDI reaches (all of them when the picture shows no pixel of GDI's)."""
    left, top, right, bottom = box
    extra = ours - gdi
    if gdi - ours or not extra:
        return None
    middle = {left + (right - left - 1) // 2, left + (right - left) // 2}
    rows = [y for _, y in gdi] or [bottom]
    if any(x not in middle or min(rows) <= y <= max(rows) for x, y in extra):
        return None
    return "the middle column runs on to the box's top and bottom rows"


class EllipseOracleTest(harness.TestCase):
    timeout = 300

    def test_outlines_are_gdis_pixel_for_pixel(self):
        table = self.folder / "cases.txt"
        table.write_text("".join(f"{name} {pw} {ph} {l} {t} {r} {b}\n"
                                 for name, (pw, ph), (l, t, r, b) in CASES))
        oracle = self.start_program("ellipse_oracle", harness.windows_path(table))
        self.assertEqual(oracle.wait(240), 0, oracle.output()[-2000:])
        lines = {line.split()[0]: line.split() for line in oracle.output().splitlines() if line}
        self.assertEqual(set(lines), {name for name, _, _ in CASES}, "a line for every case")

        faults, departures = [], []
        for name, picture, box in CASES:
            fields = lines[name]
            if fields[1] == "same":
                continue
            self.assertNotIn("colour", fields, f"{name}: GDI's ink is another pixel value")
            gdi = parse_runs(fields[fields.index("gdi") + 1])
            ours = parse_runs(fields[fields.index("ours") + 1])
            if tip_departure(box, gdi, ours):
                departures.append(box)
            else:
                faults.append(f"{name} picture {picture} box {box}: "
                              f"only GDI {sorted(gdi - ours)[:8]} only ours {sorted(ours - gdi)[:8]}")
        self.assertEqual(faults, [], f"{len(faults)} boxes differ")
        # Every departure is a box at least half as high again as it is wide: never one of
        # the saver's near-square circles.
        for left, top, right, bottom in departures:
            self.assertGreaterEqual(2 * (bottom - top), 3 * (right - left), (left, top, right, bottom))


if __name__ == "__main__":
    unittest.main()
