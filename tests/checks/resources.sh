#!/bin/sh
# Checks the committed artwork: make_artwork.py must make exactly the files
# under resources/art (so they are up to date and the script deterministic),
# and every file must have the form the front end relies on. Needs python3.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

python3 "$root/resources/make_artwork.py" --out "$work" >/dev/null
status=0
for made in "$work"/*; do
    name=$(basename "$made")
    if ! cmp -s "$made" "$root/resources/art/$name"; then
        echo "resources: art/$name differs from what make_artwork.py makes (run it and commit)" >&2
        status=1
    fi
done

python3 - "$root/resources/art" <<'EOF' || status=1
import struct
import sys
from pathlib import Path

art = Path(sys.argv[1])
faults = []


def bmp(name, width, height):
    blob = (art / name).read_bytes()
    magic, size, _, _, offset = struct.unpack_from("<2sIHHI", blob, 0)
    hsize, w, h, planes, bits, compression = struct.unpack_from("<IiiHHI", blob, 14)
    stride = (w * 3 + 3) & ~3
    got = (magic, size, hsize, w, h, planes, bits, compression, len(blob) - offset)
    want = (b"BM", len(blob), 40, width, height, 1, 24, 0, stride * height)
    if got != want:
        faults.append(f"{name}: (magic, file size, header, w, h, planes, bits, compression, pixel bytes) "
                      f"{got} != {want}")


for name, w, h in [("texture.bmp", 470, 20), ("heading_plate.bmp", 95, 22), ("button_off.bmp", 95, 22),
                   ("button_on.bmp", 95, 22), ("option_on.bmp", 13, 13), ("option_off.bmp", 13, 13),
                   ("preview.bmp", 152, 112), ("setup_side.bmp", 164, 314)]:
    bmp(name, w, h)

ico = (art / "spirelle.ico").read_bytes()
_, kind, count = struct.unpack_from("<HHH", ico, 0)
sizes = []
for i in range(count):
    w, h, _, _, planes, bits, length, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
    image = ico[offset:offset + length]
    size = w or 256
    if size == 256:
        ok = image[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack_from(">II", image, 16) == (256, 256)
    else:
        ok = struct.unpack_from("<IiiHH", image, 0) == (40, size, 2 * size, 1, 32)
        # 32-bit pixels, then the AND mask with rows padded to 32 bits.
        ok = ok and length == 40 + size * size * 4 + ((size + 31) // 32) * 4 * size
    if not ok or (w or 256) != (h or 256) or bits != 32:
        faults.append(f"spirelle.ico: entry {i} ({size} x {h or 256}) is malformed")
    sizes.append(size)
if kind != 1 or sorted(sizes) != [16, 24, 32, 48, 256]:
    faults.append(f"spirelle.ico: type {kind}, sizes {sorted(sizes)}")

cur = (art / "hand.cur").read_bytes()
_, kind, count = struct.unpack_from("<HHH", cur, 0)
w, h, colours, _, hot_x, hot_y, length, offset = struct.unpack_from("<BBBBHHII", cur, 6)
header = struct.unpack_from("<IiiHH", cur, offset)
if (kind, count, w, h, colours, hot_x, hot_y) != (2, 1, 32, 32, 16, 12, 1) or header != (40, 32, 64, 1, 4):
    faults.append(f"hand.cur: type {kind}, {count} images, {w} x {h}, {colours} colours, "
                  f"hot spot ({hot_x}, {hot_y}), header {header}")
else:
    # The hot spot must be on the drawn hand, not on a transparent pixel:
    # its AND bit is clear. The mask follows 16 palette entries and the
    # 4-bit rows (16 bytes each); both run bottom-up.
    mask = offset + 40 + 16 * 4 + 16 * 32
    row = mask + (31 - hot_y) * 4
    if cur[row + hot_x // 8] & (0x80 >> (hot_x % 8)):
        faults.append("hand.cur: the hot spot (12, 1) is a transparent pixel")

for fault in faults:
    print("resources:", fault, file=sys.stderr)
sys.exit(1 if faults else 0)
EOF

[ "$status" -eq 0 ] && echo "resources: ok"
exit "$status"
