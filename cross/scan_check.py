#!/usr/bin/env python3
"""Checks that the launcher images and a file packed from one look like an
ordinary program to a heuristic scanner: pev's pescan reports neither a
suspicious DOS stub nor a zero time stamp for any of them, and the packed
file carries its correct PE checksum (summed here word by word, as the
system's CheckSumMappedFile does).

    scan_check.py PACKER JAR IMAGE...
"""
import os
import subprocess
import sys
import struct
import tempfile


def flags(path):
    """pescan's complaints about the DOS stub and the time stamp."""
    out = subprocess.run(["pescan", "-v", path], capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        name, _, value = line.partition(":")
        name, value = name.strip(), value.strip()
        if name == "DOS stub" and not value.startswith("normal"):
            found.append(f"DOS stub: {value}")
        if name == "timestamp" and not value.startswith("normal"):
            found.append(f"time stamp: {value}")
    if not any(line.strip().startswith("timestamp") for line in out.splitlines()):
        found.append("pescan printed no time stamp line")
    return found


def checksum(data):
    """The stored checksum and the file's, its field counted as 0."""
    field = struct.unpack_from("<I", data, 0x3C)[0] + 24 + 64
    stored = struct.unpack_from("<I", data, field)[0]
    length = len(data)
    words = data[:field] + bytes(4) + data[field + 4:] + bytes(length % 2)
    total = 0
    for (word,) in struct.iter_unpack("<H", words):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return stored, total + length


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: scan_check.py PACKER JAR IMAGE...")
    packer, jar, images = sys.argv[1], sys.argv[2], sys.argv[3:]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        packed = []
        for image in images:
            out = os.path.join(folder, os.path.basename(image))
            subprocess.run([packer, "wrap", "--stub", image, "--jar", jar, "--out", out],
                           check=True, capture_output=True)
            packed.append(out)
        for path in images + packed:
            failures += [f"{path}: {flag}" for flag in flags(path)]
        for path in packed:
            with open(path, "rb") as f:
                stored, computed = checksum(f.read())
            if stored != computed:
                failures.append(f"{path}: checksum {stored:#x}, the file's is {computed:#x}")
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
