"""Checks the PE32 reader on small made-up images: the section table as
written, the image's bytes less its resource section (the benchmarks'
image size), and the refusals of what is no PE32 image."""
import struct
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))

import pe_headers  # noqa: E402

PE = 0x40


def image(sections, magic=0x10B, optional_size=0xE0):
    """Headers of 512 bytes and the sections (name, virtual size, raw
    size), their data laid out one after another from 512 on."""
    data = bytearray(512)
    data[:2] = b"MZ"
    struct.pack_into("<I", data, 0x3C, PE)
    data[PE:PE + 4] = b"PE\0\0"
    struct.pack_into("<HH", data, PE + 4, 0x14C, len(sections))
    struct.pack_into("<H", data, PE + 20, optional_size)
    struct.pack_into("<H", data, PE + 24, magic)
    table, offset, address = PE + 24 + optional_size, 512, 0x1000
    for index, (name, virtual_size, raw_size) in enumerate(sections):
        at = table + index * pe_headers.SECTION_HEADER_SIZE
        data[at:at + 8] = name.ljust(8, b"\0")
        struct.pack_into("<IIII", data, at + 8, virtual_size, address, raw_size,
                         offset if raw_size else 0)
        offset += raw_size
        address += 0x1000
    return bytes(data) + bytes(offset - 512)


class PeHeadersTest(unittest.TestCase):
    def write(self, data):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = Path(folder.name) / "image.exe"
        path.write_bytes(data)
        return path

    def test_section_table_read_as_written(self):
        # The table follows the optional header, whatever its size says.
        for optional_size in (0xE0, 0xF0):
            with self.subTest(optional_size=optional_size):
                path = self.write(image([(b".text", 0x2A10, 0x2C00), (b".bss", 0x800, 0),
                                         (b".rsrc", 0x300, 0x400)],
                                        optional_size=optional_size))
                table = pe_headers.file_sections("test", path)
                self.assertEqual(
                    [(s.name, s.virtual_size, s.address, s.raw_size, s.raw_offset)
                     for s in table],
                    [(b".text", 0x2A10, 0x1000, 0x2C00, 512),
                     (b".bss", 0x800, 0x2000, 0, 0),
                     (b".rsrc", 0x300, 0x3000, 0x400, 512 + 0x2C00)])

    def test_image_bytes_leave_out_the_resources_alone(self):
        cases = [
            # sections, bytes of the image less its resources
            ([(b".text", 0x2A10, 0x2C00), (b".bss", 0x800, 0), (b".rsrc", 0x300, 0x400)],
             512 + 0x2C00),
            ([(b".text", 0x100, 0x200), (b".data", 0x100, 0x200)], 512 + 0x400),
            ([(b".text", 0x100, 0x200), (b".rsrc", 0x10, 0x200), (b".reloc", 0x20, 0x200)],
             512 + 0x400),
        ]
        for sections, expected in cases:
            with self.subTest(sections=sections):
                path = self.write(image(sections))
                self.assertEqual(pe_headers.image_bytes_without_resources("test", path),
                                 expected)

    def test_what_is_no_pe32_image_is_refused_naming_the_file(self):
        good = image([(b".text", 0x100, 0x200)])
        cases = [
            (b"ZM" + good[2:], "not an MZ image"),
            (good[:PE] + b"PX\0\0" + good[PE + 4:], "no PE signature"),
            (image([(b".text", 0x100, 0x200)], magic=0x20B, optional_size=0xF0),
             "not a PE32 image"),
        ]
        for data, message in cases:
            with self.subTest(message=message):
                path = self.write(data)
                with self.assertRaises(SystemExit) as refused:
                    pe_headers.file_sections("test", path)
                self.assertEqual(str(refused.exception), f"test: {path}: {message}")


if __name__ == "__main__":
    unittest.main()
