"""Application archives of a given size for the packing benchmarks: valid
JARs (a manifest naming the Main-Class), their bulk stored random data, so
that nothing in them compresses and every byte must be copied."""
import os
import zipfile
from pathlib import Path

MANIFEST = "Manifest-Version: 1.0\r\nMain-Class: bench.Main\r\nCreated-By: corvanel bench\r\n\r\n"
CHUNK = 4 << 20
# The packer refuses an archive without the Main-Class's class file; the
# benchmarks never run it, so the class file is only a header.
MAIN_CLASS = bytes.fromhex("cafebabe00000034")
STAMP_FORM = "{size} bytes, with bench/Main.class"


def make_jar(path: Path, size: int) -> Path:
    """Writes a JAR of about `size` bytes (kept when it is already there)."""
    stamp = path.with_suffix(".size")
    if path.is_file() and stamp.is_file() and stamp.read_text() == STAMP_FORM.format(size=size):
        return path
    path.parent.mkdir(parents=True, exist_ok=True)
    partial = path.with_suffix(".partial")
    with zipfile.ZipFile(partial, "w", compression=zipfile.ZIP_STORED) as jar:
        jar.writestr("META-INF/MANIFEST.MF", MANIFEST)
        jar.writestr("bench/Main.class", MAIN_CLASS)
        left, index = size, 0
        while left > 0:
            count = min(CHUNK, left)
            jar.writestr(f"bench/data/{index:05d}.bin", os.urandom(count))
            left -= count
            index += 1
    partial.rename(path)
    stamp.write_text(STAMP_FORM.format(size=size))
    return path


def remove_jar(path: Path) -> None:
    path.unlink(missing_ok=True)
    path.with_suffix(".size").unlink(missing_ok=True)
