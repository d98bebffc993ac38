"""An X connection of a test's own, through Debian's python3-xlib: windows made,
resized and destroyed, a close request sent, the default colormap read and filled, and
a window's pixels read back as the server holds them (raw pixel values, no conversion).
Windows are passed around as their ids, as the programs under test take them."""

from __future__ import annotations

import sys
from array import array
from dataclasses import dataclass

try:
    from Xlib import X, display as xdisplay, error as xerror
except ImportError:  # a python3 of another install does not see Debian's packages
    sys.path.append("/usr/lib/python3/dist-packages")
    from Xlib import X, display as xdisplay, error as xerror
from Xlib.protocol import display as xprotocol, event as xevent


@dataclass
class Picture:
    """A window's pixels as raw values, rows top to bottom, with the visual's masks."""
    width: int
    height: int
    values: array
    masks: tuple[int, int, int]

    def colours(self) -> set[int]:
        return set(self.values)


def _ignore(*_args) -> None:
    """A failed request (a window already gone) is no reason to end the test."""


class Connection:
    """A connection of the test's own; windows made on it live until it closes."""

    def __init__(self, display: str):
        # python3-xlib keeps the table of event types in its class, shared by every
        # connection, and each connection adds its server's extension events to it: a
        # second server that numbers its extensions otherwise then fails to connect.
        # So each connection starts from the core events and keeps a table of its own.
        xprotocol.Display.event_classes = xevent.event_class.copy()
        try:
            self._d = xdisplay.Display(display)
        except (xerror.DisplayError, OSError) as error:
            raise RuntimeError(f"cannot open display {display}: {error}") from None
        self._d.display.event_classes = xprotocol.Display.event_classes
        self._d.set_error_handler(_ignore)
        self._screen = self._d.screen()
        self.root = self._screen.root.id
        self._formats = {f.depth: (f.bits_per_pixel, f.scanline_pad)
                         for f in self._d.display.info.pixmap_formats}
        self._visuals = {v.visual_id: v for d in self._screen.allowed_depths
                         for v in d.visuals}

    def close(self) -> None:
        if self._d:
            self._d.close()
            self._d = None

    def _window(self, window: int):
        return self._d.create_resource_object("window", window)

    def _colormap(self):
        return self._d.create_resource_object("colormap", self._screen.default_colormap.id)

    def make_window(self, width: int, height: int) -> int:
        black = self._screen.black_pixel
        w = self._screen.root.create_window(0, 0, width, height, 0, self._screen.root_depth,
                                            X.InputOutput, X.CopyFromParent,
                                            background_pixel=black, border_pixel=black)
        w.map()
        self._d.sync()
        return w.id

    def make_input_only_window(self, width: int, height: int) -> int:
        w = self._screen.root.create_window(0, 0, width, height, 0, 0, X.InputOnly,
                                            X.CopyFromParent)
        w.map()
        self._d.sync()
        return w.id

    def colormap(self) -> dict[int, int]:
        """Every cell of the default colormap: pixel -> 0xRRGGBB (8 bits each)."""
        cells = self._colormap().query_colors(list(range(256)))
        return {i: (c.red >> 8) << 16 | (c.green >> 8) << 8 | c.blue >> 8
                for i, c in enumerate(cells)}

    def take_free_cells(self) -> set[int]:
        """Takes every free cell of the default colormap (writable, until the connection
        closes), as a client that fills the map would; the cells it took."""
        colormap, taken = self._colormap(), set()
        while True:
            try:
                reply = colormap.alloc_color_cells(False, 1, 0)
            except xerror.XError:  # BadAlloc: the map is full
                return taken
            taken.update(reply.pixels)

    def resize(self, window: int, width: int, height: int) -> None:
        self._window(window).configure(width=width, height=height)
        self._d.sync()

    def destroy(self, window: int) -> None:
        self._window(window).destroy()
        self._d.sync()

    def ask_to_close(self, window: int) -> None:
        """What a window manager's close button sends: WM_DELETE_WINDOW."""
        protocols = self._d.intern_atom("WM_PROTOCOLS")
        delete = self._d.intern_atom("WM_DELETE_WINDOW")
        message = xevent.ClientMessage(window=window, client_type=protocols,
                                       data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        self._window(window).send_event(message, event_mask=0, propagate=False)
        self._d.sync()

    def picture(self, window: int, width: int, height: int) -> Picture:
        try:
            image = self._window(window).get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
        except xerror.XError as error:
            raise RuntimeError(f"cannot read window 0x{window:x}: {error}") from None
        bits, pad = self._formats[image.depth]
        code = {8: "B", 16: "H", 32: "I"}[bits]
        step = (width * bits + pad - 1) // pad * pad // 8
        raw, values = image.data, array(code)
        for y in range(height):
            values.frombytes(raw[y * step:y * step + width * bits // 8])
        if self._d.display.info.image_byte_order != (0 if sys.byteorder == "little" else 1):
            values.byteswap()
        visual = self._visuals.get(image.visual) if image.visual else None
        masks = (visual.red_mask, visual.green_mask, visual.blue_mask) if visual else (0, 0, 0)
        mask = masks[0] | masks[1] | masks[2]
        if code == "I" and mask != 0xFFFFFFFF:
            values = array("I", (v & mask for v in values))
        return Picture(width, height, values, masks)
