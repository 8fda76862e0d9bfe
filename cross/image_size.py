#!/usr/bin/env python3
"""Prints the size of each launcher image given (the GUI and the console
flavour) and how full its 512-byte steps are; with --budget, fails when any
image is larger than the budget, which holds for every flavour.

The image is the bytes of the file before its resource section: the headers
and every section with file data, less the packer's .rsrc. The file is laid
out in 512-byte steps (the file alignment), so an image grows a step at a
time; the bytes left in a section's last step are what it can still grow
by without the image growing.

    image_size.py IMAGE... [--budget BUDGET_FILE]

The budget file holds lines "<bytes> <why>" ('#' starts a comment); the last
one is the budget in force for every image. A line "console <bytes> <why>"
holds the console image (a file name with "console" in it) apart from then
on: its last such line is that image's budget, for what only the console
image carries.
"""
import argparse
import struct
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from pe_headers import SECTION_HEADER_SIZE, read_headers, section_headers  # noqa: E402

STEP = 512


def sections(path, data):
    headers = read_headers("image_size", path, data)
    size_of_headers, = struct.unpack_from("<I", data, headers.optional + 60)
    # .text reaches the next section over the addresses left for the
    # relocations folded into it: what it holds ends with them.
    relocations, relocations_size = struct.unpack_from("<II", data, headers.optional + 96 + 5 * 8)
    table = []
    for section in section_headers(data, headers):
        held = section.virtual_size
        if section.address <= relocations < section.address + section.raw_size:
            held = relocations + relocations_size - section.address
        table.append((section.name.decode("latin-1"), held, section.raw_size, section.raw_offset))
    return size_of_headers, headers.table + headers.sections * SECTION_HEADER_SIZE, table


def budget_of(path):
    """The budgets in force: {None: every image's, "console": the console image's}."""
    budgets = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0] == "console":
                budgets["console"] = int(words[1])
            else:
                budgets[None] = int(words[0])
    if None not in budgets:
        raise ValueError(f"{path}: no budget line")
    return budgets


def image_budget(budgets, path):
    name = path.replace("\\", "/").rsplit("/", 1)[-1]
    if "console" in name and "console" in budgets:
        return budgets["console"]
    return budgets[None]


def report(path, budget, budget_file):
    """Prints the image's size and steps; False when it is over the budget."""
    with open(path, "rb") as f:
        data = f.read()
    size_of_headers, headers_used, table = sections(path, data)
    with_data = [s for s in table if s[2] > 0 and s[0] != ".rsrc"]
    image = max([size_of_headers] + [offset + raw for _, _, raw, offset in with_data])
    steps = [f"headers {headers_used:,} of {size_of_headers:,}"]
    for name, virtual_size, raw, _ in with_data:
        used = min(virtual_size, raw)
        steps.append(f"{name} {used:,} of {raw:,} ({raw - used:,} left in its last {STEP}-byte step)")
    name = path.replace("\\", "/").rsplit("/", 1)[-1]
    print(f"launcher image {name}: {image:,} bytes; " + ", ".join(steps))
    if budget is None:
        return True
    if image > budget:
        print(f"launcher image {name}: {image:,} bytes is over the budget of {budget:,} bytes "
              f"({budget_file}): shrink it, or raise the budget there with a line saying why",
              file=sys.stderr)
        return False
    print(f"launcher image {name}: within the budget of {budget:,} bytes ({budget - image:,} to spare)")
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("images", nargs="+")
    parser.add_argument("--budget")
    args = parser.parse_args()
    budgets = budget_of(args.budget) if args.budget else None
    results = [report(path, image_budget(budgets, path) if budgets else None, args.budget)
               for path in args.images]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
