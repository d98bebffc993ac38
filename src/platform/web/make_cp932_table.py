#!/usr/bin/env python3
"""Writes the code page 932 table of the web build (a C++ include) from the
build machine's iconv (glibc's CP932, the converter of the Linux build), so
that the page converts every character exactly as the native programs do.

    make_cp932_table.py OUT.inc
"""
import ctypes
import ctypes.util
import sys

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]
FAILED = ctypes.c_size_t(-1).value


def converter(to, frm):
    cd = libc.iconv_open(to.encode(), frm.encode())
    if cd is None or cd == FAILED:
        sys.exit(f"make_cp932_table: iconv has no {frm} to {to}")

    def run(data):
        # Reset the state, then the whole input in one call: None when any
        # byte of it has no counterpart.
        libc.iconv(cd, None, None, None, None)
        src = ctypes.create_string_buffer(data, len(data))
        src_p = ctypes.c_char_p(ctypes.addressof(src))
        src_left = ctypes.c_size_t(len(data))
        dst = ctypes.create_string_buffer(16)
        dst_p = ctypes.c_char_p(ctypes.addressof(dst))
        dst_left = ctypes.c_size_t(16)
        r = libc.iconv(cd, ctypes.byref(src_p), ctypes.byref(src_left), ctypes.byref(dst_p), ctypes.byref(dst_left))
        if r == FAILED or r != 0 or src_left.value != 0:
            return None
        return dst.raw[:16 - dst_left.value]

    return run


def main():
    decode = converter("UTF-32LE", "CP932")
    encode = converter("CP932", "UTF-32LE")
    to_unicode = []  # (code, unicode): a code < 0x100 is one byte, else lead * 256 + trail
    for b in range(256):
        out = decode(bytes([b]))
        if out is not None and len(out) == 4:
            to_unicode.append((b, int.from_bytes(out, "little")))
    for lead in range(0x81, 0x100):
        for trail in range(0x40, 0x100):
            out = decode(bytes([lead, trail]))
            if out is not None and len(out) == 4:
                to_unicode.append((lead * 256 + trail, int.from_bytes(out, "little")))
    from_unicode = []
    for u in range(0x10000):
        if 0xD800 <= u < 0xE000:
            continue
        out = encode(u.to_bytes(4, "little"))
        if out is not None and 1 <= len(out) <= 2:
            from_unicode.append((u, int.from_bytes(out, "big")))
    with open(sys.argv[1], "w", encoding="ascii") as f:
        f.write("// Made by make_cp932_table.py from the build machine's iconv; not edited by hand.\n")
        f.write("inline constexpr Code_Pair To_Unicode[] = {\n")
        f.write("".join(f"{{0x{c:X},0x{u:X}}}," for c, u in to_unicode))
        f.write("\n};\ninline constexpr Code_Pair From_Unicode[] = {\n")
        f.write("".join(f"{{0x{u:X},0x{c:X}}}," for u, c in from_unicode))
        f.write("\n};\n")


main()
