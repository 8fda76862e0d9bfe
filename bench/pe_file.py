"""The section table of a PE file, read with the standard library only."""
import struct
from dataclasses import dataclass
from pathlib import Path
from typing import List


@dataclass
class Section:
    name: str
    virtual_size: int
    raw_size: int
    raw_offset: int
    characteristics: int


def sections(path: Path) -> List[Section]:
    with open(path, "rb") as f:
        head = f.read(4096)
    pe, = struct.unpack_from("<I", head, 0x3C)
    if head[:2] != b"MZ" or head[pe:pe + 4] != b"PE\0\0":
        raise ValueError(f"{path}: not a PE image")
    count, = struct.unpack_from("<H", head, pe + 6)
    optional_size, = struct.unpack_from("<H", head, pe + 20)
    table = pe + 24 + optional_size
    out = []
    for index in range(count):
        at = table + index * 40
        name = head[at:at + 8].rstrip(b"\0").decode("latin-1")
        virtual_size, _, raw_size, raw_offset = struct.unpack_from("<IIII", head, at + 8)
        characteristics, = struct.unpack_from("<I", head, at + 36)
        out.append(Section(name, virtual_size, raw_size, raw_offset, characteristics))
    return out


def image_bytes_without_resources(path: Path) -> int:
    """Bytes of the image itself (headers and sections) less its resource
    section: what the launcher costs in a packed file besides the
    application's own settings, icons, splash and archive."""
    table = sections(path)
    with_data = [s for s in table if s.raw_size > 0]
    image_end = max(s.raw_offset + s.raw_size for s in with_data)
    resources = sum(s.raw_size for s in table if s.name == ".rsrc")
    return image_end - resources
