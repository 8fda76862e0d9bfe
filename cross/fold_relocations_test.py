#!/usr/bin/env python3
"""fold_relocations.py on small made-up PE32 images: .text, .rdata and
.reloc, laid out as the linker lays out the launcher. A loader accepts an
image whose header totals are wrong (Wine does), so the totals are checked
here, against the layout each case must come out with.

    fold_relocations_test.py
"""
import os
import struct
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fold_relocations  # noqa: E402
from pe_headers import read_headers, section_headers  # noqa: E402

FILE_ALIGNMENT = 0x200
SECTION_ALIGNMENT = 0x1000
PE = 0x40
OPTIONAL = PE + 24
OPTIONAL_SIZE = 224
TABLE = OPTIONAL + OPTIONAL_SIZE
RELOCATIONS = bytes(range(1, 17))  # one block: page, size, four entries


def align(value, step):
    return (value + step - 1) // step * step


def make_image(text_size, sections=(".text", ".rdata", ".reloc"), gap=0):
    """An image whose .text holds `text_size` bytes of code, a .rdata of 0x80
    bytes and the 16 bytes of RELOCATIONS in .reloc (or the sections named),
    each in its own file block and page, its header totals as a linker
    writes them."""
    contents = {".text": bytes([0xC3]) * text_size, ".rdata": b"R" * 0x80,
                ".reloc": RELOCATIONS, ".data": b"D" * 0x20}
    layout = []
    offset, address = FILE_ALIGNMENT, SECTION_ALIGNMENT
    for name in sections:
        data = contents[name]
        layout.append((name, data, address, offset, align(len(data), FILE_ALIGNMENT)))
        offset += align(len(data), FILE_ALIGNMENT)
        address += align(len(data), SECTION_ALIGNMENT)
        # The addresses the launcher's link leaves after .text.
        if name == ".text":
            address += gap
    image = bytearray(offset)
    image[:2] = b"MZ"
    struct.pack_into("<I", image, 0x3C, PE)
    image[PE:PE + 4] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", image, PE + 4, 0x14C, len(sections), 0, 0, 0, OPTIONAL_SIZE,
                     0x0102)
    code = sum(raw for name, _, _, _, raw in layout if name == ".text")
    struct.pack_into("<HBBIII", image, OPTIONAL, 0x10B, 2, 40, code,
                     offset - FILE_ALIGNMENT - code, 0)
    struct.pack_into("<II", image, OPTIONAL + 32, SECTION_ALIGNMENT, FILE_ALIGNMENT)
    struct.pack_into("<III", image, OPTIONAL + 56, address, FILE_ALIGNMENT, 0x1234)
    struct.pack_into("<I", image, OPTIONAL + 92, 16)
    for index, (name, data, at, raw_offset, raw_size) in enumerate(layout):
        header = TABLE + index * 40
        image[header:header + 8] = name.encode().ljust(8, b"\0")
        struct.pack_into("<IIII", image, header + 8, len(data), at, raw_size, raw_offset)
        image[raw_offset:raw_offset + len(data)] = data
        if name == ".reloc":
            struct.pack_into("<II", image, OPTIONAL + 96 + 5 * 8, at, len(data))
    return bytes(image)


def fold(image):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "launcher.exe")
        with open(path, "wb") as f:
            f.write(image)
        said = fold_relocations.fold(path)
        with open(path, "rb") as f:
            return said, f.read()


class Folded(unittest.TestCase):
    # (.text's code bytes, .text's raw size afterwards): the relocations fit
    # .text's last file block, or take one more.
    CASES = [(0x105, 0x200), (0x1F8, 0x400)]

    def test_the_relocations_move_into_text_and_the_totals_follow(self):
        for text_size, text_raw in self.CASES:
            with self.subTest(text_size=hex(text_size)):
                said, out = fold(make_image(text_size))
                self.assertIn("16 bytes of relocations moved into .text", said)
                headers = read_headers("test", "out", out)
                text, rdata = section_headers(out, headers)
                start = align(text_size, 4)

                self.assertEqual(headers.sections, 2)
                self.assertEqual((text.name, rdata.name), (b".text", b".rdata"))
                self.assertEqual(text.virtual_size, start + len(RELOCATIONS))
                self.assertEqual(text.raw_size, text_raw)
                self.assertEqual(struct.unpack_from("<II", out, OPTIONAL + 96 + 5 * 8),
                                 (SECTION_ALIGNMENT + start, len(RELOCATIONS)))
                at = text.raw_offset + start
                self.assertEqual(out[at:at + len(RELOCATIONS)], RELOCATIONS)
                self.assertEqual(out[text.raw_offset:text.raw_offset + text_size],
                                 bytes([0xC3]) * text_size)
                # .rdata's bytes behind the grown .text, its header pointing there.
                self.assertEqual(rdata.raw_offset, FILE_ALIGNMENT + text_raw)
                self.assertEqual(out[rdata.raw_offset:rdata.raw_offset + 0x80], b"R" * 0x80)
                self.assertEqual(len(out), rdata.raw_offset + rdata.raw_size)
                # SizeOfCode, SizeOfInitializedData, SizeOfImage, CheckSum; the
                # dropped section header is zeroed.
                self.assertEqual(struct.unpack_from("<II", out, OPTIONAL + 4),
                                 (text_raw, FILE_ALIGNMENT))
                self.assertEqual(struct.unpack_from("<I", out, OPTIONAL + 56)[0],
                                 align(rdata.address + rdata.virtual_size, SECTION_ALIGNMENT))
                self.assertEqual(struct.unpack_from("<I", out, OPTIONAL + 64)[0], 0)
                self.assertEqual(out[TABLE + 80:TABLE + 120], bytes(40))


class LeftAsItIs(unittest.TestCase):
    CASES = [
        ("no relocation section", make_image(0x105, (".text", ".rdata")),
         "no relocation section"),
        ("relocations not last", make_image(0x105, (".text", ".reloc", ".rdata")),
         "not the last"),
        ("relocations past .text's addresses", make_image(0xFF8), "do not fit"),
    ]

    def test_text_stretches_over_the_addresses_left_for_them(self):
        # Code that fills its page, and a page of addresses after it: the
        # relocations fold, and .text reaches .rdata, as the loader wants
        # the sections contiguous.
        for text_size in (0x105, 0xFF8):
            with self.subTest(text_size=text_size):
                said, out = fold(make_image(text_size, gap=SECTION_ALIGNMENT))
                self.assertIn("moved into .text", said)
                headers = read_headers("test", "image", out)
                text, rdata = section_headers(out, headers)
                self.assertEqual(align(text.address + text.virtual_size, SECTION_ALIGNMENT),
                                 rdata.address)
                start = align(text_size, 4)
                self.assertEqual(out[text.raw_offset + start:
                                     text.raw_offset + start + len(RELOCATIONS)], RELOCATIONS)

    def test_an_image_that_cannot_take_them_is_unchanged(self):
        for name, image, reason in self.CASES:
            with self.subTest(name):
                said, out = fold(image)
                self.assertIn(reason, said)
                self.assertEqual(out, image)


if __name__ == "__main__":
    unittest.main()
