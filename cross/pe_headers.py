"""The PE32 headers that the post-link steps of the launcher image read:
where they are in an image held in memory."""
import struct
import sys
from dataclasses import dataclass


@dataclass
class Headers:
    pe: int             # offset of the PE signature
    sections: int       # number of section headers
    optional: int       # offset of the optional header
    optional_size: int  # its size; the section table follows it


def read_headers(tool, path, data):
    """The headers of the PE32 image `data` (read from `path`); ends the
    tool with a message when it is no such image."""
    def fail(message):
        sys.exit(f"{tool}: {path}: {message}")
    if data[:2] != b"MZ" or len(data) < 0x40:
        fail("not an MZ image")
    pe, = struct.unpack_from("<I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        fail("no PE signature")
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], \
        struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x10B:
        fail("not a PE32 image")
    return Headers(pe, sections, optional, optional_size)
