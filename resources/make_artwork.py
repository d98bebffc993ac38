#!/usr/bin/env python3
"""Draws the pictures of Spirelle.scr and of its installer's pages from code and writes
them to resources/art/.

    python3 resources/make_artwork.py [--out DIR]
    python3 resources/make_artwork.py --png-to-bmp IN.png OUT.bmp [--shrink N]
    python3 resources/make_artwork.py --png-to-png IN.png OUT.png [--shrink N]

Python 3 standard library only. The output is deterministic (fixed seed, no
clock, no environment), so running the script again gives byte-identical files;
the files are committed, so a build needs neither Python nor image tools.

Shapes are drawn with signed distances: a pixel's coverage is
clamp(0.5 - d, 0, 1) where d is the distance in pixels from the pixel centre to
the shape's edge (negative inside), which gives one-pixel anti-aliased edges
without supersampling. The hand pointer, a two-colour pixel picture at heart,
is drawn as a map of characters, pixel by pixel.

BMP files have no alpha. The plate, the button faces and the option markers are
drawn over CORNER, the rounded average colour of the texture, so that their
corners blend into the textured background they sit on (CORNER is also
Art_Corner_Colour in resource_ids.h, for a front end that would rather blit
them with a transparent key).
"""

import math
import os
import random
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "art")

TEXTURE_W, TEXTURE_H = 470, 20
PLATE_W, PLATE_H = 95, 22
MARKER = 13
ICON_SIZES = (16, 24, 32, 48, 256)
SETUP_W, SETUP_H = 164, 314  # the welcome and finish pages' picture (NSIS)
CURSOR = 32
HOT_SPOT = (12, 1)
SEED = 0x5D1E11E


# ---------------------------------------------------------------- canvas


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


