#!/usr/bin/env python3
"""Moves a PE image's headers over its DOS stub, in place, when they need
the room.

The linker always writes a 64-byte DOS program between the DOS header and
the PE headers. Every ordinary program has it, and scanners take an image
without one for a packed or doctored file, so it stays wherever the
headers and one more section header (the packer's resource section's) fit
the headers' file block with it. Only where they would not, the PE headers
are moved to start right after the DOS header (e_lfanew 0x40): every
section keeps its file offset and address, and the image checksum, which
no longer matches, is set to 0 (the packer writes a packed file's).

Fails when even that leaves no room for one more section header: that is a
layout the packer cannot use.

    compact_headers.py IMAGE
"""
import struct
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from pe_headers import SECTION_HEADER_SIZE, read_headers  # noqa: E402

DOS_HEADER_SIZE = 0x40


def fail(image, message):
    sys.exit(f"compact_headers: {image}: {message}")


def compact(path):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    headers = read_headers("compact_headers", path, data)
    pe, sections = headers.pe, headers.sections
    optional, optional_size = headers.optional, headers.optional_size
    size_of_headers, = struct.unpack_from("<I", data, optional + 60)
    headers_end = optional + optional_size + sections * SECTION_HEADER_SIZE

    if pe > DOS_HEADER_SIZE and headers_end + SECTION_HEADER_SIZE > size_of_headers:
        moved = data[pe:headers_end]
        data[DOS_HEADER_SIZE:headers_end] = moved + bytes(headers_end - DOS_HEADER_SIZE - len(moved))
        struct.pack_into("<I", data, 0x3C, DOS_HEADER_SIZE)
        shift = pe - DOS_HEADER_SIZE
        pe, optional, headers_end = pe - shift, optional - shift, headers_end - shift
        struct.pack_into("<I", data, optional + 64, 0)  # CheckSum

    if headers_end + SECTION_HEADER_SIZE > size_of_headers:
        fail(path, f"headers end at {headers_end:#x}: no room for the resource section's header "
                   f"within {size_of_headers:#x}")
    with open(path, "r+b") as f:
        f.write(data[:size_of_headers])


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: compact_headers.py IMAGE")
    compact(sys.argv[1])
