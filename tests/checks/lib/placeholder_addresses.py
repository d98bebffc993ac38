#!/usr/bin/env python3
"""Prints every placeholder address (example.com, example.org, example.net, as a name
or inside an address) found in the files given, looking inside what they pack: a ZIP's
members, an NSIS installer's compressed data, a .deb's files and control fields, gzip
files; in 8-bit text and in UTF-16. Exits 1 when it finds one.

    placeholder_addresses.py FILE...
"""

import gzip
import io
import lzma
import re
import struct
import subprocess
import sys
import tarfile
import zipfile

PLACEHOLDER = re.compile(r"(?i)\bexample\.(?:com|org|net)\b")


def nsis_data(blob: bytes) -> bytes:
    """The data of an NSIS installer compressed as one LZMA stream (SetCompressor
    /SOLID lzma): its header, its strings and every file it installs."""
    at = blob.index(b"\xef\xbe\xad\xdeNullsoftInst") - 4
    data = blob[at + 28:]
    props, dict_size = data[0], struct.unpack_from("<I", data, 1)[0]
    lzma1 = {"id": lzma.FILTER_LZMA1, "dict_size": dict_size,
             "lc": props % 9, "lp": props // 9 % 5, "pb": props // 45}
    return lzma.LZMADecompressor(lzma.FORMAT_RAW, filters=[lzma1]).decompress(data[5:])


def parts(path: str):
    """(name, bytes) of the file and of what it packs."""
    blob = open(path, "rb").read()
    yield path, blob
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as z:
            for name in z.namelist():
                yield f"{path}:{name}", z.read(name)
    elif path.endswith(".exe") and b"NullsoftInst" in blob:
        yield f"{path}:(compressed data)", nsis_data(blob)
    elif path.endswith(".deb"):
        control = subprocess.run(["dpkg-deb", "-f", path], capture_output=True, check=True)
        yield f"{path}:(control)", control.stdout
        tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], capture_output=True, check=True)
        with tarfile.open(fileobj=io.BytesIO(tar.stdout)) as t:
            for member in t.getmembers():
                if member.isfile():
                    data = t.extractfile(member).read()
                    yield f"{path}:{member.name}", data
                    if member.name.endswith(".gz"):
                        yield f"{path}:{member.name} (unpacked)", gzip.decompress(data)


def found_in(data: bytes) -> set[str]:
    texts = [data.decode("latin-1")]
    texts += [data[start:].decode("utf-16-le", "ignore") for start in (0, 1)]
    return {m.group(0) for text in texts for m in PLACEHOLDER.finditer(text)}


def main(paths: list[str]) -> int:
    status = 0
    for path in paths:
        for name, data in parts(path):
            for address in sorted(found_in(data)):
                print(f"{name}: {address}")
                status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
