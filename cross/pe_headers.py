"""The PE32 headers that the build's steps on the launcher image and the
benchmarks read: where they are in an image, and its section table."""
import struct
import sys
from dataclasses import dataclass


@dataclass
class Headers:
    pe: int             # offset of the PE signature
    sections: int       # number of section headers
    optional: int       # offset of the optional header
    optional_size: int  # its size; the section table follows it

    @property
    def table(self):
        """The offset of the section table."""
        return self.optional + self.optional_size


SECTION_HEADER_SIZE = 40


@dataclass
class Section:
    at: int            # offset of its header
    name: bytes
    virtual_size: int
    address: int       # relative to the image base
    raw_size: int      # its file bytes
    raw_offset: int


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


def section_headers(data, headers):
    """Every section header of the image, in the table's order."""
    out = []
    for index in range(headers.sections):
        at = headers.table + index * SECTION_HEADER_SIZE
        virtual_size, address, raw_size, raw_offset = struct.unpack_from("<IIII", data, at + 8)
        out.append(Section(at, bytes(data[at:at + 8]).rstrip(b"\0"), virtual_size, address,
                           raw_size, raw_offset))
    return out


def file_sections(tool, path):
    """The section headers of the PE32 image in the file at `path`."""
    with open(path, "rb") as f:
        data = f.read()
    return section_headers(data, read_headers(tool, path, data))


def image_bytes_without_resources(tool, path):
    """Bytes of the image itself (headers and sections) less its resource
    section: what the launcher costs in a packed file besides the
    application's own settings, icons, splash and archive."""
    table = file_sections(tool, path)
    image_end = max(s.raw_offset + s.raw_size for s in table if s.raw_size > 0)
    resources = sum(s.raw_size for s in table if s.name == b".rsrc")
    return image_end - resources
