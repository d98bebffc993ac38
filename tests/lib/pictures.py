"""Pictures: PPM and PNG read into RGB rows, looked at and compared."""

from __future__ import annotations

from pathlib import Path

from .procs import run


class Image:
    """An RGB picture; pixel rows top to bottom, three bytes a pixel."""

    def __init__(self, width: int, height: int, data: bytes):
        self.width, self.height, self.data = width, height, data

    @classmethod
    def from_ppm(cls, blob: bytes) -> "Image":
        tokens, pos = [], 0
        while len(tokens) < 4:
            while blob[pos:pos + 1].isspace():
                pos += 1
            if blob[pos:pos + 1] == b"#":
                pos = blob.index(b"\n", pos) + 1
                continue
            end = pos
            while not blob[end:end + 1].isspace():
                end += 1
            tokens.append(blob[pos:end])
            pos = end
        if tokens[0] != b"P6" or int(tokens[3]) != 255:
            raise ValueError("not an 8-bit binary PPM")
        width, height = int(tokens[1]), int(tokens[2])
        pos += 1
        return cls(width, height, blob[pos:pos + width * height * 3])

    @classmethod
    def from_file(cls, path: Path | str) -> "Image":
        """Any picture ImageMagick reads (PNG, PPM, ...), as 8-bit RGB."""
        return cls.from_ppm(run(["convert", str(path), "-depth", "8", "ppm:-"],
                                timeout=60).stdout)

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"pixel ({x}, {y}) outside {self.width}x{self.height}")
        i = (y * self.width + x) * 3
        return self.data[i], self.data[i + 1], self.data[i + 2]

    def crop(self, x: int, y: int, width: int, height: int) -> "Image":
        rows = [self.data[((y + r) * self.width + x) * 3:((y + r) * self.width + x + width) * 3]
                for r in range(height)]
        return Image(width, height, b"".join(rows))

    def colours(self) -> dict[tuple[int, int, int], int]:
        """Every colour with its number of pixels."""
        counts: dict[tuple[int, int, int], int] = {}
        data = self.data
        for i in range(0, len(data), 3):
            key = (data[i], data[i + 1], data[i + 2])
            counts[key] = counts.get(key, 0) + 1
        return counts

    def count(self, rgb: tuple[int, int, int], tolerance: int = 0) -> int:
        """Pixels whose every channel is within `tolerance` of `rgb`."""
        if tolerance == 0:
            return self.colours().get(tuple(rgb), 0)
        return sum(n for c, n in self.colours().items()
                   if all(abs(a - b) <= tolerance for a, b in zip(c, rgb)))

    def save(self, path: Path | str) -> None:
        """Writes a PPM, or a PNG when the name ends in .png (through ImageMagick)."""
        path = Path(path)
        ppm = b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data
        if path.suffix.lower() == ".png":
            run(["convert", "ppm:-", str(path)], timeout=60, input=ppm)
        else:
            path.write_bytes(ppm)


def difference(shown, expected, width: int) -> str | None:
    """None when two pictures (rows of pixels or of pixel values, of one size) are equal;
    else how many pixels differ and the first of them."""
    if len(shown) == len(expected) and shown == expected:
        return None
    wrong = [i for i, (a, b) in enumerate(zip(shown, expected)) if a != b]
    if not wrong:
        return f"{len(shown)} pixels instead of {len(expected)}"
    first = wrong[0]
    return (f"{len(wrong)} of {len(expected)} pixels differ from the reference; first at "
            f"({first % width}, {first // width}): {_show(shown[first])} instead of "
            f"{_show(expected[first])}")


def _show(value) -> str:
    return f"0x{value:x}" if isinstance(value, int) else str(value)


def rgb(colour: int) -> tuple:
    """A stored colour (0x00BBGGRR) as the (red, green, blue) of a picture's pixel."""
    return colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF


def palette(first: int, second: int, wave_len: int) -> set:
    """The ring colours: linear per component from first to second, ties to even."""
    a, b = rgb(first), rgb(second)
    return {tuple(round(((y - x) / wave_len) * i + x) for x, y in zip(a, b))
            for i in range(wave_len + 1)}