class Canvas:
    """Straight-alpha RGBA floats, channels 0..255, alpha 0..1, rows top-down."""

    def __init__(self, w, h, rgb=(0, 0, 0), alpha=1.0):
        self.w, self.h = w, h
        self.px = [[float(rgb[0]), float(rgb[1]), float(rgb[2]), alpha] for _ in range(w * h)]

    def paint(self, sdf, colour, box=None):
        """Composites colour (rgb, or a function (x, y) -> rgb or rgba) over the
        pixels inside sdf(x, y) (distance in pixels, negative inside)."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        for y in range(max(0, y0), min(self.h, y1)):
            cy = y + 0.5
            for x in range(max(0, x0), min(self.w, x1)):
                cx = x + 0.5
                cov = clamp(0.5 - sdf(cx, cy))
                if cov <= 0.0:
                    continue
                c = colour(cx, cy) if callable(colour) else colour
                a = cov * (c[3] if len(c) > 3 else 1.0)
                p = self.px[y * self.w + x]
                out_a = a + p[3] * (1.0 - a)
                if out_a <= 0.0:
                    continue
                for i in range(3):
                    p[i] = (c[i] * a + p[i] * p[3] * (1.0 - a)) / out_a
                p[3] = out_a

    def rgb_bytes(self, x, y):
        p = self.px[y * self.w + x]
        return tuple(int(clamp(round(p[i]), 0, 255)) for i in range(3))

    def rgba_bytes(self, x, y):
        r, g, b = self.rgb_bytes(x, y)
        a = int(round(clamp(self.px[y * self.w + x][3]) * 255))
        return (r, g, b, a) if a else (0, 0, 0, 0)


def sd_circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def sd_ring(cx, cy, r, width):
    half = width / 2.0
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - half


def sd_round_rect(x0, y0, x1, y1, r):
    """Rectangle with corners rounded by r; edges at the given coordinates."""
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - r, (y1 - y0) / 2.0 - r

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r

    return d


def sd_inset(sdf, amount):
    return lambda x, y: sdf(x, y) + amount


def sd_outline(sdf, width):
    """A band of the given width just inside the edge of sdf."""
    return lambda x, y: abs(sdf(x, y) + width / 2.0) - width / 2.0


def vertical(top, bottom, y0, y1):
    return lambda x, y: mix(top, bottom, clamp((y - y0) / (y1 - y0)))


# ---------------------------------------------------------------- writers


def bmp24(canvas):
    """24-bit BMP: BITMAPFILEHEADER + BITMAPINFOHEADER, bottom-up, rows padded to 4."""
    stride = (canvas.w * 3 + 3) & ~3
    rows = []
    for y in range(canvas.h - 1, -1, -1):
        row = bytearray()
        for x in range(canvas.w):
            r, g, b = canvas.rgb_bytes(x, y)
            row += bytes((b, g, r))
        row += bytes(stride - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return head + info + data


def and_mask(w, h, transparent):
    """1-bit mask rows, bottom-up, padded to 32 bits; bit set = transparent."""
    stride = ((w + 31) // 32) * 4
    out = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(w):
            if transparent(x, y):
                row[x >> 3] |= 0x80 >> (x & 7)
        out += row
    return bytes(out)


def dib32(canvas):
    """The BGRA image of an icon entry: header (height doubled), pixels, AND mask."""
    w, h = canvas.w, canvas.h
    pixels = bytearray()
    for y in range(h - 1, -1, -1):
        for x in range(w):
            r, g, b, a = canvas.rgba_bytes(x, y)
            pixels += bytes((b, g, r, a))
    mask = and_mask(w, h, lambda x, y: canvas.rgba_bytes(x, y)[3] == 0)
    info = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return info + bytes(pixels) + mask


def png(canvas, alpha=True):
    """An 8-bit PNG of the canvas: RGBA, or RGB when alpha is False."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    pixel = canvas.rgba_bytes if alpha else canvas.rgb_bytes
    raw = bytearray()
    for y in range(canvas.h):
        raw.append(0)
        for x in range(canvas.w):
            raw += bytes(pixel(x, y))
    ihdr = struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def ico(canvases):
    """ICO: 256 as PNG (the modern form), the smaller sizes as 32-bit DIBs."""
    images = [png(c) if c.w >= 256 else dib32(c) for c in canvases]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for c, img in zip(canvases, images):
        out += struct.pack("<BBBBHHII", c.w & 0xFF, c.h & 0xFF, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    return out + b"".join(images)


def cur16(indices, palette, hot_spot, w, h):
    """CUR with one 16-colour image; index 0 is transparent (black, mask set)."""
    stride = ((w * 4 + 31) // 32) * 4
    xor = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(w):
            i = indices[y * w + x]
            row[x >> 1] |= i << 4 if x % 2 == 0 else i
        xor += row
    mask = and_mask(w, h, lambda x, y: indices[y * w + x] == 0)
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    info = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    img = info + pal + bytes(xor) + mask
    head = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", w, h, 16, 0, hot_spot[0], hot_spot[1], len(img), 6 + 16)
    return head + entry + img


def png_decode(data):
    """8-bit non-interlaced grey, RGB, grey+alpha or RGBA PNG to (w, h, rgb rows)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, head = 8, bytearray(), None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + n
    w, h, depth, colour, _, _, interlace = head
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError("unsupported PNG form (need 8-bit, non-indexed, not interlaced)")
    raw = zlib.decompress(bytes(idat))
    stride = w * channels
    prev = bytearray(stride)
    rows = []
    for y in range(h):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pred) & 0xFF
        prev = line
        row = []
        for x in range(w):
            px = line[x * channels:(x + 1) * channels]
            row.append((px[0], px[0], px[0]) if channels < 3 else tuple(px[:3]))
        rows.append(row)
    return w, h, rows


# ---------------------------------------------------------------- pictures


def periodic_noise(rng, period, cells):
    """1-D smooth value noise over 0..period that wraps exactly at period."""
    knots = [rng.random() * 2.0 - 1.0 for _ in range(cells)]

    def at(x):
        t = (x % period) * cells / period
        i = int(t)
        f = t - i
        f = f * f * (3.0 - 2.0 * f)
        return knots[i % cells] * (1.0 - f) + knots[(i + 1) % cells] * f

    return at


def draw_texture():
    """Light brushed metal: every row its own long streaks, all of them periodic
    in x with the tile width, and row shades smoothed around the tile height,
    so that tiles meet without seams either way."""
    rng = random.Random(SEED)
    w, h = TEXTURE_W, TEXTURE_H
    raw_shade = [rng.random() * 2.0 - 1.0 for _ in range(h)]
    shade = [0.25 * raw_shade[(y - 1) % h] + 0.5 * raw_shade[y] + 0.25 * raw_shade[(y + 1) % h] for y in range(h)]
    canvas = Canvas(w, h)
    for y in range(h):
        long_streak = periodic_noise(rng, w, 5)
        mid_streak = periodic_noise(rng, w, 47)
        fine_streak = periodic_noise(rng, w, 235)
        for x in range(w):
            v = (206.0 + 5.0 * shade[y] + 3.0 * long_streak(x) + 3.5 * mid_streak(x) + 2.0 * fine_streak(x)
                 + 1.2 * (rng.random() * 2.0 - 1.0))
            canvas.px[y * w + x][:3] = [v - 1.0, v, v + 3.0]
    return canvas


def average_colour(canvas):
    n = canvas.w * canvas.h
    return tuple(int(round(sum(canvas.rgb_bytes(x, y)[i] for y in range(canvas.h) for x in range(canvas.w)) / n))
                 for i in range(3))


def draw_face(corner, top, bottom, border, highlight):
    """A 95 x 22 face with rounded corners: gradient, dark rim, light inner top edge."""
    c = Canvas(PLATE_W, PLATE_H, corner)
    outer = sd_round_rect(0.5, 0.5, PLATE_W - 0.5, PLATE_H - 0.5, 5.0)
    c.paint(outer, border)
    inner = sd_inset(outer, 1.0)
    c.paint(inner, vertical(top, bottom, 1.5, PLATE_H - 1.5))
    # Gloss on the upper half, and a light line just inside the top rim.
    gloss = sd_round_rect(1.5, 1.5, PLATE_W - 1.5, PLATE_H / 2.0 + 0.5, 4.0)
    c.paint(lambda x, y: max(gloss(x, y), inner(x, y)), lambda x, y: (255, 255, 255, 0.18 * (1.0 - y / PLATE_H)))
    c.paint(lambda x, y: max(sd_outline(inner, 1.0)(x, y), y - 6.0), highlight + (0.55,))
    return c


def draw_plate(corner):
    return draw_face(corner, (196, 200, 207), (150, 155, 164), (92, 97, 106), (240, 242, 246))


def draw_button(corner, pressed):
    if pressed:
        return draw_face(corner, (200, 224, 252), (142, 186, 240), (62, 106, 178), (255, 255, 255))
    return draw_face(corner, (146, 186, 238), (70, 118, 198), (32, 70, 140), (214, 232, 255))


def draw_marker(corner, on):
    c = Canvas(MARKER, MARKER, corner)
    mid = MARKER / 2.0
    outer = sd_circle(mid, mid, 6.0)
    c.paint(outer, (84, 89, 98))
    # A sunken well: darker at the top, white towards the bottom.
    c.paint(sd_inset(outer, 1.0), vertical((200, 204, 212), (255, 255, 255), 2.0, 11.0))
    if on:
        c.paint(sd_circle(mid, mid, 3.1), vertical((255, 92, 76), (176, 14, 14), 3.5, 9.5))
        c.paint(sd_circle(mid - 0.9, mid - 1.0, 1.1), (255, 220, 210, 0.75))
    return c


def draw_icon(size):
    """Grey rings receding into a dark centre, on a round dark backing."""
    s = float(size)
    c = Canvas(size, size, (0, 0, 0), 0.0)
    mid = s / 2.0
    radius = s * 0.48
    back = sd_circle(mid, mid, radius)
    vanish = (mid - s * 0.09, mid - s * 0.11)

    def backing(x, y):
        t = clamp(math.hypot(x - vanish[0], y - vanish[1]) / (radius * 1.3))
        return mix((4, 5, 8), (58, 62, 70), t * t)

    c.paint(back, backing)
    rings = {16: 3, 24: 4, 32: 5, 48: 6}.get(size, 9)
    outer_r = radius - max(1.0, s / 40.0) - (1.8 if size <= 32 else s / 64.0)
    previous = 0.0
    for i in range(rings):
        t = (i + 1) / rings
        r = outer_r * t ** 1.4
        width = max(1.0, 0.42 * (r - previous))
        previous = r
        cx = vanish[0] + (mid - vanish[0]) * t
        cy = vanish[1] + (mid - vanish[1]) * t
        grey = 64 + 186 * t
        # Lit from the top left: the far side of each ring is darker.
        lit = lambda x, y, cx=cx, cy=cy, g=grey, r=r: mix((g, g, g + 4), (g * 0.55, g * 0.57, g * 0.63),
                                                          clamp(((x - cx) + (y - cy)) / (2.9 * max(r, 1.0)) + 0.5))
        c.paint(sd_ring(cx, cy, r, width), lit)
    # A thin light rim keeps the disc apart from dark backgrounds.
    c.paint(sd_outline(back, max(1.0, s / 40.0)), (150, 155, 164, 0.85))
    return c


def draw_setup_side():
    """The installer's welcome and finish pages' picture: tubes of rings coming out of
    a vanishing point above the middle, on the saver's black turning to deep blue,
    their colours running from yellow to purple as on the saver's screen."""
    w, h = SETUP_W, SETUP_H
    c = Canvas(w, h)
    c.paint(lambda x, y: -1.0, vertical((0, 0, 0), (12, 18, 46), 0.0, float(h)))
    vanish = (w * 0.52, h * 0.34)
    rng = random.Random(SEED + 1)
    tubes = []
    for i in range(11):
        heading = 2.0 * math.pi * (i + rng.random() * 0.6) / 11.0
        turn = (rng.random() - 0.5) * 1.6
        tubes.append((heading, turn))
    steps = 28
    # The far circles first, so that the near ones lie over them.
    for k in range(steps):
        t = (k + 1) / steps
        for heading, turn in tubes:
            angle = heading + turn * t
            reach = (w * 0.95) * t ** 1.6
            cx = vanish[0] + math.cos(angle) * reach
            cy = vanish[1] + math.sin(angle) * reach * 1.3
            r = 1.5 + 26.0 * t ** 1.8
            colour = mix((255, 236, 64), (150, 40, 190), t) + (0.35 + 0.6 * t,)
            width = 0.8 + 0.6 * t
            pad = int(r + width + 2)
            box = (int(cx) - pad, int(cy) - pad, int(cx) + pad + 1, int(cy) + pad + 1)
            c.paint(sd_ring(cx, cy, r, width), colour, box)
    return c


# The pointing hand, index finger up, its tip at the hot spot (12, 1).
# '.' transparent, '#' outline, 'o' white, '+' light shade, '=' the cuff.
HAND = [
    "................................",
    "...........###..................",
    "..........#oo+#.................",
    "..........#oo+#.................",
    "..........#oo+#.................",
    "..........#oo+#.................",
    "..........#oo+#.................",
    "..........#oo+#.................",
    "..........#oo+####..............",
    "..........#oo+#oo+####..........",
    "..........#oo+#oo+#oo+#.........",
    "..........#oo+#oo+#oo+###.......",
    "..........#oo+#oo+#oo+#o+#......",
    "..........#oo+#oo+#oo+#o+#......",
    ".....######oo+#oo+#oo+#o+#......",
    "....#ooooo#oo+#oo+#oo+#o+#......",
    "....#oooooooooooo+#oo+#o+#......",
    ".....#oooooooooooooooooo+#......",
    "......#ooooooooooooooooo+#......",
    ".......#oooooooooooooooo+#......",
    "........#ooooooooooooooo+#......",
    ".........#oooooooooooooo+#......",
    "..........#ooooooooooooo+#......",
    "..........#ooooooooooooo+#......",
    "..........#ooooooooooooo+#......",
    "..........#ooooooooooooo+#......",
    "..........################......",
    "...........#============#.......",
    "...........#============#.......",
    "...........#============#.......",
    "...........##############.......",
    "................................",
]
CURSOR_PALETTE = [(0, 0, 0), (0, 0, 0), (255, 255, 255), (192, 192, 192), (128, 128, 128)] + [(0, 0, 0)] * 11
HAND_INDEX = {".": 0, "#": 1, "o": 2, "+": 3, "=": 4}


def hand_indices():
    """Palette indices of the hand, rows top-down; index 0 alone is transparent
    (black with the mask set), index 1 is the drawn black of the outline."""
    return [HAND_INDEX[ch] for row in HAND for ch in row]


# ---------------------------------------------------------------- output


def build(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    texture = draw_texture()
    corner = average_colour(texture)
    files = {
        "texture.bmp": bmp24(texture),
        "heading_plate.bmp": bmp24(draw_plate(corner)),
        "button_off.bmp": bmp24(draw_button(corner, False)),
        "button_on.bmp": bmp24(draw_button(corner, True)),
        "option_on.bmp": bmp24(draw_marker(corner, True)),
        "option_off.bmp": bmp24(draw_marker(corner, False)),
        "spirelle.ico": ico([draw_icon(s) for s in ICON_SIZES]),
        "hand.cur": cur16(hand_indices(), CURSOR_PALETTE, HOT_SPOT, CURSOR, CURSOR),
        "setup_side.bmp": bmp24(draw_setup_side()),
    }
    for name, data in files.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
    return corner


def shrunk_png(src, shrink):
    """A PNG file as a canvas, shrunk by a whole factor with a box filter (each
    output pixel the mean of shrink x shrink input pixels)."""
    with open(src, "rb") as f:
        w, h, rows = png_decode(f.read())
    if shrink < 1 or w % shrink or h % shrink:
        raise ValueError("the picture's size is not a multiple of the shrink factor")
    canvas = Canvas(w // shrink, h // shrink)
    area = shrink * shrink
    for y in range(canvas.h):
        for x in range(canvas.w):
            block = [rows[y * shrink + j][x * shrink + i] for j in range(shrink) for i in range(shrink)]
            canvas.px[y * canvas.w + x][:3] = [sum(p[c] for p in block) / area for c in range(3)]
    return canvas


def convert_png(src, dst, shrink=1, to_png=False):
    """Converts a PNG to a 24-bit BMP, or to an RGB PNG, shrunk."""
    canvas = shrunk_png(src, shrink)
    with open(dst, "wb") as f:
        f.write(png(canvas, alpha=False) if to_png else bmp24(canvas))


def main(argv):
    out_dir = DEFAULT_OUT
    if "--out" in argv:
        out_dir = argv[argv.index("--out") + 1]
    if argv[:1] in (["--png-to-bmp"], ["--png-to-png"]) and len(argv) in (3, 5) and (len(argv) == 3 or argv[3] == "--shrink"):
        convert_png(argv[1], argv[2], int(argv[4]) if len(argv) == 5 else 1, to_png=argv[0] == "--png-to-png")
        return 0
    if any(a not in ("--out", out_dir) for a in argv):
        sys.stderr.write(__doc__)
        return 2
    corner = build(out_dir)
    print("corner colour (texture average): #%02X%02X%02X" % corner)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
