#!/usr/bin/env python3
"""Gives a PE image the time stamp of its sources, in place.

The linker writes 0 (it is told not to write the time of the link, so that
the same sources give the same bytes), and a zero time stamp is a trait no
ordinary program has. The time is SOURCE_DATE_EPOCH when it is set, else
the time of the last commit that changed the folders given, else the newest
modification time of a file in them: the same sources, the same stamp.

    time_stamp.py IMAGE ROOT FOLDER...
"""
import os
import struct
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from pe_headers import read_headers  # noqa: E402


def source_time(root, folders):
    epoch = os.environ.get("SOURCE_DATE_EPOCH", "")
    if epoch.isdigit():
        return int(epoch)
    try:
        out = subprocess.run(["git", "-C", root, "log", "-1", "--format=%ct", "--", *folders],
                             capture_output=True, text=True, check=True).stdout.strip()
        if out.isdigit():
            return int(out)
    except (OSError, subprocess.CalledProcessError):
        pass
    newest = 0
    for folder in folders:
        for base, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                newest = max(newest, int(os.stat(os.path.join(base, name)).st_mtime))
    return newest


def stamp(path, seconds):
    if not 0 < seconds < 2 ** 32:
        sys.exit(f"time_stamp: {path}: no time for the sources ({seconds})")
    with open(path, "r+b") as f:
        data = f.read(4096)
        headers = read_headers("time_stamp", path, data)
        f.seek(headers.pe + 8)  # the file header's TimeDateStamp
        f.write(struct.pack("<I", seconds))


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit("usage: time_stamp.py IMAGE ROOT FOLDER...")
    stamp(sys.argv[1], source_time(sys.argv[2], sys.argv[3:]))
