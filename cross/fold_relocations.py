#!/usr/bin/env python3
"""Moves a PE image's base relocations into the end of its .text section,
in place.

The linker writes the relocations as a section of their own, after every
section they apply to. That section costs a header and, above all, a file
block of 512 bytes of which the relocations use part. The loader finds them
through the image's relocation directory alone, wherever they are in the
image; the end of .text has room for them up to the next section's address,
and they are only read, as .text is. So they are copied to the first 4-byte
boundary after .text's contents, the directory is pointed there, .text grows
by them and their section is dropped.

Nothing is changed when the image has no relocation section, or when it is
not the last one, or when the relocations would reach past .text's
addresses: no address of the code or data can move after the link.

    fold_relocations.py IMAGE
"""
import struct
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from pe_headers import SECTION_HEADER_SIZE, read_headers, section_headers  # noqa: E402

RELOCATION_DIRECTORY = 5


def fail(image, message):
    sys.exit(f"fold_relocations: {image}: {message}")


def align(value, step):
    return (value + step - 1) // step * step


def fold(path):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    headers = read_headers("fold_relocations", path, data)
    pe, count, optional = headers.pe, headers.sections, headers.optional
    section_alignment, file_alignment = struct.unpack_from("<II", data, optional + 32)
    directory = optional + 96 + RELOCATION_DIRECTORY * 8

    sections = section_headers(data, headers)
    names = [section.name for section in sections]
    if b".reloc" not in names:
        return "no relocation section"
    if names[-1] != b".reloc" or names[0] != b".text" or count < 3:
        return "the relocation section is not the last after .text: left as it is"
    text_section, reloc = sections[0], sections[-1]
    directory_address, directory_size = struct.unpack_from("<II", data, directory)
    if directory_address != reloc.address or directory_size > reloc.virtual_size:
        fail(path, "the relocation directory is not the relocation section")
    start = align(text_section.virtual_size, 4)
    end = start + directory_size
    if text_section.address + end > sections[1].address:
        return f"the relocations do not fit .text's addresses ({end:,} bytes): left as they are"
    relocations = data[reloc.raw_offset:reloc.raw_offset + directory_size]

    # .text's new contents, then every other section's file data moved up
    # behind it as .text's grown raw size requires.
    text = bytearray(data[text_section.raw_offset:
                          text_section.raw_offset + text_section.raw_size])
    text[start:] = relocations
    new_raw_size = align(len(text), file_alignment)
    text += bytes(new_raw_size - len(text))
    out = bytearray(data[:text_section.raw_offset]) + text
    for section in sections[1:-1]:
        if section.raw_size:
            moved = data[section.raw_offset:section.raw_offset + section.raw_size]
            struct.pack_into("<I", out, section.at + 20, len(out))
            out += moved

    # The sections stay contiguous, as the loader wants them: where the link
    # left addresses after .text for the relocations, .text reaches the next
    # section, and what they do not fill is zero-filled.
    virtual_size = end
    if align(text_section.address + end, section_alignment) < sections[1].address:
        virtual_size = sections[1].address - text_section.address
    struct.pack_into("<I", out, text_section.at + 8, virtual_size)
    struct.pack_into("<I", out, text_section.at + 16, new_raw_size)
    out[reloc.at:reloc.at + SECTION_HEADER_SIZE] = bytes(SECTION_HEADER_SIZE)
    struct.pack_into("<H", out, pe + 6, count - 1)
    struct.pack_into("<II", out, directory, text_section.address + start, directory_size)
    # The header's totals: code (.text), initialised data (less the
    # relocations' block), and the image's extent without their pages.
    size_of_code, size_of_data = struct.unpack_from("<II", out, optional + 4)
    struct.pack_into("<II", out, optional + 4, size_of_code + new_raw_size - text_section.raw_size,
                     size_of_data - reloc.raw_size)
    last = sections[-2]
    struct.pack_into("<I", out, optional + 56,
                     align(last.address + last.virtual_size, section_alignment))
    struct.pack_into("<I", out, optional + 64, 0)  # CheckSum
    with open(path, "wb") as f:
        f.write(out)
    return f"{directory_size:,} bytes of relocations moved into .text"


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: fold_relocations.py IMAGE")
    print(f"fold_relocations: {sys.argv[1]}: {fold(sys.argv[1])}")
