"""A few Xlib calls through ctypes, for the tests of the Linux program: windows made,
resized and destroyed on a connection of the test's own, a close request sent, and a
window's pixels read back as the server holds them (raw pixel values, no conversion)."""

from __future__ import annotations

import ctypes
import ctypes.util
from array import array
from dataclasses import dataclass

_X11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

Window = ctypes.c_ulong
_ZPIXMAP = 2
_ALL_PLANES = ctypes.c_ulong(~0 & 0xFFFFFFFFFFFFFFFF)
_CLIENT_MESSAGE = 33


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as the pixels and masks.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XColor(ctypes.Structure):
    _fields_ = [("pixel", ctypes.c_ulong), ("red", ctypes.c_ushort), ("green", ctypes.c_ushort),
                ("blue", ctypes.c_ushort), ("flags", ctypes.c_char), ("pad", ctypes.c_char)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def _declare(name, restype, *argtypes):
    function = getattr(_X11, name)
    function.restype, function.argtypes = restype, list(argtypes)


_declare("XOpenDisplay", ctypes.c_void_p, ctypes.c_char_p)
_declare("XCloseDisplay", ctypes.c_int, ctypes.c_void_p)
_declare("XDefaultScreen", ctypes.c_int, ctypes.c_void_p)
_declare("XRootWindow", Window, ctypes.c_void_p, ctypes.c_int)
_declare("XBlackPixel", ctypes.c_ulong, ctypes.c_void_p, ctypes.c_int)
_declare("XCreateSimpleWindow", Window, ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int,
         ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong)
_declare("XMapWindow", ctypes.c_int, ctypes.c_void_p, Window)
_declare("XResizeWindow", ctypes.c_int, ctypes.c_void_p, Window, ctypes.c_uint, ctypes.c_uint)
_declare("XDestroyWindow", ctypes.c_int, ctypes.c_void_p, Window)
_declare("XSync", ctypes.c_int, ctypes.c_void_p, ctypes.c_int)
_declare("XGetImage", ctypes.POINTER(_XImage), ctypes.c_void_p, Window, ctypes.c_int,
         ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int)
_declare("XDestroyImage", ctypes.c_int, ctypes.POINTER(_XImage))
_declare("XInternAtom", ctypes.c_ulong, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int)
_declare("XDefaultColormap", ctypes.c_ulong, ctypes.c_void_p, ctypes.c_int)
_declare("XQueryColors", ctypes.c_int, ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_XColor),
         ctypes.c_int)
_declare("XAllocColorCells", ctypes.c_int, ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
         ctypes.c_void_p, ctypes.c_uint, ctypes.POINTER(ctypes.c_ulong), ctypes.c_uint)
_declare("XCreateWindow", Window, ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int,
         ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_uint,
         ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p)
_declare("XSendEvent", ctypes.c_int, ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long,
         ctypes.POINTER(_XEvent))

# A failed request (a window already gone) is no reason to end the test process.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
_X11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
_X11.XSetErrorHandler(ctypes.cast(_ERROR_HANDLER, ctypes.c_void_p))


@dataclass
class Picture:
    """A window's pixels as raw values, rows top to bottom, with the visual's masks."""
    width: int
    height: int
    values: array
    masks: tuple[int, int, int]

    def colours(self) -> set[int]:
        return set(self.values)


class Connection:
    """A connection of the test's own; windows made on it live until it closes."""

    def __init__(self, display: str):
        self._d = _X11.XOpenDisplay(display.encode())
        if not self._d:
            raise RuntimeError(f"cannot open display {display}")
        self.screen = _X11.XDefaultScreen(self._d)
        self.root = _X11.XRootWindow(self._d, self.screen)

    def close(self) -> None:
        if self._d:
            _X11.XCloseDisplay(self._d)
            self._d = None

    def make_window(self, width: int, height: int) -> int:
        black = _X11.XBlackPixel(self._d, self.screen)
        w = _X11.XCreateSimpleWindow(self._d, self.root, 0, 0, width, height, 0, black, black)
        _X11.XMapWindow(self._d, w)
        _X11.XSync(self._d, 0)
        return w

    def make_input_only_window(self, width: int, height: int) -> int:
        w = _X11.XCreateWindow(self._d, self.root, 0, 0, width, height, 0, 0, 2, None, 0, None)
        _X11.XMapWindow(self._d, w)
        _X11.XSync(self._d, 0)
        return w

    def colormap(self) -> dict[int, int]:
        """Every cell of the default colormap: pixel -> 0xRRGGBB (8 bits each)."""
        cells = (_XColor * 256)()
        for i in range(256):
            cells[i].pixel = i
        _X11.XQueryColors(self._d, _X11.XDefaultColormap(self._d, self.screen), cells, 256)
        return {c.pixel: (c.red >> 8) << 16 | (c.green >> 8) << 8 | c.blue >> 8 for c in cells}

    def take_free_cells(self) -> set[int]:
        """Takes every free cell of the default colormap (writable, until the connection
        closes), as a client that fills the map would; the cells it took."""
        cell = ctypes.c_ulong()
        taken = set()
        while _X11.XAllocColorCells(self._d, _X11.XDefaultColormap(self._d, self.screen), 0,
                                    None, 0, ctypes.byref(cell), 1):
            taken.add(cell.value)
        return taken

    def resize(self, window: int, width: int, height: int) -> None:
        _X11.XResizeWindow(self._d, window, width, height)
        _X11.XSync(self._d, 0)

    def destroy(self, window: int) -> None:
        _X11.XDestroyWindow(self._d, window)
        _X11.XSync(self._d, 0)

    def ask_to_close(self, window: int) -> None:
        """What a window manager's close button sends: WM_DELETE_WINDOW."""
        event = _XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = _X11.XInternAtom(self._d, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = _X11.XInternAtom(self._d, b"WM_DELETE_WINDOW", 0)
        _X11.XSendEvent(self._d, window, 0, 0, ctypes.byref(event))
        _X11.XSync(self._d, 0)

    def picture(self, window: int, width: int, height: int) -> Picture:
        image = _X11.XGetImage(self._d, window, 0, 0, width, height, _ALL_PLANES, _ZPIXMAP)
        if not image:
            raise RuntimeError(f"cannot read window 0x{window:x}")
        try:
            im = image.contents
            raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
            code = {8: "B", 16: "H", 32: "I"}[im.bits_per_pixel]
            values = array(code)
            row_values = im.width
            step = im.bytes_per_line
            size = im.bits_per_pixel // 8
            for y in range(im.height):
                values.frombytes(raw[y * step:y * step + row_values * size])
            mask = im.red_mask | im.green_mask | im.blue_mask
            if code == "I" and mask != 0xFFFFFFFF:
                values = array("I", (v & mask for v in values))
            return Picture(im.width, im.height, values, (im.red_mask, im.green_mask, im.blue_mask))
        finally:
            _X11.XDestroyImage(image)
