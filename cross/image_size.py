#!/usr/bin/env python3
"""Prints the size of a launcher image and how full its 512-byte steps are;
with --budget, fails when the image is larger than the budget.

The image is the bytes of the file before its resource section: the headers
and every section with file data, less the packer's .rsrc. The file is laid
out in 512-byte steps (the file alignment), so an image grows a step at a
time; the bytes left in a section's last step are what it can still grow
by without the image growing.

    image_size.py IMAGE [--budget BUDGET_FILE]

The budget file holds lines "<bytes> <why>" ('#' starts a comment); the last
one is the budget in force.
"""
import argparse
import struct
import sys

STEP = 512


def sections(data):
    pe, = struct.unpack_from("<I", data, 0x3C)
    if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE image")
    count, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    optional = pe + 24
    size_of_headers, = struct.unpack_from("<I", data, optional + 60)
    table = optional + optional_size
    out = []
    for index in range(count):
        at = table + index * 40
        name = data[at:at + 8].rstrip(b"\0").decode("latin-1")
        virtual_size, _, raw_size, raw_offset = struct.unpack_from("<IIII", data, at + 8)
        out.append((name, virtual_size, raw_size, raw_offset))
    headers_used = table + count * 40
    return size_of_headers, headers_used, out


def budget_of(path):
    budget = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                budget = int(line.split()[0])
    if budget is None:
        raise ValueError(f"{path}: no budget line")
    return budget


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("image")
    parser.add_argument("--budget")
    args = parser.parse_args()
    with open(args.image, "rb") as f:
        data = f.read()
    size_of_headers, headers_used, table = sections(data)
    with_data = [s for s in table if s[2] > 0 and s[0] != ".rsrc"]
    image = max([size_of_headers] + [offset + raw for _, _, raw, offset in with_data])
    steps = [f"headers {headers_used:,} of {size_of_headers:,}"]
    for name, virtual_size, raw, _ in with_data:
        used = min(virtual_size, raw)
        steps.append(f"{name} {used:,} of {raw:,} ({raw - used:,} left in its last {STEP}-byte step)")
    print(f"launcher image: {image:,} bytes; " + ", ".join(steps))
    if args.budget:
        budget = budget_of(args.budget)
        if image > budget:
            print(f"launcher image: {image:,} bytes is over the budget of {budget:,} bytes "
                  f"({args.budget}): shrink it, or raise the budget there with a line saying why",
                  file=sys.stderr)
            return 1
        print(f"launcher image: within the budget of {budget:,} bytes ({budget - image:,} to spare)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
